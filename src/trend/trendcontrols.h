#pragma once

#include "trend/trendbook.h"

#include <QObject>
#include <QPointer>

#include <array>
#include <functional>
#include <map>

class QBoxLayout;
class QPushButton;
class QWidget;
class TrendWindowModule;

// The trend's button "趋势图" in the tool strip and the histories behind it,
// one per meter. Every table goes into its meter's history from the start,
// window or not; the window exists only once opened and draws only while
// shown. It draws the selected meter unless the operator chose another in
// it, until the selection changes again. The window's code (with Qt Charts)
// is a module loaded when the window is first opened; when it cannot be
// loaded a message says so and the rest of the program goes on.
class TrendControls final : public QObject {
    Q_OBJECT
public:
    // Adds the button to layout; window is the main window, the trend
    // window's parent (it closes with it). Pictures are offered to be saved in
    // the folder that imageFolder names when asked (the log's folder).
    TrendControls(std::function<QString()> imageFolder, QBoxLayout* layout, QWidget* window);
    ~TrendControls() override;

    // After each table, of whichever meter. Invokable: the memory benchmark
    // fills the history through it.
    Q_INVOKABLE void onTableRendered(int deviceId, const QByteArray& frame, qint64 lineTimeUs);
    // Each request on the line: a missed answer is the asked meter's.
    void onRequestSent(const QByteArray& bytes);
    // The last request got no answer, or one that was discarded.
    void onAnswerMissed();
    // The line was lost or closed.
    void onReadingsInterrupted();

    // The main window's meter: the window draws it from now on.
    void setSelectedMeter(int deviceId);
    void showMeter(int deviceId);
    int shownMeter() const { return book_.shownMeter(); }

    // Opens the window, or raises it when it is open; says why when its
    // module cannot be loaded.
    void openWindow();
    // Sets the button's caption in the current language.
    void retranslate();

    // The shown meter's history.
    TrendHistory& history() { return book_.shown(); }
    const TrendBook& book() const { return book_; }
    // The decimal places of the shown meter's newest reading, per channel.
    const std::array<int, TrendChannelCount>& decimals() const { return decimals_; }
    // The trend window (a TrendWindow of the module), null until opened.
    QWidget* window() const;

    QPushButton* button = nullptr;

private:
    std::function<QString()> imageFolder_;
    QWidget* mainWindow_;
    void tellWindow(bool replaced);

    TrendBook book_;
    std::array<int, TrendChannelCount> decimals_{};
    std::map<int, std::array<int, TrendChannelCount>> meterDecimals_;
    int askedMeter_ = 0;
    TrendWindowModule* module_ = nullptr;
    QPointer<QWidget> trendWindow_;
};
