#pragma once

#include "trend/trendreduction.h"

#include <QChartView>
#include <QList>
#include <QPen>
#include <QPointF>
#include <QWidget>

#include <array>
#include <cstdint>
#include <vector>

class QAreaSeries;
class QDateTimeAxis;
class QGraphicsLineItem;
class QGraphicsRectItem;
class QGraphicsSimpleTextItem;
class QLabel;
class QLineSeries;
class QScatterSeries;
class QValueAxis;

// The round times a time axis from startMs to endMs marks, and how they read.
struct TrendTimeTicks {
    std::vector<std::int64_t> times;
    QString format;
    bool operator==(const TrendTimeTicks&) const = default;
};
TrendTimeTicks trendTimeTicks(std::int64_t startMs, std::int64_t endMs);

// One strip of the trend window: a chart of one quantity over the shared time
// axis and, beside it, its latest value and the minimum, maximum and mean of
// the visible span. Gaps are a pale band laid over the curve.
class TrendStrip final : public QWidget {
    Q_OBJECT
public:
    // Space around the plot, the same in every strip so that their time axes
    // line up; the left grows to the widest value axis of the window.
    static constexpr int PlotLeft = 64;
    static constexpr int PlotRight = 30;
    static constexpr int PlotTop = 8;
    static constexpr int PlotBottomWithTimes = 30;
    static constexpr int PlotBottom = 8;

    // key names the strip's widgets (objectName) in every language; name is
    // what the strip shows.
    TrendStrip(const QString& key, const QString& name, const QString& unit, const QColor& colour, bool showsTimes,
               QWidget* parent);

    // Sets every text of the strip in the current language, name the quantity's.
    void retranslate(const QString& name);

    // Pixel columns of the plot: the reduction's resolution.
    int plotColumns() const;
    // Room the value axis needs left of the plot for its title and its widest
    // label over the range last drawn, at least PlotLeft.
    int labelRoom() const;
    void setPlotLeft(int left);

    // Draws one reduction; only what changed is handed to the chart.
    void draw(const std::vector<TrendPoint>& points, const std::vector<TrendGap>& gaps, const TrendStats& stats,
              int decimals, const TrendRange& range);

    // A vertical line across the plot at timeMs, where the mouse points in
    // any strip; NaN hides it.
    void showCursor(double timeMs);

    QString name() const { return name_; }
    // How often the time labels were made anew (not when the view only slid).
    std::uint64_t tickRebuilds() const { return tickRebuilds_; }
    QString unit() const { return unit_; }
    QString valueText(double value, int decimals) const;

    QChartView* view = nullptr;
    QChart* chart = nullptr;
    QLineSeries* curve = nullptr;
    QAreaSeries* gapBand = nullptr;
    // Readings with no neighbour to join by a line (a single one, or one
    // beside a gap), drawn as dots.
    QScatterSeries* dots = nullptr;
    // The series' time axis, not shown: its grid lines and labels (in the
    // strip that shows times) are drawn at round times of the span by
    // timeGrid and timeLabels, one of each a tick, and timeLine is its line.
    // Every line of the plot is a rectangle one pixel wide, filled.
    QDateTimeAxis* timeAxis = nullptr;
    std::vector<QGraphicsRectItem*> timeGrid;
    std::vector<QGraphicsSimpleTextItem*> timeLabels;
    QGraphicsRectItem* timeLine = nullptr;
    const std::vector<std::int64_t>& timeTickTimes() const { return drawnTicks_.times; }
    QGraphicsLineItem* cursorLine = nullptr;
    // Its labels are the chart's; its grid lines (with a tick mark each) and
    // its line are valueGrid and valueLine.
    QValueAxis* valueAxis = nullptr;
    std::vector<QGraphicsRectItem*> valueGrid;
    QGraphicsRectItem* valueLine = nullptr;
    QLabel* latestLabel = nullptr;
    QLabel* minLabel = nullptr;
    QLabel* maxLabel = nullptr;
    QLabel* meanLabel = nullptr;
    QLabel* titleLabel = nullptr;
    // "最新", "最小", "最大", "平均" beside the four readouts.
    std::array<QLabel*, 4> captionLabels{};

signals:
    // The mouse is over the plot at this time (ms since the epoch), or has left it (NaN).
    void hovered(double timeMs);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void placePlotArea();
    void placeTicks();
    void drawGaps(const std::vector<TrendGap>& gaps, double low, double high);
    void drawDots(const std::vector<TrendPoint>& points, const std::vector<TrendGap>& gaps);
    void placeTimeTicks(const TrendRange& range);
    void placeTimeItems();
    void placeValueItems();
    void placeCursor();

    QString name_;
    QString unit_;
    bool showsTimes_;
    int plotLeft_ = PlotLeft;
    std::vector<TrendPoint> drawnPoints_;
    std::vector<TrendGap> drawnGaps_;
    QPointF drawnValueRange_;
    QPointF drawnTimeRange_;
    int drawnDecimals_ = -1;
    TrendTimeTicks drawnTicks_;
    std::uint64_t tickRebuilds_ = 0;
    double cursorMs_;
    QLineSeries* gapUpper_ = nullptr;
    QLineSeries* gapLower_ = nullptr;
    QColor gridColour_;
    // What labelRoom measured last, and its answer.
    struct RoomKey {
        double low = 0;
        double high = 0;
        double step = -1;
        QByteArray format;
        QString title;
        bool operator==(const RoomKey&) const = default;
    };
    mutable RoomKey roomKey_;
    mutable int room_ = PlotLeft;
};
