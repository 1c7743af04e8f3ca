// The trend window on a history filled by the test, with the clock held still.

#include "texts/language.h"
#include "trend/trendhistory.h"
#include "trend/trendstrip.h"
#include "trend/trendwindow.h"

#include <QApplication>
#include <QAreaSeries>
#include <QGraphicsLineItem>
#include <QGraphicsRectItem>
#include <QGraphicsSimpleTextItem>
#include <QScatterSeries>
#include <QDateTimeAxis>
#include <QFileDialog>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QImage>
#include <QLabel>
#include <QLineSeries>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTranslator>
#include <QValueAxis>
#include <QtTest>

#include <cmath>

namespace {

// 2026-12-22 08:00:00 local time, so the times below read as written.
std::int64_t at(int hour, int minute, int second, int ms = 0)
{
    // QDateTime takes the date and time as local time here, so the hover texts expected below hold
    // in whichever time zone the test runs.
    return QDateTime(QDate(2026, 12, 22), QTime(hour, minute, second, ms)).toMSecsSinceEpoch();
}

// The texts under a strip's time axis, left to right.
QStringList timeLabels(const TrendStrip* strip)
{
    QStringList texts;
    for (const QGraphicsSimpleTextItem* label : strip->timeLabels)
        texts << label->text();
    return texts;
}

// The time a label of the time axis names: on the day of at() ("08:00",
// "07:59:20"), or in its year with the date ("12-21 16:00").
std::int64_t labelTime(const QString& label)
{
    if (label.size() == 11)
        return QDateTime::fromString(QStringLiteral("2026-") + label, QStringLiteral("yyyy-MM-dd HH:mm"))
            .toMSecsSinceEpoch();
    const QTime time = QTime::fromString(label, label.size() == 8 ? QStringLiteral("HH:mm:ss") : QStringLiteral("HH:mm"));
    return QDateTime(QDate(2026, 12, 22), time).toMSecsSinceEpoch();
}

// The round times of "1分钟" at 08:00:02.
const QStringList MinuteLabelsAt0802{"07:59:10", "07:59:20", "07:59:30", "07:59:40", "07:59:50", "08:00:00"};

// Rows of the spans whose steps the clock tests walk through: "1分钟" and "10分钟".
void addSpanRows()
{
    QTest::addColumn<int>("span");
    QTest::addColumn<int>("spanSeconds");
    QTest::newRow("1分钟") << int(TrendSpan::OneMinute) << 60;
    QTest::newRow("10分钟") << int(TrendSpan::TenMinutes) << 600;
}

// Voltage, current, power, temperature.
const std::array<int, TrendChannelCount> TableDecimals{2, 3, 1, 1};

// Marks every text it translates, so a text left in the old language shows.
class MarkingTranslator final : public QTranslator {
public:
    // The context is ignored, so each text looked up comes back marked. A text built from
    // translated parts is marked more than once, see the accessible name in
    // textsFollowALanguageChange().
    QString translate(const char*, const char* source, const char*, int) const override
    {
        return QStringLiteral("«%1»").arg(QString::fromUtf8(source));
    }
    // installTranslator() returns false and announces no language change for an empty translator.
    // No file is loaded into this one, so it has to say that it is not empty.
    bool isEmpty() const override { return false; }
};

} // namespace

class TestTrendWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void readoutsOfTheVisibleSpan();
    void spanButtonsChooseTheRange();
    void pauseHoldsTheViewWhileSamplesArrive();
    void curvesAndAxesFollowTheData();
    void valueAxisStaysWhileValuesFit();
    void axisLabelsShowWholeNumbers_data();
    void axisLabelsShowWholeNumbers();
    void gapIsDrawnAsAGap();
    void hoverShowsTheNearestReadings();
    void savesThePictureAsPng();
    void failedSaveSaysWhy_data();
    void failedSaveSaysWhy();
    void drawsNothingWhileClosed();
    void textsFollowALanguageChange();
    void saveNoteFollowsALanguageChange();
    void readingWithoutNeighboursIsADot_data();
    void readingWithoutNeighboursIsADot();
    void timeTicksAtRoundTimes_data();
    void timeTicksAtRoundTimes();
    void noCutLabelsWithoutReadings_data();
    void noCutLabelsWithoutReadings();
    void cursorLineInEveryStrip();
    void clockAloneRedrawsOnceASecondKeepingLabels();
    void wakesOnlyWhenTheViewCanChange_data();
    void wakesOnlyWhenTheViewCanChange();
    void emptyViewStandsStillAsTheClockGoes_data();
    void emptyViewStandsStillAsTheClockGoes();
    void emptyViewWaitsForNews_data();
    void emptyViewWaitsForNews();
    void clockStopsWhenTheLastReadingLeaves_data();
    void clockStopsWhenTheLastReadingLeaves();
    void tabReachesEveryButtonAndNothingUnseen();

private:
    void show();
    // Shows "1分钟" at 08:00:02, with MinuteLabelsAt0802 under the strips.
    void showMinuteAt0802();
    QTemporaryDir folder_;
    QString imageFolder_;
    std::unique_ptr<TrendHistory> history_;
    std::array<int, TrendChannelCount> decimals_ = TableDecimals;
    std::unique_ptr<TrendWindow> window_;
    std::int64_t now_ = 0;
};

void TestTrendWindow::initTestCase()
{
    QVERIFY(folder_.isValid());
}

void TestTrendWindow::init()
{
    imageFolder_ = folder_.filePath(QStringLiteral("pictures"));
    history_ = std::make_unique<TrendHistory>(TrendHistory::ChunkSamples);
    decimals_ = TableDecimals;
    // Eight o'clock sharp, so readings stamped 7:59:xx lie within the last minute.
    now_ = at(8, 0, 0);
    window_ = std::make_unique<TrendWindow>(*history_, decimals_, [this] { return imageFolder_; }, nullptr);
    window_->setClock([this] { return now_; });
}

void TestTrendWindow::cleanup()
{
    window_.reset();
    Language::setEnglish(false);
}

// A window that is not shown does not draw, so the tests wait for it to be exposed before they
// look at labels, axes or curves. The redraw() then takes in what the test has appended.
void TestTrendWindow::show()
{
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    window_->redraw();
}

void TestTrendWindow::showMinuteAt0802()
{
    now_ = at(8, 0, 2);
    show();
    window_->setSpan(TrendSpan::OneMinute);
    QCOMPARE(timeLabels(window_->strips[3]), MinuteLabelsAt0802);
}

void TestTrendWindow::readoutsOfTheVisibleSpan()
{
    // Three readings a second apart, and an older one outside the minute shown.
    history_->append(at(7, 58, 0), {99, 9, 99, 99});
    history_->append(at(7, 59, 57), {12.00f, -1.500f, 18.0f, -2.5f});
    history_->append(at(7, 59, 58), {12.50f, -0.500f, 6.2f, 25.3f});
    history_->append(at(7, 59, 59), {13.00f, -1.000f, 13.0f, 0.0f});
    show();
    window_->setSpan(TrendSpan::OneMinute);

    struct Expected {
        const char* latest;
        const char* min;
        const char* max;
        const char* mean;
    };
    // The minute holds the last three readings only. Power, for example, has the mean (18.0 + 6.2
    // + 13.0) / 3 = 12.4, and temperature (-2.5 + 25.3 + 0.0) / 3 = 7.6. The reading of 7:58:00
    // would show up at once as a maximum of 99.
    const Expected expected[] = {
        {"13.00V", "12.00V", "13.00V", "12.50V"},
        {"-1.000A", "-1.500A", "-0.500A", "-1.000A"},
        {"13.0W", "6.2W", "18.0W", "12.4W"},
        {"0.0℃", "-2.5℃", "25.3℃", "7.6℃"},
    };
    for (int c = 0; c < TrendChannelCount; ++c) {
        const TrendStrip* strip = window_->strips[static_cast<std::size_t>(c)];
        QCOMPARE(strip->latestLabel->text(), QString::fromUtf8(expected[c].latest));
        QCOMPARE(strip->minLabel->text(), QString::fromUtf8(expected[c].min));
        QCOMPARE(strip->maxLabel->text(), QString::fromUtf8(expected[c].max));
        QCOMPARE(strip->meanLabel->text(), QString::fromUtf8(expected[c].mean));
    }
    // Register 2 gives the voltage three places from the next reading on.
    decimals_[0] = 3;
    window_->redraw();
    // The same mean as before, 12.50, now with three places: the window reads decimals_ at each
    // redraw and keeps no copy from its construction.
    QCOMPARE(window_->strips[0]->meanLabel->text(), QStringLiteral("12.500V"));
    // With the older reading in view.
    window_->setSpan(TrendSpan::TenMinutes);
    QCOMPARE(window_->strips[0]->maxLabel->text(), QStringLiteral("99.000V"));
    QCOMPARE(window_->strips[1]->maxLabel->text(), QStringLiteral("9.000A"));
}

void TestTrendWindow::spanButtonsChooseTheRange()
{
    show();
    const int columns = window_->strips[0]->plotColumns();
    // The checks below divide by the column count, and a layout that has not settled would give a
    // uselessly narrow plot.
    QVERIFY(columns > 100);
    // The first number is both the index of the button and the value of its TrendSpan, which the
    // loop compares directly.
    const std::pair<int, std::int64_t> spans[] = {
        {0, 60'000}, {1, 600'000}, {2, 3'600'000}, {3, 8 * 3'600'000}, {4, 24 * 3'600'000},
    };
    for (const auto& [button, spanMs] : spans) {
        QTest::mouseClick(window_->spanButtons[static_cast<std::size_t>(button)], Qt::LeftButton);
        QCOMPARE(int(window_->span()), button);
        QVERIFY(window_->spanButtons[static_cast<std::size_t>(button)]->isChecked());
        const TrendRange& r = window_->drawnRange();
        QCOMPARE(r.columns, columns);
        // Division rounded up, so that the columns cover the whole span. With 700 columns, an hour
        // gives (3,600,000 + 699) / 700 = 5143 ms.
        QCOMPARE(r.columnMs, (spanMs + columns - 1) / columns);
        QVERIFY(r.endMs() > now_ && r.endMs() - r.columnMs <= now_);
    }
    history_->append(at(6, 0, 0), {1, 1, 1, 1});
    history_->append(at(7, 0, 0), {1, 1, 1, 1});
    QTest::mouseClick(window_->spanButtons[5], Qt::LeftButton);
    QCOMPARE(window_->span(), TrendSpan::All);
    QVERIFY(window_->drawnRange().startMs <= at(6, 0, 0));
    // The start may be rounded down to a column edge, by less than one column. Two hours over 720
    // columns make that 10 s, well within the minute allowed here.
    QVERIFY(window_->drawnRange().startMs > at(5, 59, 0));
    QVERIFY(window_->drawnRange().endMs() > now_);
    QCOMPARE(window_->spanButtons[5]->text(), QStringLiteral("全部"));
}

void TestTrendWindow::pauseHoldsTheViewWhileSamplesArrive()
{
    show();
    window_->setSpan(TrendSpan::OneMinute);
    // The only reading inside the range that is about to be held, so it can be told from the later
    // ones by its value 1.
    history_->append(now_ - 1000, {1, 1, 1, 1});
    window_->redraw();
    const TrendRange held = window_->drawnRange();
    QCOMPARE(window_->pauseButton->text(), QStringLiteral("暂停"));
    QTest::mouseClick(window_->pauseButton, Qt::LeftButton);
    QCOMPARE(window_->pauseButton->text(), QStringLiteral("继续"));
    QCOMPARE(window_->pauseButton->accessibleName(), QStringLiteral("继续"));
    // Ninety seconds are longer than the span, so a view that still followed the clock would have
    // left the held minute altogether.
    for (int s = 0; s < 90; ++s) {
        now_ += 1000;
        history_->append(now_, {2, 2, 2, 2});
    }
    window_->redraw();
    QCOMPARE(window_->drawnRange(), held);
    // The latest value is that of the range shown. The newest reading in the history is already 2.
    QCOMPARE(window_->strips[0]->latestLabel->text(), QStringLiteral("1.00V"));
    QCOMPARE(history_->size(), size_t(91)); // still collected
    QTest::mouseClick(window_->pauseButton, Qt::LeftButton);
    QCOMPARE(window_->pauseButton->text(), QStringLiteral("暂停"));
    QVERIFY(window_->drawnRange().endMs() > now_);
    QCOMPARE(window_->strips[0]->latestLabel->text(), QStringLiteral("2.00V"));
}

void TestTrendWindow::curvesAndAxesFollowTheData()
{
    // A million readings, one spike among them.
    const std::int64_t start = now_ - 1'000'000;
    TrendHistory big(1'000'000);
    for (std::int64_t i = 0; i < 1'000'000; ++i) {
        // The voltage runs from 12.00 to 12.09 with the spike at 30.5. The current is a tenth of
        // it, negated: about -1.2, and -3.05 at the spike. The temperature stays flat at 25.
        const float v = i == 400'000 ? 30.5f : 12.0f + float(i % 10) / 100;
        big.append(start + i, {v, -v / 10, v * 2, 25});
    }
    TrendWindow window(big, decimals_, [this] { return imageFolder_; }, nullptr);
    window.setClock([this] { return now_; });
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.setSpan(TrendSpan::OneHour);
    const int columns = window.strips[0]->plotColumns();
    for (const TrendStrip* strip : window.strips) {
        QVERIFY(strip->curve->count() > 0);
        // At most two points per column, whatever the number of readings. With 1000 columns, one
        // column stands for 3600 readings, and drawing them all would be far too slow.
        QVERIFY(strip->curve->count() <= 2 * columns);
    }
    // The spike is drawn, and each axis holds what is shown.
    const QList<QPointF> voltage = window.strips[0]->curve->points();
    // A curve made of column means would flatten a spike one millisecond wide, so this fails if
    // the extremes are lost.
    QVERIFY(std::any_of(voltage.begin(), voltage.end(), [](const QPointF& p) { return std::abs(p.y() - 30.5) < 1e-4; }));
    const QValueAxis* axis = window.strips[0]->valueAxis;
    QVERIFY(axis->min() < 12.0 && axis->max() > 30.5);
    // Room around the values, but the values fill most of it.
    QVERIFY(axis->max() - axis->min() < 2 * (30.5 - 12.0));
    const QValueAxis* current = window.strips[1]->valueAxis;
    QVERIFY(current->min() < -3.05 && current->max() > -1.2);
    // The axis is fitted to the values and not stretched to include zero.
    QVERIFY(current->max() < 0);
    // A flat curve still gets a range around its value.
    const QValueAxis* temperature = window.strips[3]->valueAxis;
    QVERIFY(temperature->min() < 25 && temperature->max() > 25);
    const QDateTimeAxis* time = window.strips[3]->timeAxis;
    // The range starts on a column edge, which can lie up to one column after now minus the hour.
    // The 10 s allow for that: with 700 columns a column is 5.143 s.
    QVERIFY(time->min().toMSecsSinceEpoch() <= now_ - 3'600'000 + 10'000);
    QVERIFY(time->max().toMSecsSinceEpoch() >= now_);
}

void TestTrendWindow::valueAxisStaysWhileValuesFit()
{
    history_->append(now_ - 3000, {12.00f, 1, 1, 1});
    history_->append(now_ - 2000, {12.40f, 1, 1, 1});
    show();
    const QValueAxis* axis = window_->strips[0]->valueAxis;
    // The limits are remembered as numbers because the axis object itself is changed by later
    // redraws.
    const double low = axis->min();
    const double high = axis->max();
    QVERIFY(low < 12.00 && high > 12.40);
    // A value inside keeps the axis where it is.
    history_->append(now_ - 1000, {12.20f, 1, 1, 1});
    window_->redraw();
    QCOMPARE(axis->min(), low);
    QCOMPARE(axis->max(), high);
    // One beyond it moves it.
    history_->append(now_, {14.00f, 1, 1, 1});
    window_->redraw();
    QVERIFY(axis->max() > 14.00);
    QCOMPARE(window_->strips[0]->maxLabel->text(), QStringLiteral("14.00V"));
}

void TestTrendWindow::axisLabelsShowWholeNumbers_data()
{
    // Thirty readings from base to base + spread, a second apart.
    QTest::addColumn<QList<double>>("base");
    QTest::addColumn<QList<double>>("spread");
    QTest::addColumn<bool>("english");
    QTest::addColumn<int>("height");
    const QList<double> large{30000, -2000, 65000, -40};
    const QList<double> largeSpread{304.5, -35, 100, 38};
    QTest::newRow("tens of thousands, Chinese") << large << largeSpread << false << 680;
    QTest::newRow("tens of thousands, English") << large << largeSpread << true << 680;
    QTest::newRow("tens of thousands, low window") << large << largeSpread << false << 520;
    QTest::newRow("tens of thousands, tall window") << large << largeSpread << true << 1000;
    QTest::newRow("six digits") << QList<double>{99990, -99990, 654321, 1200}
                                << QList<double>{9, 9, 50000, 30} << false << 680;
    QTest::newRow("a few volts") << QList<double>{12, 1.5, 18, 25} << QList<double>{0.4, 0.2, 3, 1} << true << 680;
}

void TestTrendWindow::axisLabelsShowWholeNumbers()
{
    QFETCH(QList<double>, base);
    QFETCH(QList<double>, spread);
    QFETCH(bool, english);
    QFETCH(int, height);
    for (int i = 0; i < 30; ++i) {
        std::array<float, TrendChannelCount> values{};
        for (int c = 0; c < TrendChannelCount; ++c)
            values[std::size_t(c)] = float(base[c] + spread[c] * i / 29);
        history_->append(now_ - 30'000 + i * 1000, values);
    }
    if (english) {
        QVERIFY(Language::setEnglish(true));
        QTRY_COMPARE(window_->windowTitle(), QStringLiteral("Trend"));
    }
    window_->resize(900, height);
    show();
    window_->setSpan(TrendSpan::OneMinute);
    // The chart lays its axes out from posted events; a second drawing takes
    // the columns of a plot that moved.
    QCoreApplication::processEvents();
    window_->redraw();
    QCoreApplication::processEvents();

    const qreal plotLeft = window_->strips[0]->chart->plotArea().left();
    for (int c = 0; c < TrendChannelCount; ++c) {
        const TrendStrip* strip = window_->strips[std::size_t(c)];
        const QString name = strip->unit();
        // The time axes line up.
        QCOMPARE(strip->chart->plotArea().left(), plotLeft);
        const QRectF plot = strip->chart->mapRectToScene(strip->chart->plotArea());
        const QRectF shown = strip->view->mapToScene(strip->view->viewport()->rect()).boundingRect();
        const QValueAxis* axis = strip->valueAxis;
        const QFontMetricsF metrics(axis->labelsFont());
        const QRegularExpression number(TableDecimals[std::size_t(c)] > 0
                                            ? QStringLiteral("^-?\\d+\\.\\d{%1}$").arg(TableDecimals[std::size_t(c)])
                                            : QStringLiteral("^-?\\d+$"));
        int valueLabels = 0;
        for (const QGraphicsItem* item : strip->chart->scene()->items()) {
            const auto* text = dynamic_cast<const QGraphicsTextItem*>(item);
            if (!text || !text->isVisible() || text->toPlainText().isEmpty())
                continue;
            const QString label = text->toPlainText();
            const QRectF box = text->sceneBoundingRect();
            const QString where = QStringLiteral("%1: \"%2\" at %3..%4, shown %5..%6")
                                      .arg(name, label)
                                      .arg(box.left())
                                      .arg(box.right())
                                      .arg(shown.left())
                                      .arg(shown.right());
            QVERIFY2(!label.endsWith(QStringLiteral("…")) && !label.endsWith(QStringLiteral("...")), qPrintable(where));
            QVERIFY2(box.left() >= shown.left() && box.right() <= shown.right(), qPrintable(where));
            if (box.right() > plot.left() || label == strip->unit())
                continue; // the time axis below, or the title
            // A value label: the whole number with the table's decimals, in a box that holds it.
            ++valueLabels;
            QVERIFY2(number.match(label).hasMatch(), qPrintable(where));
            const double value = label.toDouble();
            QVERIFY2(value >= axis->min() && value <= axis->max(), qPrintable(where));
            QVERIFY2(text->boundingRect().width() >= metrics.horizontalAdvance(label), qPrintable(where));
            // A grid line runs level with it, where the chart puts its value.
            const double y = strip->chart->mapToPosition(QPointF(0, value), strip->curve).y();
            QVERIFY2(std::abs(strip->chart->mapToScene(QPointF(0, y)).y() - box.center().y()) <= 2, qPrintable(where));
            QVERIFY2(std::any_of(strip->valueGrid.begin(), strip->valueGrid.end(),
                                 [y](const QGraphicsRectItem* line) {
                                     return std::abs(line->rect().center().y() - y) <= 1 && line->rect().height() == 1;
                                 }),
                     qPrintable(where));
        }
        QVERIFY2(valueLabels >= 2, qPrintable(QStringLiteral("%1: %2 labels").arg(name).arg(valueLabels)));
        // No other grid line: each stands on a multiple of the labels' step
        // (one at the top or bottom edge may have no label: the chart hides a
        // label that would stick out of the strip).
        const double pixel = (axis->max() - axis->min()) / strip->chart->plotArea().height();
        for (const QGraphicsRectItem* line : strip->valueGrid) {
            const double value = strip->chart->mapToValue(line->rect().center(), strip->curve).y();
            const double steps = value / axis->tickInterval();
            QVERIFY2(std::abs(steps - std::round(steps)) * axis->tickInterval() <= pixel,
                     qPrintable(QStringLiteral("%1: a grid line at %2").arg(name).arg(value)));
        }
    }
}

void TestTrendWindow::gapIsDrawnAsAGap()
{
    // A level curve for 20 s, the line lost for 20 s, then 20 s more.
    for (int s = 0; s < 20; ++s)
        history_->append(now_ - 60'000 + s * 1000, {10, 1, 1, 1});
    // Without the mark the curve would run straight on at level 10 from one block to the next, as
    // both have the same value.
    history_->markGap();
    for (int s = 40; s < 60; ++s)
        history_->append(now_ - 60'000 + s * 1000, {10, 1, 1, 1});
    show();
    window_->setSpan(TrendSpan::OneMinute);
    // The chart lays itself out and paints from the event loop. Before that, positions and pixels
    // would not match the new range.
    QTest::qWait(50);

    TrendStrip* strip = window_->strips[0];
    // The one gap gives four points in the upper edge of the band.
    QCOMPARE(strip->gapBand->upperSeries()->count(), 4);
    const QImage image = strip->view->grab().toImage();
    const QColor curve = strip->curve->pen().color();
    // Goes from time and value to chart, scene and view coordinates, then looks for the exact pen
    // colour in the grabbed picture. One pixel above and below is allowed for, because rounding
    // can put the line on a neighbouring row.
    auto isCurve = [&](double timeMs) {
        const QPointF pos = strip->chart->mapToPosition(QPointF(timeMs, 10), strip->curve);
        const QPoint p = strip->view->mapFromScene(strip->chart->mapToScene(pos));
        // The pixel on the level's line or one beside it.
        for (int dy = -1; dy <= 1; ++dy)
            if (image.pixelColor(p.x(), p.y() + dy) == curve)
                return true;
        return false;
    };
    QVERIFY(isCurve(double(now_ - 50'000)));
    QVERIFY(isCurve(double(now_ - 10'000)));
    // Both moments lie between the last reading before the gap, 41 s back, and the first one after
    // it, 20 s back.
    QVERIFY(!isCurve(double(now_ - 35'000)));
    QVERIFY(!isCurve(double(now_ - 25'000)));
}

void TestTrendWindow::hoverShowsTheNearestReadings()
{
    history_->append(at(7, 59, 30), {12.34f, -1.5f, 18.5f, 25.3f});
    history_->append(at(7, 59, 31), {12.40f, -1.25f, 15.5f, -2.5f});
    history_->markGap();
    history_->append(at(7, 59, 50), {12.5f, 0, 0, 20});
    show();
    window_->setSpan(TrendSpan::OneMinute);

    // The pointer moves over the current strip, yet the line has to give the readings of all four
    // channels.
    TrendStrip* strip = window_->strips[1];
    // A graphics view gets its mouse events through its viewport, so the move is sent there. The
    // height -1 lies within the values of this strip.
    auto moveTo = [&](std::int64_t timeMs) {
        const QPointF pos = strip->chart->mapToPosition(QPointF(double(timeMs), -1), strip->curve);
        QTest::mouseMove(strip->view->viewport(), strip->view->mapFromScene(strip->chart->mapToScene(pos)));
    };
    moveTo(at(7, 59, 31, 200));
    // The pointer is at 31.2 s, but the text gives the time of the nearest reading, 31 s. The move
    // arrives through the event loop, hence the retrying comparison.
    QTRY_COMPARE(window_->hoverLabel->text(),
                 QStringLiteral("2026-12-22 07:59:31  电压 12.40V  电流 -1.250A  功率 15.5W  温度 -2.5℃"));
    // In the middle of the gap there are no readings.
    moveTo(at(7, 59, 40));
    // Here the text gives the time under the pointer, as there is no reading to name.
    QTRY_COMPARE(window_->hoverLabel->text(), QStringLiteral("2026-12-22 07:59:40  无数据"));
}

void TestTrendWindow::savesThePictureAsPng()
{
    history_->append(now_ - 5000, {1, 2, 3, 4});
    show();
    const QString file = folder_.filePath(QStringLiteral("trend.png"));
    QVERIFY(window_->saveImage(file));
    QImage image;
    QVERIFY(image.load(file, "PNG"));
    QCOMPARE(image.size(), window_->charts->size() * window_->charts->devicePixelRatioF());

    // The dialog opens in the folder it is given (the log's) and does not block.
    const QString logFolder = folder_.filePath(QStringLiteral("logs"));
    imageFolder_ = logFolder;
    QTest::mouseClick(window_->saveButton, Qt::LeftButton);
    QVERIFY(window_->saveDialog);
    QTRY_VERIFY(window_->saveDialog->isVisible());
    QCOMPARE(QDir(window_->saveDialog->directory()).absolutePath(), QDir(logFolder).absolutePath());
    QVERIFY(!window_->saveDialog->isModal());
    QCOMPARE(window_->saveDialog->windowModality(), Qt::NonModal);
    QVERIFY(QApplication::activeModalWidget() == nullptr);
    const QString chosen = QDir(logFolder).filePath(QStringLiteral("chosen.png"));
    window_->saveDialog->selectFile(chosen);
    static_cast<QDialog*>(window_->saveDialog)->accept();
    QTRY_VERIFY(QFile::exists(chosen));
    QCOMPARE(window_->saveNoteLabel->text(), QStringLiteral("图片已保存：%1").arg(QDir::toNativeSeparators(chosen)));
    // The note stays while the mouse reads the curves.
    window_->showReadingsAt(double(now_ - 5000));
    window_->showReadingsAt(std::nan(""));
    QCOMPARE(window_->saveNoteLabel->text(), QStringLiteral("图片已保存：%1").arg(QDir::toNativeSeparators(chosen)));
}

void TestTrendWindow::failedSaveSaysWhy_data()
{
    QTest::addColumn<bool>("fileInPlace");
    QTest::newRow("folder missing") << false;
    QTest::newRow("a file in place of the folder") << true;
}

void TestTrendWindow::failedSaveSaysWhy()
{
    QFETCH(bool, fileInPlace);
    history_->append(now_ - 5000, {1, 2, 3, 4});
    show();
    // The folder chosen in the dialog goes away before the save, or a file
    // takes its place.
    const QString folder = folder_.filePath(fileInPlace ? QStringLiteral("plain") : QStringLiteral("missing"));
    imageFolder_ = folder;
    const QString chosen = QDir(folder).filePath(QStringLiteral("trend.png"));
    window_->askWhereToSave();
    QTRY_VERIFY(window_->saveDialog && window_->saveDialog->isVisible());
    window_->saveDialog->selectFile(chosen);
    QVERIFY(QDir(folder).removeRecursively());
    if (fileInPlace) {
        QFile plain(folder);
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.write("not a folder");
    }
    static_cast<QDialog*>(window_->saveDialog)->accept();
    const QString shown = QDir::toNativeSeparators(chosen);
    QTRY_COMPARE(window_->saveNoteLabel->text(), QStringLiteral("无法保存图片：%1（文件夹不存在）").arg(shown));
    QVERIFY(!QFile::exists(chosen));
    QCOMPARE(QFileInfo(folder).isFile(), fileInPlace);

    // Worded again in English, the cause too.
    QVERIFY(Language::setEnglish(true));
    QTRY_COMPARE(window_->saveNoteLabel->text(), QStringLiteral("Cannot save the picture: %1 (the folder does not exist)").arg(shown));
    QVERIFY(Language::setEnglish(false));
    QTRY_COMPARE(window_->saveNoteLabel->text(), QStringLiteral("无法保存图片：%1（文件夹不存在）").arg(shown));
    QVERIFY(!window_->saveImage(chosen));
    QVERIFY(window_->saveErrorText().size() > 0);
}

void TestTrendWindow::drawsNothingWhileClosed()
{
    show();
    // The count of redraws is the only trace a suppressed redraw leaves, so the test compares
    // counts.
    const std::uint64_t shown = window_->redraws();
    window_->close();
    for (int s = 0; s < 5; ++s) {
        now_ += 1000;
        history_->append(now_, {1, 1, 1, 1});
        // Waits one redraw interval per reading, so a timer left running would have had its chance
        // to draw.
        QTest::qWait(TrendWindow::RedrawIntervalMs);
    }
    window_->redraw();
    QCOMPARE(window_->redraws(), shown);
    // Open again: drawn at once with what came meanwhile.
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    // Exactly one redraw: showing the window must neither wait for the next interval nor draw
    // twice.
    QCOMPARE(window_->redraws(), shown + 1);
    QVERIFY(window_->strips[0]->curve->count() > 0);
}

void TestTrendWindow::textsFollowALanguageChange()
{
    history_->append(at(7, 59, 31), {12.40f, -1.25f, 15.5f, -2.5f});
    show();
    window_->setSpan(TrendSpan::OneMinute);
    // Paused first, so that the caption is the one for resuming. A translation that forgot the
    // state would put the other caption back.
    window_->togglePause();
    // Sets the readings line directly, so no mouse position or pixel rounding is involved.
    window_->showReadingsAt(double(at(7, 59, 31)));
    const QString chinese = QStringLiteral("2026-12-22 07:59:31  电压 12.40V  电流 -1.250A  功率 15.5W  温度 -2.5℃");
    QCOMPARE(window_->hoverLabel->text(), chinese);
    TrendStrip* voltage = window_->strips[0];

    MarkingTranslator marking;
    // Installing a translator announces the change to the widgets by events. The next line waits
    // for the title, after which the other texts are compared without waiting.
    QVERIFY(QCoreApplication::installTranslator(&marking));
    QTRY_COMPARE(window_->windowTitle(), QStringLiteral("«趋势图»"));
    QCOMPARE(window_->accessibleName(), QStringLiteral("«趋势图»"));
    // Paused: the caption offers to resume, in the new language.
    QCOMPARE(window_->pauseButton->text(), QStringLiteral("«继续»"));
    QCOMPARE(window_->pauseButton->accessibleName(), QStringLiteral("«继续»"));
    QCOMPARE(window_->saveButton->text(), QStringLiteral("«保存图片»"));
    QCOMPARE(window_->spanButtons[0]->text(), QStringLiteral("«1分钟»"));
    QCOMPARE(window_->spanButtons[0]->accessibleName(), QStringLiteral("«1分钟»"));
    QCOMPARE(window_->hoverLabel->accessibleName(), QStringLiteral("«光标处读数»"));
    // The label is found by its object name, which is the untranslated text and does not change
    // with the language.
    QCOMPARE(window_->findChild<QLabel*>(QStringLiteral("时间范围"))->text(), QStringLiteral("«时间范围»"));
    QCOMPARE(voltage->name(), QStringLiteral("«电压»"));
    QCOMPARE(voltage->titleLabel->text(), QStringLiteral("<b>«电压»</b> (V)"));
    QCOMPARE(voltage->captionLabels[0]->text(), QStringLiteral("«最新»"));
    QCOMPARE(voltage->captionLabels[3]->text(), QStringLiteral("«平均»"));
    QCOMPARE(voltage->view->accessibleName(), QStringLiteral("«电压»"));
    QCOMPARE(voltage->curve->name(), QStringLiteral("«电压»"));
    QCOMPARE(voltage->gapBand->name(), QStringLiteral("«无数据»"));
    // Marked on two levels: the pattern that joins name and caption is a translated text itself,
    // and so are the two parts put into it.
    QCOMPARE(voltage->latestLabel->accessibleName(), QStringLiteral("«%1%2»").arg(QStringLiteral("«电压»"), QStringLiteral("«最新»")));
    // The readings line is worded again for the same time.
    QCOMPARE(window_->hoverLabel->text(),
             QStringLiteral("2026-12-22 07:59:31  «电压» 12.40V  «电流» -1.250A  «功率» 15.5W  «温度» -2.5℃"));
    // Names for code and tests stay whatever the language.
    QCOMPARE(voltage->view->objectName(), QStringLiteral("电压曲线"));
    QCOMPARE(voltage->latestLabel->objectName(), QStringLiteral("电压最新"));

    QVERIFY(QCoreApplication::removeTranslator(&marking));
    QTRY_COMPARE(window_->windowTitle(), QStringLiteral("趋势图"));
    QCOMPARE(window_->pauseButton->text(), QStringLiteral("继续"));
    // Coming back to exactly the first text shows that the line is built anew from the time shown,
    // and not by changing the text on display.
    QCOMPARE(window_->hoverLabel->text(), chinese);
    QCOMPARE(voltage->titleLabel->text(), QStringLiteral("<b>电压</b> (V)"));
    QCOMPARE(voltage->latestLabel->accessibleName(), QStringLiteral("电压最新"));
    window_->togglePause();
    QCOMPARE(window_->pauseButton->text(), QStringLiteral("暂停"));
}

void TestTrendWindow::saveNoteFollowsALanguageChange()
{
    history_->append(now_ - 5000, {1, 2, 3, 4});
    show();
    window_->askWhereToSave();
    QTRY_VERIFY(window_->saveDialog && window_->saveDialog->isVisible());
    const QString chosen = folder_.filePath(QStringLiteral("noted.png"));
    window_->saveDialog->selectFile(chosen);
    static_cast<QDialog*>(window_->saveDialog)->accept();
    QTRY_VERIFY(QFile::exists(chosen));
    const QString shown = window_->saveNoteLabel->text();
    QCOMPARE(shown, QStringLiteral("图片已保存：%1").arg(QDir::toNativeSeparators(chosen)));

    MarkingTranslator marking;
    QVERIFY(QCoreApplication::installTranslator(&marking));
    QTRY_COMPARE(window_->saveNoteLabel->text(), QStringLiteral("«图片已保存：%1»").arg(QDir::toNativeSeparators(chosen)));
    QCOMPARE(window_->saveNoteLabel->accessibleName(), QStringLiteral("«保存结果»"));
    QCOMPARE(window_->saveDialog->windowTitle(), QStringLiteral("«保存图片»"));
    QCOMPARE(window_->saveDialog->nameFilters(), QStringList{QStringLiteral("«PNG 图片 (*.png)»")});
    QVERIFY(QCoreApplication::removeTranslator(&marking));
    QTRY_COMPARE(window_->saveNoteLabel->text(), shown);
    QCOMPARE(window_->saveDialog->windowTitle(), QStringLiteral("保存图片"));
}

namespace {

// Whether the picture has the strip's curve colour within a pixel or two of
// where the chart draws (timeMs, value); offset places the strip's view in it.
bool curveColourNear(const QImage& image, const TrendStrip* strip, double timeMs, double value, QPoint offset = {})
{
    const QPointF pos = strip->chart->mapToPosition(QPointF(timeMs, value), strip->curve);
    const QPoint p = strip->view->mapFromScene(strip->chart->mapToScene(pos)) + offset;
    const QColor curve = strip->curve->pen().color();
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx)
            if (image.pixelColor(p.x() + dx, p.y() + dy) == curve)
                return true;
    return false;
}

} // namespace

void TestTrendWindow::readingWithoutNeighboursIsADot_data()
{
    QTest::addColumn<bool>("amongOthers");
    QTest::newRow("the only reading") << false;
    QTest::newRow("a reading between two gaps") << true;
}

void TestTrendWindow::readingWithoutNeighboursIsADot()
{
    QFETCH(bool, amongOthers);
    const std::int64_t alone = now_ - 30'000;
    if (amongOthers) {
        for (int s = 0; s < 10; ++s)
            history_->append(now_ - 55'000 + s * 1000, {10, 1, 1, 1});
        history_->markGap();
    }
    history_->append(alone, {12, 1, 1, 1});
    if (amongOthers) {
        history_->markGap();
        for (int s = 0; s < 10; ++s)
            history_->append(now_ - 15'000 + s * 1000, {10, 1, 1, 1});
    }
    show();
    window_->setSpan(TrendSpan::OneMinute);
    QTest::qWait(50);

    TrendStrip* strip = window_->strips[0];
    QVERIFY(curveColourNear(strip->view->grab().toImage(), strip, double(alone), 12));
    // Nothing beside it: the dot is the reading, not a line to elsewhere.
    QVERIFY(!curveColourNear(strip->view->grab().toImage(), strip, double(alone - 5000), 12));
    QVERIFY(!curveColourNear(strip->view->grab().toImage(), strip, double(alone + 5000), 12));

    const QString file = folder_.filePath(QStringLiteral("dot.png"));
    QVERIFY(window_->saveImage(file));
    QImage saved;
    QVERIFY(saved.load(file, "PNG"));
    QCOMPARE(saved.devicePixelRatio(), 1.0);
    QVERIFY(curveColourNear(saved, strip, double(alone), 12, strip->view->mapTo(window_->charts, QPoint(0, 0))));
}

// The labels of the time axis for a span ending at now, written by hand.
void TestTrendWindow::timeTicksAtRoundTimes_data()
{
    QTest::addColumn<int>("span");
    QTest::addColumn<QStringList>("labels");
    QTest::newRow("1 minute") << int(TrendSpan::OneMinute)
                              << QStringList{"07:59:20", "07:59:30", "07:59:40", "07:59:50", "08:00:00", "08:00:10"};
    QTest::newRow("10 minutes") << int(TrendSpan::TenMinutes)
                                << QStringList{"07:52", "07:54", "07:56", "07:58", "08:00"};
    QTest::newRow("1 hour") << int(TrendSpan::OneHour)
                            << QStringList{"07:10", "07:20", "07:30", "07:40", "07:50", "08:00"};
    QTest::newRow("8 hours") << int(TrendSpan::EightHours)
                             << QStringList{"02:00", "04:00", "06:00", "08:00"};
    QTest::newRow("24 hours") << int(TrendSpan::Day)
                              << QStringList{"12-21 12:00", "12-21 16:00", "12-21 20:00", "12-22 00:00", "12-22 04:00",
                                             "12-22 08:00"};
}

void TestTrendWindow::timeTicksAtRoundTimes()
{
    QFETCH(int, span);
    QFETCH(QStringList, labels);
    // Readings up to 08:00:13, at no round time.
    now_ = at(8, 0, 13, 370);
    history_->append(at(7, 59, 51, 170), {12, 1, 1, 1});
    history_->append(now_, {12, 1, 1, 1});
    show();
    window_->setSpan(TrendSpan(span));
    const TrendStrip* strip = window_->strips[3];
    QCOMPARE(timeLabels(strip), labels);
    // Each label and its grid line stand where the chart puts that time,
    // within the plot, and the label shows whole: centred under its time, or
    // moved in at the strip's edge.
    const QRectF plot = strip->chart->plotArea();
    const QRectF shown = strip->view->mapToScene(strip->view->viewport()->rect()).boundingRect();
    QCOMPARE(strip->timeGrid.size(), std::size_t(labels.size()));
    for (qsizetype k = 0; k < labels.size(); ++k) {
        const double x = strip->chart->mapToPosition(QPointF(double(labelTime(labels[k])), 0), strip->curve).x();
        const QString where = QStringLiteral("%1 at %2").arg(labels[k]).arg(x);
        QVERIFY2(x >= plot.left() && x <= plot.right(), qPrintable(where));
        const QRectF line = strip->timeGrid[std::size_t(k)]->rect();
        QVERIFY2(std::abs(line.center().x() - x) <= 1 && line.width() == 1, qPrintable(where));
        QVERIFY2(line.top() <= plot.top() && line.bottom() >= plot.bottom(), qPrintable(where));
        const QGraphicsSimpleTextItem* label = strip->timeLabels[std::size_t(k)];
        const QRectF inChart = label->mapRectToParent(label->boundingRect());
        QVERIFY2(inChart.left() <= x && inChart.right() >= x, qPrintable(where));
        QVERIFY2(inChart.top() >= plot.bottom(), qPrintable(where));
        const QRectF box = label->sceneBoundingRect();
        QVERIFY2(box.left() >= shown.left() && box.right() <= shown.right() && box.bottom() <= shown.bottom(),
                 qPrintable(where));
        if (box.left() > shown.left() + 1 && box.right() < shown.right() - 1)
            QVERIFY2(std::abs(inChart.center().x() - x) <= 1, qPrintable(where));
    }
    // The strips above have the same grid without the labels.
    QCOMPARE(window_->strips[0]->timeTickTimes(), strip->timeTickTimes());
    QCOMPARE(window_->strips[0]->timeGrid.size(), std::size_t(labels.size()));
    QVERIFY(window_->strips[0]->timeLabels.empty());
}

void TestTrendWindow::noCutLabelsWithoutReadings_data()
{
    QTest::addColumn<bool>("readingsLongAgo");
    QTest::addColumn<int>("span");
    QTest::newRow("no readings, 1 minute") << false << int(TrendSpan::OneMinute);
    QTest::newRow("no readings, all") << false << int(TrendSpan::All);
    QTest::newRow("readings an hour ago, 1 minute") << true << int(TrendSpan::OneMinute);
}

void TestTrendWindow::noCutLabelsWithoutReadings()
{
    QFETCH(bool, readingsLongAgo);
    QFETCH(int, span);
    if (readingsLongAgo)
        for (int s = 0; s < 5; ++s)
            history_->append(now_ - 3'600'000 + s * 1000, {12, 1, 1, 1});
    show();
    window_->setSpan(TrendSpan(span));
    QCoreApplication::processEvents();
    window_->redraw();
    QCoreApplication::processEvents();
    for (const TrendStrip* strip : window_->strips) {
        for (const QGraphicsItem* item : strip->chart->scene()->items()) {
            const auto* text = dynamic_cast<const QGraphicsTextItem*>(item);
            if (!text || !text->isVisible())
                continue;
            const QString label = text->toPlainText();
            QVERIFY2(!label.contains(QStringLiteral("…")) && !label.contains(QStringLiteral("...")),
                     qPrintable(strip->unit() + QStringLiteral(": ") + label));
        }
    }
}

void TestTrendWindow::cursorLineInEveryStrip()
{
    for (int s = 0; s < 30; ++s)
        history_->append(now_ - 40'000 + s * 1000, {12, 1, 1, 1});
    show();
    window_->setSpan(TrendSpan::OneMinute);
    QTest::qWait(50);
    TrendStrip* hovered = window_->strips[1];
    const std::int64_t time = now_ - 20'000;
    const QPointF pos = hovered->chart->mapToPosition(QPointF(double(time), 1), hovered->curve);
    QTest::mouseMove(hovered->view->viewport(), hovered->view->mapFromScene(hovered->chart->mapToScene(pos)));
    QTRY_VERIFY(hovered->cursorLine->isVisible());
    for (TrendStrip* strip : window_->strips) {
        QVERIFY(strip->cursorLine->isVisible());
        const double x = strip->chart->mapToPosition(QPointF(double(time), 0), strip->curve).x();
        QVERIFY2(std::abs(strip->cursorLine->line().x1() - x) <= 1.0, qPrintable(strip->unit()));
        // Drawn across the plot, in a colour of its own.
        const QImage image = strip->view->grab().toImage();
        const QRectF plot = strip->chart->plotArea();
        const QPoint mid = strip->view->mapFromScene(
            strip->chart->mapToScene(QPointF(strip->cursorLine->line().x1(), plot.top() + plot.height() / 4)));
        // The pixel or one beside it: the line lies on a pixel's middle.
        bool drawn = false;
        for (int dx = -1; dx <= 1; ++dx)
            drawn = drawn || image.pixelColor(mid + QPoint(dx, 0)) == strip->cursorLine->pen().color();
        QVERIFY2(drawn, qPrintable(strip->unit()));
    }
    // Away from the plot, the line goes with the readings.
    QTest::mouseMove(hovered->view->viewport(), QPoint(2, 2));
    QTRY_VERIFY(!hovered->cursorLine->isVisible());
    for (const TrendStrip* strip : window_->strips)
        QVERIFY(!strip->cursorLine->isVisible());
}

// Nothing new: the clock alone moves the view at most once a second, and a
// slide that keeps the same round times keeps their labels.
void TestTrendWindow::clockAloneRedrawsOnceASecondKeepingLabels()
{
    history_->append(at(7, 59, 50), {12, 1, 1, 1});
    showMinuteAt0802();
    if (QTest::currentTestFailed())
        return;
    const TrendStrip* strip = window_->strips[3];
    const QStringList& labels = MinuteLabelsAt0802;
    const std::uint64_t redraws = window_->redraws();
    const std::uint64_t rebuilds = strip->tickRebuilds();
    const std::int64_t columnMs = window_->drawnRange().columnMs;
    QVERIFY(columnMs < 200);
    // A few columns on, under a second: nothing is drawn at the timer's ticks.
    now_ += 3 * columnMs;
    QTest::qWait(3 * TrendWindow::RedrawIntervalMs);
    QCOMPARE(window_->redraws(), redraws);
    // A second on: the view slides once, with the same ticks and labels.
    now_ = at(8, 0, 3, 100);
    QTRY_COMPARE_WITH_TIMEOUT(window_->redraws(), redraws + 1, 2000);
    QTest::qWait(2 * TrendWindow::RedrawIntervalMs);
    QCOMPARE(window_->redraws(), redraws + 1);
    QVERIFY(window_->drawnRange().endMs() > now_);
    QCOMPARE(timeLabels(strip), labels);
    QCOMPARE(strip->tickRebuilds(), rebuilds);
    // A new sample is drawn at the next tick, however soon.
    history_->append(now_, {13, 1, 1, 1});
    window_->historyChanged();
    // (a coarse timer may fire up to 5 % late)
    QVERIFY(window_->nextWakeMs() >= 0 && window_->nextWakeMs() <= TrendWindow::RedrawIntervalMs * 21 / 20);
    QTRY_COMPARE_WITH_TIMEOUT(window_->redraws(), redraws + 2, 2000);
    QCOMPARE(window_->strips[0]->latestLabel->text(), QStringLiteral("13.00V"));
    // A minute after 07:59:10 it leaves, and 08:00:10 comes; the times that
    // stay keep their labels (and what was painted for them).
    QHash<QString, const QGraphicsSimpleTextItem*> before;
    for (const QGraphicsSimpleTextItem* label : strip->timeLabels)
        before.insert(label->text(), label);
    now_ = at(8, 0, 12);
    QTRY_COMPARE_WITH_TIMEOUT(window_->redraws(), redraws + 3, 2000);
    QCOMPARE(timeLabels(strip),
             (QStringList{"07:59:20", "07:59:30", "07:59:40", "07:59:50", "08:00:00", "08:00:10"}));
    QCOMPARE(strip->tickRebuilds(), rebuilds + 1);
    for (const QGraphicsSimpleTextItem* label : strip->timeLabels)
        if (label->text() != QStringLiteral("08:00:10"))
            QCOMPARE(label, before.value(label->text()));
}

// When the window arms its timer after a drawing on "1分钟" at 08:00:02: a
// second on while readings are in view, not at all with none in view (the
// axis stands still) nor while paused. Never sooner, and a coarse timer may
// fire up to 5 % late.
void TestTrendWindow::wakesOnlyWhenTheViewCanChange_data()
{
    QTest::addColumn<bool>("readings");
    QTest::addColumn<bool>("paused");
    QTest::addColumn<int>("earliestMs");
    QTest::addColumn<int>("latestMs");
    QTest::newRow("readings in view") << true << false << 750 << 1000;
    QTest::newRow("nothing in view") << false << false << -1 << -1;
    QTest::newRow("readings long ago") << false << false << -1 << -1;
    QTest::newRow("paused") << true << true << -1 << -1;
}

void TestTrendWindow::wakesOnlyWhenTheViewCanChange()
{
    QFETCH(bool, readings);
    QFETCH(bool, paused);
    QFETCH(int, earliestMs);
    QFETCH(int, latestMs);
    now_ = at(8, 0, 2);
    if (readings)
        history_->append(at(7, 59, 50), {12, 1, 1, 1});
    else if (QByteArray(QTest::currentDataTag()) == "readings long ago")
        history_->append(at(7, 0, 0), {12, 1, 1, 1});
    show();
    window_->setSpan(TrendSpan::OneMinute);
    if (paused)
        window_->togglePause();
    const int wake = window_->nextWakeMs();
    QVERIFY2(wake >= earliestMs && wake <= latestMs * 21 / 20,
             qPrintable(QStringLiteral("%1 (columns of %2 ms)").arg(wake).arg(window_->drawnRange().columnMs)));
    // Waking early draws nothing new and arms the timer for the same time.
    const std::uint64_t redraws = window_->redraws();
    window_->redraw();
    QCOMPARE(window_->redraws(), redraws);
    if (!paused)
        QVERIFY2(std::abs(window_->nextWakeMs() - wake) <= latestMs / 20 + 50, qPrintable(QString::number(window_->nextWakeMs())));
}

// With nothing in view, the clock looked at every 50 ms for a whole span
// draws nothing, makes no time label anew and arms no timer: the axis keeps
// the round times it was drawn with.
void TestTrendWindow::emptyViewStandsStillAsTheClockGoes_data()
{
    addSpanRows();
}

void TestTrendWindow::emptyViewStandsStillAsTheClockGoes()
{
    QFETCH(int, span);
    QFETCH(int, spanSeconds);
    now_ = at(8, 0, 2);
    show();
    window_->setSpan(static_cast<TrendSpan>(span));
    const std::uint64_t redraws = window_->redraws();
    std::array<std::uint64_t, TrendChannelCount> rebuilds{};
    for (std::size_t c = 0; c < rebuilds.size(); ++c)
        rebuilds[c] = window_->strips[c]->tickRebuilds();
    const TrendRange drawn = window_->drawnRange();
    const QStringList labels = timeLabels(window_->strips[3]);
    const std::int64_t end = now_ + spanSeconds * 1000LL;
    for (; now_ <= end; now_ += 50) {
        window_->redraw();
        QVERIFY2(window_->redraws() == redraws && window_->nextWakeMs() == -1,
                 qPrintable(QDateTime::fromMSecsSinceEpoch(now_).toString(QStringLiteral("HH:mm:ss.zzz"))));
    }
    for (std::size_t c = 0; c < rebuilds.size(); ++c)
        QCOMPARE(window_->strips[c]->tickRebuilds(), rebuilds[c]);
    QVERIFY(window_->drawnRange() == drawn);
    QCOMPARE(timeLabels(window_->strips[3]), labels);
}

// With nothing in view the axis stands still however far the clock goes.
// Whatever the window must show then draws it once, at the clock's time; only
// something in view keeps it moving after that.
void TestTrendWindow::emptyViewWaitsForNews_data()
{
    QTest::addColumn<QStringList>("labels");
    QTest::addColumn<bool>("follows");
    // Three minutes after 08:00:02, on "1分钟" unless the row chose another span.
    const QStringList minute{"08:02:10", "08:02:20", "08:02:30", "08:02:40", "08:02:50", "08:03:00"};
    // The reading, and the missed answer's band reaching to the clock, are in view.
    QTest::newRow("a reading") << minute << true;
    QTest::newRow("a missed answer") << minute << true;
    QTest::newRow("another span") << QStringList{"07:54", "07:56", "07:58", "08:00", "08:02"} << false;
    QTest::newRow("another meter") << minute << false;
    QTest::newRow("other decimals") << minute << false;
    QTest::newRow("wider") << minute << false;
    QTest::newRow("taller") << minute << false;
    QTest::newRow("shown again") << minute << false;
    QTest::newRow("another language") << minute << false;
    QTest::newRow("a picture saved") << minute << false;
}

void TestTrendWindow::emptyViewWaitsForNews()
{
    QFETCH(QStringList, labels);
    QFETCH(bool, follows);
    const QByteArray row = QTest::currentDataTag();
    // In the history, an hour before the view.
    history_->append(at(7, 0, 0), {12, 1, 1, 1});
    showMinuteAt0802();
    if (QTest::currentTestFailed())
        return;
    const TrendStrip* strip = window_->strips[3];
    QCOMPARE(window_->nextWakeMs(), -1);
    const std::uint64_t redraws = window_->redraws();
    now_ = at(8, 3, 2);
    window_->redraw();
    QTest::qWait(2 * TrendWindow::RedrawIntervalMs);
    QCOMPARE(window_->redraws(), redraws);
    QCOMPARE(window_->nextWakeMs(), -1);
    QCOMPARE(timeLabels(strip), MinuteLabelsAt0802);

    MarkingTranslator marking;
    if (row == "a reading") {
        history_->append(now_ - 500, {13, 1, 1, 1});
        window_->historyChanged();
    } else if (row == "a missed answer") {
        history_->markGap();
        window_->historyChanged();
    } else if (row == "another span") {
        window_->setSpan(TrendSpan::TenMinutes);
    } else if (row == "another meter") {
        window_->historyReplaced();
    } else if (row == "other decimals") {
        decimals_[0] = 3;
        window_->redraw();
    } else if (row == "wider") {
        window_->resize(window_->width() + 80, window_->height());
    } else if (row == "taller") {
        window_->resize(window_->width(), window_->height() + 80);
    } else if (row == "shown again") {
        window_->hide();
        window_->show();
    } else if (row == "another language") {
        QVERIFY(QCoreApplication::installTranslator(&marking));
    } else if (row == "a picture saved") {
        QVERIFY(window_->saveImage(folder_.filePath(QStringLiteral("still.png"))));
    }
    QTRY_COMPARE_WITH_TIMEOUT(window_->redraws(), redraws + 1, 2000);
    QVERIFY(window_->drawnRange().startMs < now_ && window_->drawnRange().endMs() >= now_);
    QCOMPARE(timeLabels(strip), labels);
    QTest::qWait(2 * TrendWindow::RedrawIntervalMs);
    QCOMPARE(window_->redraws(), redraws + 1);
    // (a coarse timer may fire up to 5 % late)
    if (follows)
        QVERIFY2(window_->nextWakeMs() >= 0 && window_->nextWakeMs() <= int(TrendWindow::ClockShiftMs) * 21 / 20,
                 qPrintable(QString::number(window_->nextWakeMs())));
    else
        QCOMPARE(window_->nextWakeMs(), -1);
    QCoreApplication::removeTranslator(&marking);
}

// A reading in view keeps the view sliding about once a second; the drawing
// in which it has left at the left is the last, and the clock's wakes stop.
void TestTrendWindow::clockStopsWhenTheLastReadingLeaves_data()
{
    addSpanRows();
}

void TestTrendWindow::clockStopsWhenTheLastReadingLeaves()
{
    QFETCH(int, span);
    QFETCH(int, spanSeconds);
    const std::int64_t reading = at(8, 0, 0);
    history_->append(reading, {12, 1, 1, 1});
    now_ = at(8, 0, 2);
    show();
    window_->setSpan(TrendSpan(span));
    const TrendStrip* voltage = window_->strips[0];
    QCOMPARE(voltage->latestLabel->text(), QStringLiteral("12.00V"));
    const std::int64_t columnMs = window_->drawnRange().columnMs;
    const std::uint64_t redraws = window_->redraws();
    // The clock goes on as the window's timer asks to look.
    const std::int64_t bound = now_ + (spanSeconds + 30) * 1000LL;
    while (window_->nextWakeMs() >= 0 && now_ < bound) {
        QVERIFY2(window_->drawnRange().startMs <= reading, "a wake with nothing in view");
        now_ += window_->nextWakeMs();
        window_->redraw();
    }
    QCOMPARE(window_->nextWakeMs(), -1);
    QVERIFY(now_ < bound);
    // Not at every column (on "1分钟" about 85 ms), nor stuck.
    const std::uint64_t slides = window_->redraws() - redraws;
    QVERIFY2(slides >= std::uint64_t(spanSeconds / 2) && slides <= std::uint64_t(spanSeconds + 1),
             qPrintable(QString::number(slides)));
    // The last drawing shows the reading gone, within about a second of its leaving.
    QVERIFY(window_->drawnRange().startMs > reading);
    QVERIFY2(window_->drawnRange().startMs - reading <= TrendWindow::ClockShiftMs + TrendWindow::RedrawIntervalMs + columnMs,
             qPrintable(QString::number(window_->drawnRange().startMs - reading)));
    QCOMPARE(voltage->latestLabel->text(), QStringLiteral("--"));
    QCOMPARE(voltage->curve->count(), 0);
    // From then on the clock alone draws nothing.
    const std::uint64_t stopped = window_->redraws();
    for (int step = 0; step < 6; ++step) {
        now_ += 10'000;
        window_->redraw();
        QCOMPARE(window_->redraws(), stopped);
        QCOMPARE(window_->nextWakeMs(), -1);
    }
}

void TestTrendWindow::tabReachesEveryButtonAndNothingUnseen()
{
    show();
    QApplication::setActiveWindow(window_.get());
    window_->spanButtons[0]->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(window_->spanButtons[0]->hasFocus());
    QList<QWidget*> reached{window_->spanButtons[0]};
    for (int press = 0; press < 12; ++press) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* now = QApplication::focusWidget();
        QVERIFY(now);
        // Every stop shows that it has the focus: a button, never a chart.
        QVERIFY2(qobject_cast<QPushButton*>(now), qPrintable(now->objectName()));
        QVERIFY(now->isVisible());
        if (now == reached.front())
            break;
        reached << now;
    }
    QList<QWidget*> expected;
    for (QPushButton* b : window_->spanButtons)
        expected << b;
    expected << window_->pauseButton << window_->saveButton;
    QStringList names;
    for (QWidget* w : reached)
        names << w->objectName();
    QVERIFY2(reached == expected, qPrintable(names.join(QLatin1Char(' '))));
}

// Unlike the test of the view alone, this one needs a QApplication for its widgets, which this
// macro creates.
QTEST_MAIN(TestTrendWindow)
#include "tst_trendwindow.moc"
