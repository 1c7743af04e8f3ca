/*
 * Checks how a history is reduced to what a chart of fixed width can draw. A range is a start
 * time, a column width in ms and a number of columns; each column with samples gives one point at
 * its centre, or two when its values differ, lowest and highest in the order they occurred. Gaps
 * come out as bands running between column edges, and statistics are kept per channel. Most cases
 * are rows of sample runs written into the current channel, and the later tests add large
 * histories, clipped gaps and missing values.
 */
#include "trend/trendhistory.h"
#include "trend/trendreduction.h"

#include <QtTest>

#include <cmath>

// A run of samples with one value, every stepMs from fromMs to toMs inclusive;
// gapAfter marks a gap after its last sample.
struct Run {
    // Both ends are included, so equal times make a single sample. The step must be above zero or
    // filling would never end.
    std::int64_t fromMs = 0;
    std::int64_t toMs = 0;
    std::int64_t stepMs = 1;
    float value = 0;
    bool gapAfter = false;
};

using Runs = QList<Run>;
using Points = QList<TrendPoint>;
using Gaps = QList<TrendGap>;
// Lets lists of these types travel through addColumn and QFETCH.
Q_DECLARE_METATYPE(Run)
Q_DECLARE_METATYPE(TrendPoint)
Q_DECLARE_METATYPE(TrendGap)

namespace {

// The rows' values go into this channel and the points are read back from it; the other channels
// hold constants.
constexpr int Channel = int(TrendChannel::Current);

void fill(TrendHistory& history, const Runs& runs)
{
    for (const Run& run : runs) {
        for (std::int64_t t = run.fromMs; t <= run.toMs; t += run.stepMs) {
            TrendValues values{1, 2, 3, 4};
            values[Channel] = run.value;
            history.append(t, values);
        }
        if (run.gapAfter)
            history.markGap();
    }
}

// One point for each column from..to (inclusive) of 10 ms columns from 0.
Points flat(int fromColumn, int toColumn, double value)
{
    Points points;
    // The point sits at the column's centre: column 3 covers 30 to 39 ms and is drawn at 35. If
    // toColumn is below fromColumn the list is empty.
    for (int c = fromColumn; c <= toColumn; ++c)
        points.append({c * 10 + 5.0, value});
    return points;
}

} // namespace

namespace QTest {
// These specialisations let a failed QCOMPARE print the values. They must stand before the first
// comparison that uses them, and the copy from qstrdup is released by QtTest.
template <> char* toString(const TrendPoint& p)
{
    return qstrdup(QByteArray("(" + QByteArray::number(p.timeMs) + ", " + QByteArray::number(p.value) + ")"));
}
template <> char* toString(const TrendGap& g)
{
    return qstrdup(QByteArray("[" + QByteArray::number(g.fromMs) + ", " + QByteArray::number(g.toMs) + "]"));
}
} // namespace QTest

class TestTrendReduction : public QObject {
    Q_OBJECT

private slots:
    void columns_data();
    void columns();
    void spikeAmongAMillionSamples();
    void pointsPerColumnAtMostTwo();
    void gapsBeforeAndAfterTheRange();
    void manyGapsInOneColumn();
    void valuesTheReadingCouldNotShow();
};

// Range 0..100 ms in ten 10 ms columns unless the row says otherwise.
void TestTrendReduction::columns_data()
{
    QTest::addColumn<Runs>("runs");
    QTest::addColumn<Points>("points");
    QTest::addColumn<Gaps>("gaps");

    QTest::newRow("all equal") << Runs{{0, 99, 1, 7.5f}} << flat(0, 9, 7.5) << Gaps{};

    Points stepUp = flat(0, 2, 0);
    // Column 3 holds 0 up to 34 ms and 10 from 35 ms, so it gives both values at one time, a
    // vertical stroke. The lower comes first because it occurred first; in the step down below the
    // order is reversed.
    stepUp << TrendPoint{35, 0} << TrendPoint{35, 10};
    stepUp << flat(4, 9, 10);
    QTest::newRow("step up at 35 ms") << Runs{{0, 34, 1, 0}, {35, 99, 1, 10}} << stepUp << Gaps{};

    Points stepDown = flat(0, 2, 10);
    stepDown << TrendPoint{35, 10} << TrendPoint{35, 0};
    stepDown << flat(4, 9, 0);
    QTest::newRow("step down at 35 ms") << Runs{{0, 34, 1, 10}, {35, 99, 1, 0}} << stepDown << Gaps{};

    Points spike = flat(0, 5, 1);
    spike << TrendPoint{65, 1} << TrendPoint{65, 50} << flat(7, 9, 1);
    QTest::newRow("spike at 67 ms") << Runs{{0, 66, 1, 1}, {67, 67, 1, 50}, {68, 99, 1, 1}} << spike << Gaps{};

    Points dip = flat(0, 1, -0.5);
    // The dip at 20 ms is the first sample of column 2, so -2 comes before -0.5.
    dip << TrendPoint{25, -2.0} << TrendPoint{25, -0.5} << flat(3, 9, -0.5);
    QTest::newRow("negative currents, dip first in its column")
        << Runs{{0, 19, 1, -0.5f}, {20, 20, 1, -2.0f}, {21, 99, 1, -0.5f}} << dip << Gaps{};

    Points gap = flat(0, 2, 3);
    gap << flat(6, 9, 3);
    // The last sample before the gap, at 29, lies in column 2, which ends at 30; the next, at 60,
    // starts column 6. The band fills the empty columns between them.
    QTest::newRow("gap from 29 to 60 ms") << Runs{{0, 29, 1, 3, true}, {60, 99, 1, 3}} << gap << Gaps{{30, 60}};

    // The points equal those of the row above; only a marked gap makes a band, not a long pause.
    QTest::newRow("time hole without a gap is joined")
        << Runs{{0, 29, 1, 3}, {60, 99, 1, 3}} << gap << Gaps{};

    QTest::newRow("gap after the newest sample reaches the end")
        << Runs{{0, 44, 1, -1.25f, true}} << flat(0, 4, -1.25) << Gaps{{50, 100}};

    // Samples 42 and 43 share column 4, so a band from that column's end, 50, to its start, 40,
    // would have no width.
    QTest::newRow("gap inside one column is not drawn")
        << Runs{{0, 42, 1, 2, true}, {43, 99, 1, 2}} << flat(0, 9, 2) << Gaps{};

    Points sparse{{15, 4}, {45, 5}, {85, 6}};
    QTest::newRow("sparse samples, empty columns skipped")
        << Runs{{12, 12, 1, 4}, {47, 47, 1, 5}, {80, 80, 1, 6}} << sparse << Gaps{};
}

void TestTrendReduction::columns()
{
    QFETCH(Runs, runs);
    QFETCH(Points, points);
    QFETCH(Gaps, gaps);

    TrendHistory history;
    fill(history, runs);
    // Start 0, ten columns of 10 ms.
    const TrendReduction r = reduceTrend(history, TrendRange{0, 10, 10});
    QCOMPARE(Points(r.points[Channel].begin(), r.points[Channel].end()), points);
    QCOMPARE(Gaps(r.gaps.begin(), r.gaps.end()), gaps);
}

void TestTrendReduction::spikeAmongAMillionSamples()
{
    TrendHistory history;
    const std::int64_t spikeAt = 654'321;
    for (std::int64_t t = 0; t < 1'000'000; ++t) {
        const float v = t == spikeAt ? 99.5f : 12.0f;
        history.append(t, {v, -v, v, v});
    }
    // 1000 columns of 1000 ms each; the spike is in column 654.
    const TrendReduction r = reduceTrend(history, TrendRange{0, 1000, 1000});
    for (int c : {int(TrendChannel::Voltage), int(TrendChannel::Current)}) {
        const auto& points = r.points[static_cast<std::size_t>(c)];
        // 999 columns with one point each and two for the spike's column. Columns before it give
        // one point each, so index 654 is the first point of column 654.
        QCOMPARE(points.size(), size_t(1001));
        const float spike = c == int(TrendChannel::Current) ? -99.5f : 99.5f;
        const TrendPoint expected{654'500, spike};
        // Before the spike comes the column's ordinary value, after it the next column's.
        QCOMPARE(points[654], (TrendPoint{654'500, c == int(TrendChannel::Current) ? -12.0 : 12.0}));
        QCOMPARE(points[655], expected);
        QCOMPARE(points[656], (TrendPoint{655'500, c == int(TrendChannel::Current) ? -12.0 : 12.0}));
    }
    QCOMPARE(r.stats[0].max, 99.5);
    QCOMPARE(r.stats[0].min, 12.0);
    QCOMPARE(r.stats[1].min, -99.5);
    QCOMPARE(r.stats[0].count, 1'000'000u);
    // The mean weighs every sample, not the drawn points, so the spike barely moves it.
    QCOMPARE(r.stats[0].mean, (12.0 * 999'999 + 99.5) / 1'000'000);
}

void TestTrendReduction::pointsPerColumnAtMostTwo()
{
    // A sawtooth with many samples per column.
    TrendHistory history;
    for (std::int64_t t = 0; t < 200'000; ++t)
        history.append(t, {float(t % 7), float(-(t % 5)), 0, float(t % 3)});
    // 605 columns of 331 ms reach 200,255 ms and so cover all the samples. Times may repeat, since
    // both points of a column share its centre.
    const TrendReduction r = reduceTrend(history, TrendRange{0, 331, 605});
    for (const auto& points : r.points) {
        QVERIFY(points.size() <= 2 * 605);
        for (std::size_t i = 1; i < points.size(); ++i)
            QVERIFY(points[i - 1].timeMs <= points[i].timeMs);
    }
    // The first column starts at 0 and climbs to 6, so its low point precedes its high one.
    QCOMPARE(r.points[0].front().value, 0.0);
    QCOMPARE(r.points[0][1].value, 6.0);
    QCOMPARE(r.stats[1].min, -4.0);
    QCOMPARE(r.stats[1].max, 0.0);
    QCOMPARE(r.stats[2].min, r.stats[2].max);
}

// Bands are cut at the ends of the range when the samples around the gap lie outside it. An end
// inside the range follows the sample's column: the sample at 10 fills the column up to 20, so its
// band starts at 20.
void TestTrendReduction::gapsBeforeAndAfterTheRange()
{
    TrendHistory history;
    history.append(10, {1, 1, 1, 1});
    history.markGap();
    history.append(500, {2, 2, 2, 2});
    // Range 100..200: no sample in view, the gap covers it all.
    QCOMPARE(reduceTrend(history, TrendRange{100, 10, 10}).gaps, (std::vector<TrendGap>{{100, 200}}));
    // Range 0..100: the sample at 10 then the band to the end.
    QCOMPARE(reduceTrend(history, TrendRange{0, 10, 10}).gaps, (std::vector<TrendGap>{{20, 100}}));
    // Range 400..600: the band from the start to the column of 500.
    QCOMPARE(reduceTrend(history, TrendRange{400, 10, 20}).gaps, (std::vector<TrendGap>{{400, 500}}));
}

void TestTrendReduction::manyGapsInOneColumn()
{
    // A flapping link: a gap after every sample, ten samples per column.
    TrendHistory history;
    for (std::int64_t t = 0; t < 100; ++t) {
        history.append(t * 10, {1, 1, 1, 1});
        history.markGap();
    }
    // Neighbouring columns touch, so the gap between samples 90 and 100 would start and end at 100
    // and is dropped as well. The gap after the last sample, 990, would start at 1000, where this
    // range ends.
    const TrendReduction r = reduceTrend(history, TrendRange{0, 100, 10});
    // Every visible gap lies inside a column except the trailing one.
    QCOMPARE(r.gaps, (std::vector<TrendGap>{}));
    QCOMPARE(r.points[0].size(), size_t(10));

    // Two more columns leave room for the trailing band.
    const TrendReduction wide = reduceTrend(history, TrendRange{0, 100, 12});
    QCOMPARE(wide.gaps, (std::vector<TrendGap>{{1000, 1200}}));
}

void TestTrendReduction::valuesTheReadingCouldNotShow()
{
    TrendHistory history;
    const float none = std::nanf("");
    history.append(0, {1, none, 1, 1});
    history.append(15, {2, 3, 1, 1});
    history.append(25, {3, none, 1, 1});
    const TrendReduction r = reduceTrend(history, TrendRange{0, 10, 3});
    // Current has a number only at 15 ms, so columns 0 and 2 give it no point. Its latest value is
    // that 3, although a newer sample exists, while voltage still uses all three samples: (1 + 2 +
    // 3) / 3 = 2.
    QCOMPARE(r.points[1], (std::vector<TrendPoint>{{15, 3}}));
    QCOMPARE(r.stats[1].count, 1u);
    QCOMPARE(r.stats[1].latest, 3.0);
    QCOMPARE(r.stats[0].latest, 3.0);
    QCOMPARE(r.stats[0].mean, 2.0);
}

QTEST_APPLESS_MAIN(TestTrendReduction)
#include "tst_trendreduction.moc"
