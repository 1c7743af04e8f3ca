#include "trend/trendstrip.h"

#include "trend/trendreading.h"

#include <QAreaSeries>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QEvent>
#include <QFontMetrics>
#include <QGraphicsLineItem>
#include <QGraphicsRectItem>
#include <QGraphicsSimpleTextItem>
#include <QGridLayout>
#include <QLabel>
#include <QLineSeries>
#include <QMouseEvent>
#include <QPainter>
#include <QScatterSeries>
#include <QSignalBlocker>
#include <QValueAxis>

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

constexpr int ReadoutWidth = 150;
constexpr int ValueTicks = 5;
// Beside a value axis's title and labels: the chart's paddings around each,
// its tick marks and a pixel or two of rounding.
constexpr int AxisPadding = 16;

// Fixed in size, so that a new value does not lay the window out again, and
// opaque, so that it repaints alone.
QLabel* readout(QWidget* parent, const QString& objectName)
{
    auto* label = new QLabel(parent);
    label->setObjectName(objectName);
    label->setAutoFillBackground(true);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    const QFontMetrics metrics(label->font());
    label->setFixedSize(metrics.horizontalAdvance(QStringLiteral("-00000.0000mV")), metrics.height());
    return label;
}

// A step of 1, 2, 2.5 or 5 times a power of ten, at least span / ticks.
double niceStep(double span, int ticks)
{
    const double raw = span / ticks;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (const double m : {1.0, 2.0, 2.5, 5.0})
        if (m * power >= raw)
            return m * power;
    return 10 * power;
}

constexpr std::int64_t Second = 1000;
constexpr std::int64_t Minute = 60 * Second;
constexpr std::int64_t Hour = 60 * Minute;
constexpr std::int64_t Day = 24 * Hour;
// About as many time labels as fit under a strip of the window's width.
constexpr int TimeTicks = 6;

// The shortest round step that cuts span into at most TimeTicks + 1 parts
// (a span is a little longer than its name: whole pixel columns).
std::int64_t timeStepFor(std::int64_t spanMs)
{
    static constexpr std::int64_t steps[] = {
        Second,     2 * Second, 5 * Second, 10 * Second, 15 * Second, 20 * Second, 30 * Second,
        Minute,     2 * Minute, 5 * Minute, 10 * Minute, 15 * Minute, 20 * Minute, 30 * Minute,
        Hour,       2 * Hour,   3 * Hour,   4 * Hour,    6 * Hour,    12 * Hour,   Day,
        2 * Day,    7 * Day,    14 * Day,   30 * Day,    90 * Day,    365 * Day};
    for (const std::int64_t step : steps)
        if (spanMs <= step * (TimeTicks + 1))
            return step;
    return (spanMs / TimeTicks / Day + 1) * Day;
}

// Precise enough that no two ticks read alike, no more.
QString timeFormatFor(std::int64_t stepMs, std::int64_t spanMs)
{
    if (stepMs >= Day)
        return QStringLiteral("MM-dd");
    if (spanMs > Day)
        return QStringLiteral("MM-dd HH:mm");
    return stepMs >= Minute ? QStringLiteral("HH:mm") : QStringLiteral("HH:mm:ss");
}

// Above the plot's background and below the curves, as the chart's own grid
// and axis lines.
constexpr double GridZ = 2;
constexpr double AxisLineZ = 3;
// Tick marks outside the plot, between it and a label.
constexpr double TickLength = 4;

// A rectangle on whole pixels filled as it is: the chart paints with
// antialiasing, which would rasterise even an aligned rectangle's edges.
class Hairline final : public QGraphicsRectItem {
public:
    using QGraphicsRectItem::QGraphicsRectItem;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override
    {
        const bool smooth = painter->testRenderHint(QPainter::Antialiasing);
        painter->setRenderHint(QPainter::Antialiasing, false);
        painter->fillRect(rect(), brush().color());
        painter->setRenderHint(QPainter::Antialiasing, smooth);
    }
};

QGraphicsRectItem* hairline(QGraphicsItem* parent, const QColor& colour, double z)
{
    auto* line = new Hairline(parent);
    line->setPen(Qt::NoPen);
    line->setBrush(colour);
    line->setZValue(z);
    return line;
}

// Places the plot after the chart has taken the view's new size.
class StripView final : public QChartView {
public:
    StripView(QChart* chart, QWidget* parent, std::function<void()> placePlot)
        : QChartView(chart, parent)
        , placePlot_(std::move(placePlot))
    {
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QChartView::resizeEvent(event);
        placePlot_();
    }

private:
    std::function<void()> placePlot_;
};

} // namespace

TrendTimeTicks trendTimeTicks(std::int64_t startMs, std::int64_t endMs)
{
    TrendTimeTicks ticks;
    const std::int64_t step = timeStepFor(std::max<std::int64_t>(1, endMs - startMs));
    ticks.format = timeFormatFor(step, endMs - startMs);
    // Round in local time: counted from the local midnight before the span.
    const std::int64_t anchor = QDateTime::fromMSecsSinceEpoch(startMs).date().startOfDay().toMSecsSinceEpoch();
    const std::int64_t offset = startMs - anchor;
    for (std::int64_t t = anchor + (offset + step - 1) / step * step; t <= endMs; t += step)
        ticks.times.push_back(t);
    return ticks;
}

TrendStrip::TrendStrip(const QString& key, const QString& name, const QString& unit, const QColor& colour,
                       bool showsTimes, QWidget* parent)
    : QWidget(parent)
    , name_(name)
    , unit_(unit)
    , showsTimes_(showsTimes)
    , cursorMs_(std::nan(""))
{
    chart = new QChart;
    chart->legend()->hide();
    chart->setMargins(QMargins());
    chart->setBackgroundRoundness(0);
    chart->setAnimationOptions(QChart::NoAnimation);

    curve = new QLineSeries(chart);
    QPen pen(colour);
    pen.setWidth(1);
    curve->setPen(pen);
    chart->addSeries(curve);

    // Over the curve, so that the straight line joining the readings on either
    // side of a gap is hidden; the plot's own colour, slightly darker.
    gapUpper_ = new QLineSeries(chart);
    gapLower_ = new QLineSeries(chart);
    gapBand = new QAreaSeries(gapUpper_, gapLower_);
    gapBand->setPen(Qt::NoPen);
    gapBand->setBrush(QColor(0xe2, 0xe2, 0xe2));
    chart->addSeries(gapBand);

    dots = new QScatterSeries(chart);
    dots->setMarkerShape(QScatterSeries::MarkerShapeCircle);
    dots->setMarkerSize(5);
    dots->setColor(colour);
    dots->setBorderColor(colour);
    chart->addSeries(dots);

    timeAxis = new QDateTimeAxis(chart);
    // It places the series. Its ticks are drawn here at round times of the
    // span (it would space them evenly from the first to the last column, at
    // odd times), and not by an axis of the chart: the chart lays out every
    // label of an axis again at any change of its range, that is at every
    // slide of the view.
    timeAxis->setVisible(false);
    valueAxis = new QValueAxis(chart);
    // Ticks on round values, about five to a strip.
    valueAxis->setTickType(QValueAxis::TicksDynamic);
    valueAxis->setTickAnchor(0);
    valueAxis->setTitleText(unit);
    chart->addAxis(timeAxis, Qt::AlignBottom);
    chart->addAxis(valueAxis, Qt::AlignLeft);
    for (QAbstractSeries* series : {static_cast<QAbstractSeries*>(curve), static_cast<QAbstractSeries*>(gapBand),
                                    static_cast<QAbstractSeries*>(dots)}) {
        series->attachAxis(timeAxis);
        series->attachAxis(valueAxis);
    }
    // The axes' lines are drawn here as filled rectangles in the theme's
    // colours: a line item strokes its outline to find its bounds, and paints
    // pixel by pixel, at every slide of the view.
    gridColour_ = valueAxis->gridLinePen().color();
    valueAxis->setGridLineVisible(false);
    valueAxis->setLineVisible(false);
    timeLine = hairline(chart, valueAxis->linePen().color(), AxisLineZ);
    valueLine = hairline(chart, valueAxis->linePen().color(), AxisLineZ);

    cursorLine = new QGraphicsLineItem(chart);
    cursorLine->setPen(QPen(QColor(0x60, 0x60, 0x60), 1));
    cursorLine->setZValue(1000);
    cursorLine->hide();

    view = new StripView(chart, this, [this] { placePlotArea(); });
    view->setObjectName(key + QStringLiteral("曲线"));
    view->setRenderHint(QPainter::Antialiasing, false);
    // A slide changes the whole plot anyway; one rectangle to paint keeps the
    // painter's clip simple (a region of many rectangles clips every span).
    view->setViewportUpdateMode(QGraphicsView::BoundingRectViewportUpdate);
    // Nothing in a chart takes keys: Tab goes on to the next control.
    view->setFocusPolicy(Qt::NoFocus);
    view->setMinimumHeight(showsTimes ? 120 : 90);
    view->viewport()->setMouseTracking(true);
    view->viewport()->installEventFilter(this);

    titleLabel = new QLabel(this);
    titleLabel->setObjectName(key + QStringLiteral("名称"));
    latestLabel = readout(this, key + QStringLiteral("最新"));
    minLabel = readout(this, key + QStringLiteral("最小"));
    maxLabel = readout(this, key + QStringLiteral("最大"));
    meanLabel = readout(this, key + QStringLiteral("平均"));

    auto* readouts = new QGridLayout;
    readouts->setContentsMargins(6, 4, 6, 4);
    readouts->addWidget(titleLabel, 0, 0, 1, 2);
    QLabel* const values[] = {latestLabel, minLabel, maxLabel, meanLabel};
    for (int row = 0; row < 4; ++row) {
        captionLabels[std::size_t(row)] = new QLabel(this);
        readouts->addWidget(captionLabels[std::size_t(row)], row + 1, 0);
        readouts->addWidget(values[row], row + 1, 1, Qt::AlignRight);
    }
    readouts->setRowStretch(5, 1);
    auto* panel = new QWidget(this);
    panel->setLayout(readouts);
    panel->setFixedWidth(ReadoutWidth);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(view, 1);
    layout->addWidget(panel);
    retranslate(name);
    placePlotArea();
}

void TrendStrip::retranslate(const QString& name)
{
    name_ = name;
    curve->setName(name);
    gapBand->setName(tr("无数据"));
    view->setAccessibleName(name);
    titleLabel->setText(QStringLiteral("<b>%1</b> (%2)").arg(name.toHtmlEscaped(), unit_.toHtmlEscaped()));
    const char* const captions[] = {QT_TR_NOOP("最新"), QT_TR_NOOP("最小"), QT_TR_NOOP("最大"), QT_TR_NOOP("平均")};
    QLabel* const values[] = {latestLabel, minLabel, maxLabel, meanLabel};
    for (std::size_t row = 0; row < captionLabels.size(); ++row) {
        captionLabels[row]->setText(tr(captions[row]));
        //: A readout's name: the quantity, then which reading ("电压最新").
        values[row]->setAccessibleName(tr("%1%2").arg(name, captionLabels[row]->text()));
    }
}

int TrendStrip::plotColumns() const
{
    return std::max(1, int(chart->plotArea().width()));
}

int TrendStrip::labelRoom() const
{
    // The chart cuts a label that does not fit to "…" and lets an axis wider
    // than the room run off the left edge: measure the labels it will draw,
    // the ticks and both ends, in its own fonts.
    const QByteArray format = valueAxis->labelFormat().toLatin1();
    const double low = valueAxis->min();
    const double high = valueAxis->max();
    const double step = valueAxis->tickInterval();
    // Measured again only when what it measures changed: at every redraw it
    // would cost as much as the rest of the strip's drawing.
    const RoomKey key{low, high, step, format, valueAxis->titleText()};
    if (key == roomKey_)
        return room_;
    const QFontMetricsF labels(valueAxis->labelsFont());
    double widest = 0;
    const auto measure = [&](double value) {
        widest = std::max(widest, labels.horizontalAdvance(QString::asprintf(format.constData(), value)));
    };
    measure(low);
    measure(high);
    if (step > 0 && (high - low) / step < 100)
        for (double k = std::ceil(low / step); k <= std::floor(high / step); ++k)
            measure(k * step);
    double title = 0;
    if (!valueAxis->titleText().isEmpty())
        title = QFontMetricsF(valueAxis->titleFont()).height();
    roomKey_ = key;
    room_ = std::max(PlotLeft, int(std::ceil(widest + title)) + AxisPadding);
    return room_;
}

void TrendStrip::setPlotLeft(int left)
{
    if (left == plotLeft_)
        return;
    plotLeft_ = left;
    placePlotArea();
}

void TrendStrip::placePlotArea()
{
    const QSizeF size = chart->size();
    const int bottom = showsTimes_ ? PlotBottomWithTimes : PlotBottom;
    chart->setPlotArea(QRectF(plotLeft_, PlotTop, std::max(10.0, size.width() - plotLeft_ - PlotRight),
                              std::max(10.0, size.height() - PlotTop - bottom)));
    placeTicks();
    placeTimeItems();
    placeCursor();
}

void TrendStrip::placeTicks()
{
    if (drawnDecimals_ < 0)
        return;
    // A round step no finer than the last digit shown, and no more labels
    // than the strip's height holds: the chart gives each label an equal
    // share of the axis and cuts one whose share, less 4 px above and below,
    // is lower than its box (a little more than a line) to "…".
    const double low = valueAxis->min();
    const double high = valueAxis->max();
    const double slot = 2 * QFontMetricsF(valueAxis->labelsFont()).height() + 8;
    const int fit = std::max(2, int(chart->size().height() / slot));
    double step = std::max(niceStep(high - low, ValueTicks), std::pow(10.0, -drawnDecimals_));
    while (std::floor(high / step) - std::ceil(low / step) + 1 > fit)
        step = niceStep(step * 1.001, 1);
    valueAxis->setTickInterval(step);
    placeValueItems();
}

void TrendStrip::placeValueItems()
{
    const QRectF plot = chart->plotArea();
    valueLine->setRect(std::floor(plot.left()) - 1, plot.top(), 1, plot.height());
    // Where the chart puts its labels: every multiple of the step (anchored
    // at 0) within the range.
    const double low = valueAxis->min();
    const double high = valueAxis->max();
    const double step = valueAxis->tickInterval();
    std::size_t count = 0;
    if (drawnDecimals_ >= 0 && step > 0 && high > low && (high - low) / step < 100) {
        for (double k = std::ceil(low / step); k <= std::floor(high / step); ++k, ++count) {
            if (count == valueGrid.size())
                valueGrid.push_back(hairline(chart, gridColour_, GridZ));
            const double y = std::floor(plot.bottom() - (k * step - low) / (high - low) * plot.height());
            valueGrid[count]->setRect(plot.left() - TickLength, std::min(y, plot.bottom() - 1), plot.width() + TickLength, 1);
        }
    }
    while (valueGrid.size() > count) {
        delete valueGrid.back();
        valueGrid.pop_back();
    }
}

bool TrendStrip::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == view->viewport()) {
        if (event->type() == QEvent::MouseMove) {
            const QPointF scenePos = view->mapToScene(static_cast<QMouseEvent*>(event)->position().toPoint());
            const QPointF chartPos = chart->mapFromScene(scenePos);
            if (chart->plotArea().contains(chartPos))
                emit hovered(chart->mapToValue(chartPos, curve).x());
            else
                emit hovered(std::nan(""));
        } else if (event->type() == QEvent::Leave) {
            emit hovered(std::nan(""));
        }
    }
    return QWidget::eventFilter(watched, event);
}

QString TrendStrip::valueText(double value, int decimals) const
{
    if (std::isnan(value))
        return QStringLiteral("--");
    return QString::fromStdString(trendValueText(value, decimals)) + unit_;
}

void TrendStrip::draw(const std::vector<TrendPoint>& points, const std::vector<TrendGap>& gaps,
                      const TrendStats& stats, int decimals, const TrendRange& range)
{
    const QPointF timeRange(double(range.startMs), double(range.endMs()));
    // The value axis spans what is visible with a quarter of its spread as room
    // on either side, rounded out to a quarter of a tick step. It stays put
    // while the values fit and fill at least a quarter of it: every new range
    // lays the whole strip out again (its labels are measured as rich text),
    // and a growing range would otherwise change at nearly every reading. A
    // flat curve gets a few steps of its last digit.
    double low = drawnValueRange_.x();
    double high = drawnValueRange_.y();
    if (stats.count == 0) {
        low = 0;
        high = 1;
    } else {
        const double digit = std::pow(10.0, -decimals);
        const double span = std::max(stats.max - stats.min, 4 * digit);
        const double room = (high - low) / 50;
        const bool fits = stats.min >= low + room && stats.max <= high - room;
        if (!fits || span < (high - low) / 4 || decimals != drawnDecimals_) {
            const double step = std::max(niceStep(span, ValueTicks), digit) / 4;
            low = (std::floor((stats.min - span / 4) / step)) * step;
            high = (std::ceil((stats.max + span / 4) / step)) * step;
        }
    }
    const QPointF valueRange(low, high);
    // With nothing plotted only the time grid and labels move: repaint the
    // pixels they leave and take, not the whole plot.
    view->setViewportUpdateMode(points.empty() && gaps.empty() ? QGraphicsView::MinimalViewportUpdate
                                                               : QGraphicsView::BoundingRectViewportUpdate);
    const bool pointsChanged = points != drawnPoints_;
    if (pointsChanged) {
        QList<QPointF> list;
        list.reserve(qsizetype(points.size()));
        for (const TrendPoint& p : points)
            list.append(QPointF(p.timeMs, p.value));
        // A new range below places the curve again from its points anyway:
        // once, not once for the points and once for the range.
        const QSignalBlocker quiet(timeRange != drawnTimeRange_ || valueRange != drawnValueRange_ ? curve : nullptr);
        curve->replace(list);
        drawnPoints_ = points;
    }
    if (timeRange != drawnTimeRange_) {
        timeAxis->setRange(QDateTime::fromMSecsSinceEpoch(range.startMs), QDateTime::fromMSecsSinceEpoch(range.endMs()));
        drawnTimeRange_ = timeRange;
        placeTimeTicks(range);
    }
    if (valueRange != drawnValueRange_ || decimals != drawnDecimals_) {
        valueAxis->setLabelFormat(QStringLiteral("%.%1f").arg(std::clamp(decimals, 0, 4)));
        valueAxis->setRange(low, high);
        drawnValueRange_ = valueRange;
        drawnDecimals_ = decimals;
        placeTicks();
        drawnGaps_.clear(); // the bands reach from the bottom to the top of the axis
    }
    const bool gapsChanged = gaps != drawnGaps_;
    if (gapsChanged) {
        drawGaps(gaps, low, high);
        drawnGaps_ = gaps;
    }
    if (pointsChanged || gapsChanged)
        drawDots(points, gaps);
    placeCursor();

    latestLabel->setText(stats.count ? valueText(stats.latest, decimals) : QStringLiteral("--"));
    minLabel->setText(stats.count ? valueText(stats.min, decimals) : QStringLiteral("--"));
    maxLabel->setText(stats.count ? valueText(stats.max, decimals) : QStringLiteral("--"));
    meanLabel->setText(stats.count ? valueText(stats.mean, decimals) : QStringLiteral("--"));
    drawnDecimals_ = decimals;
}

void TrendStrip::drawGaps(const std::vector<TrendGap>& gaps, double low, double high)
{
    // One area: the upper line climbs to the top over every gap and lies on
    // the bottom elsewhere. Beyond the axis on both sides, so no edge shows.
    const double margin = high - low;
    const double bottom = low - margin;
    const double top = high + margin;
    QList<QPointF> upper;
    QList<QPointF> lower;
    upper.reserve(qsizetype(gaps.size() * 4));
    for (const TrendGap& gap : gaps) {
        upper << QPointF(gap.fromMs, bottom) << QPointF(gap.fromMs, top) << QPointF(gap.toMs, top)
              << QPointF(gap.toMs, bottom);
    }
    if (!gaps.empty())
        lower << QPointF(gaps.front().fromMs, bottom) << QPointF(gaps.back().toMs, bottom);
    gapUpper_->replace(upper);
    gapLower_->replace(lower);
}

void TrendStrip::drawDots(const std::vector<TrendPoint>& points, const std::vector<TrendGap>& gaps)
{
    // A column (its one or two points share a time) stands alone when no
    // line leaves it on either side: at an end, or with a gap in between.
    // Gaps come in time order, so one pass over both finds them.
    std::size_t nextGap = 0;
    const auto gapBetween = [&](double from, double to) {
        while (nextGap < gaps.size() && gaps[nextGap].fromMs < from)
            ++nextGap;
        return nextGap < gaps.size() && gaps[nextGap].toMs <= to;
    };
    QList<QPointF> alone;
    bool joinedBefore = false;
    for (std::size_t first = 0; first < points.size();) {
        std::size_t end = first + 1;
        while (end < points.size() && points[end].timeMs == points[first].timeMs)
            ++end;
        const bool joinedAfter = end < points.size() && !gapBetween(points[first].timeMs, points[end].timeMs);
        if (!joinedBefore && !joinedAfter)
            for (std::size_t k = first; k < end; ++k)
                alone.append(QPointF(points[k].timeMs, points[k].value));
        joinedBefore = joinedAfter;
        first = end;
    }
    dots->replace(alone);
}

void TrendStrip::placeTimeTicks(const TrendRange& range)
{
    TrendTimeTicks ticks = trendTimeTicks(range.startMs, range.endMs());
    // While the view only slides, the same ticks keep their items and texts.
    if (ticks != drawnTicks_) {
        const std::size_t count = ticks.times.size();
        while (timeGrid.size() > count) {
            delete timeGrid.back();
            timeGrid.pop_back();
        }
        while (timeGrid.size() < count)
            timeGrid.push_back(hairline(chart, gridColour_, GridZ));
        const std::size_t labels = showsTimes_ ? count : 0;
        // A time still on the axis keeps its label, and the pixmap painted
        // for it: a step on makes one text anew, not all of them.
        std::vector<QGraphicsSimpleTextItem*> old = std::move(timeLabels);
        timeLabels.assign(labels, nullptr);
        if (ticks.format == drawnTicks_.format) {
            for (std::size_t k = 0; k < labels; ++k) {
                const auto kept = std::find(drawnTicks_.times.begin(), drawnTicks_.times.end(), ticks.times[k]);
                const auto j = std::size_t(kept - drawnTicks_.times.begin());
                if (j < old.size()) {
                    timeLabels[k] = old[j];
                    old[j] = nullptr;
                }
            }
        }
        old.erase(std::remove(old.begin(), old.end(), nullptr), old.end());
        for (std::size_t k = 0; k < labels; ++k) {
            if (timeLabels[k])
                continue;
            if (!old.empty()) {
                timeLabels[k] = old.back();
                old.pop_back();
            } else {
                auto* label = new QGraphicsSimpleTextItem(chart);
                // Painted once into a pixmap and moved as it is: each paint
                // would lay the text out again.
                label->setCacheMode(QGraphicsItem::DeviceCoordinateCache);
                label->setFont(valueAxis->labelsFont());
                label->setBrush(valueAxis->labelsBrush());
                label->setZValue(AxisLineZ);
                timeLabels[k] = label;
            }
            timeLabels[k]->setText(QDateTime::fromMSecsSinceEpoch(ticks.times[k]).toString(ticks.format));
        }
        qDeleteAll(old);
        drawnTicks_ = std::move(ticks);
        ++tickRebuilds_;
    }
    placeTimeItems();
}

void TrendStrip::placeTimeItems()
{
    const QRectF plot = chart->plotArea();
    timeLine->setRect(plot.left(), std::floor(plot.bottom()), plot.width(), 1);
    const double start = drawnTimeRange_.x();
    const double span = drawnTimeRange_.y() - start;
    if (span <= 0)
        return;
    for (std::size_t k = 0; k < drawnTicks_.times.size(); ++k) {
        // On a whole pixel, as the chart places its own grid.
        const double x = std::floor(plot.left() + (double(drawnTicks_.times[k]) - start) / span * plot.width());
        timeGrid[k]->setRect(x, plot.top(), 1, plot.height() + (showsTimes_ ? TickLength : 0));
        if (k < timeLabels.size()) {
            // Centred under its time, moved in where it would run off the strip's edge.
            QGraphicsSimpleTextItem* label = timeLabels[k];
            const double width = label->boundingRect().width();
            const double left = std::clamp(x + 0.5 - width / 2, 0.0, std::max(0.0, chart->size().width() - width));
            label->setPos(left, plot.bottom() + TickLength + 1);
        }
    }
}

void TrendStrip::showCursor(double timeMs)
{
    cursorMs_ = timeMs;
    placeCursor();
}

void TrendStrip::placeCursor()
{
    const QRectF plot = chart->plotArea();
    if (std::isnan(cursorMs_)) {
        cursorLine->hide();
        return;
    }
    const double x = chart->mapToPosition(QPointF(cursorMs_, valueAxis->min()), curve).x();
    if (x < plot.left() || x > plot.right()) {
        cursorLine->hide();
        return;
    }
    // On a whole pixel, so that the line is one sharp pixel wide.
    const double column = std::floor(x) + 0.5;
    cursorLine->setLine(column, plot.top(), column, plot.bottom());
    cursorLine->show();
}
