// The trend window's module: the one object the program finds in it.
#include "trend/trendwindow.h"
#include "trend/trendwindowmodule.h"

#include <QObject>

// Hands out trend windows to a caller that holds them just as QWidget pointers; the other calls
// take such a pointer back and pass the request on to the TrendWindow behind it.
class TrendWindowPlugin final : public QObject, public TrendWindowModule {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID TrendWindowModule_iid)
    Q_INTERFACES(TrendWindowModule)
public:
    QWidget* createWindow(const TrendHistory& history, const std::array<int, TrendChannelCount>& decimals,
                          std::function<QString()> imageFolder, std::function<void(int)> meterChosen,
                          QWidget* parent) override
    {
        auto* window = new TrendWindow(history, decimals, std::move(imageFolder), parent);
        // The window is sender and context at once, so the connection, and the callback moved into
        // it, go away when the window is destroyed.
        connect(window, &TrendWindow::meterChosen, window, std::move(meterChosen));
        return window;
    }
    void historyChanged(QWidget* window) override { trend(window)->historyChanged(); }
    void setMeters(QWidget* window, const std::vector<int>& deviceIds, int shown) override
    {
        trend(window)->setMeters(deviceIds, shown);
    }
    void historyReplaced(QWidget* window) override { trend(window)->historyReplaced(); }

private:
    // Only windows made by createWindow come back here.
    static TrendWindow* trend(QWidget* window) { return static_cast<TrendWindow*>(window); }
};

#include "trendwindowplugin.moc"
