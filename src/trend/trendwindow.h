#pragma once

#include "trend/trendhistory.h"
#include "trend/trendreduction.h"
#include "trend/trendview.h"

#include <QTimer>
#include <QWidget>

#include <array>
#include <functional>
#include <vector>

class QComboBox;
class QFileDialog;
class QLabel;
class QPushButton;
class TrendStrip;

// The window "趋势图": voltage, current, power and temperature as stacked
// strips over one time axis in local time, a choice of span, "暂停"/"继续",
// the readings under the mouse and "保存图片". Non-modal; it draws only while
// shown, a few times a second at most and only when something changed (the
// history tells it through historyChanged). The clock alone moves it once a
// second while readings are in view; with none the time axis stands still
// until there is something new to show, then it is drawn at the clock's time.
class TrendWindow final : public QWidget {
    Q_OBJECT
public:
    static constexpr int RedrawIntervalMs = 250;
    // With no new sample, the view follows the clock in steps of this much.
    static constexpr std::int64_t ClockShiftMs = 1000;

    TrendWindow(const TrendHistory& history, const std::array<int, TrendChannelCount>& decimals,
                std::function<QString()> imageFolder, QWidget* parent);
    ~TrendWindow() override;

    // Draws now if anything changed since the last drawing.
    void redraw();
    // The history took a sample or a gap: it is drawn within RedrawIntervalMs.
    void historyChanged();
    // Where the clock of the view comes from; tests hold it still.
    void setClock(std::function<std::int64_t()> nowMs) { nowMs_ = std::move(nowMs); }

    // The meters with a history and the one drawn; the chooser shows only
    // when there is more than one to choose from.
    void setMeters(const std::vector<int>& deviceIds, int shown);
    // The history it draws now holds another meter's samples.
    void historyReplaced();

    void setSpan(TrendSpan span);
    TrendSpan span() const { return view_.span(); }
    bool paused() const { return view_.paused(); }
    void togglePause();
    // Shows the readings nearest to timeMs, or clears the line (NaN).
    void showReadingsAt(double timeMs);
    // Opens the save dialog (non-modal); saveImage writes the file.
    void askWhereToSave();
    bool saveImage(const QString& fileName);
    // Why the last saveImage failed: errno where known (else 0) and the system's text.
    int saveError() const { return saveError_; }
    QString saveErrorText() const { return saveErrorText_; }
    QString imageFolder() const { return imageFolder_(); }

    const TrendRange& drawnRange() const { return drawnRange_; }
    std::uint64_t redraws() const { return redraws_; }
    // In how many ms the window looks next whether to draw, -1 for not at all.
    int nextWakeMs() const { return redrawTimer_.isActive() ? redrawTimer_.remainingTime() : -1; }

    QComboBox* meterChooser = nullptr;
    std::array<TrendStrip*, TrendChannelCount> strips{};
    std::array<QPushButton*, TrendSpanCount> spanButtons{};
    QPushButton* pauseButton = nullptr;
    QPushButton* saveButton = nullptr;
    QLabel* hoverLabel = nullptr;
    // Where the last picture went, or why it did not; stays until the next save.
    QLabel* saveNoteLabel = nullptr;
    QWidget* charts = nullptr;
    QFileDialog* saveDialog = nullptr;

signals:
    // The operator picked a meter in the chooser.
    void meterChosen(int deviceId);

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Sets every text in the current language, the line under the charts too.
    void retranslate();
    void setPauseCaption();
    void drawIfChanged();
    // Arms the timer to fire within ms, or sooner if it already is.
    void wakeWithin(std::int64_t ms);
    // For when the clock, from the range it gives now, moves the view next.
    void wakeForTheClock(const TrendRange& now);

    const TrendHistory& history_;
    const std::array<int, TrendChannelCount>& decimals_;
    std::function<QString()> imageFolder_;
    TrendView view_;
    QTimer redrawTimer_;
    std::function<std::int64_t()> nowMs_;
    QLabel* spanLabel_ = nullptr;
    // What the line under the charts shows: the readings at a time (NaN for
    // none); beside it the outcome of a save, worded anew on a language change.
    double hoveredMs_;
    std::function<QString()> saveNote_;
    int saveError_ = 0;
    QString saveErrorText_;

    TrendRange drawnRange_;
    std::uint64_t drawnVersion_ = ~std::uint64_t(0);
    std::array<int, TrendChannelCount> drawnDecimals_{};
    bool stale_ = true;
    // Nothing but the time axis in the view last drawn.
    bool drawnEmpty_ = true;
    std::uint64_t redraws_ = 0;
};
