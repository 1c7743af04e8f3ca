#pragma once

#include "trend/trendhistory.h"

#include <QObject>
#include <QPointer>

#include <array>
#include <functional>

class QBoxLayout;
class QPushButton;
class QWidget;
class TrendWindow;

// The trend's button "趋势图" in the tool strip and the history behind it.
// Every rendered table goes into the history from the start, window or not;
// the window exists only once opened and draws only while shown.
class TrendControls final : public QObject {
    Q_OBJECT
public:
    // Adds the button to layout; window is the main window, the trend
    // window's parent (it closes with it). Pictures are offered to be saved in
    // the folder that imageFolder names when asked (the log's folder).
    TrendControls(std::function<QString()> imageFolder, QBoxLayout* layout, QWidget* window);
    ~TrendControls() override;

    // After each rendered table.
    void onTableRendered(const QByteArray& frame, qint64 lineTimeUs);
    // No answer, line lost, disconnected or a discarded reply.
    void onReadingsInterrupted();

    // Opens the window, or raises it when it is open.
    void openWindow();
    // Sets the button's caption in the current language.
    void retranslate();

    TrendHistory& history() { return history_; }
    // The decimal places of the newest reading, per channel.
    const std::array<int, TrendChannelCount>& decimals() const { return decimals_; }
    TrendWindow* window() const;

    QPushButton* button = nullptr;

private:
    std::function<QString()> imageFolder_;
    QWidget* mainWindow_;
    TrendHistory history_;
    std::array<int, TrendChannelCount> decimals_{};
    QPointer<TrendWindow> trendWindow_;
};
