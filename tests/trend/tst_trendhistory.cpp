/*
 * Fills a bounded store of timed samples through append and markGap, then reads it back by sample
 * number, by time, by gap and as min/max summaries. Sample numbers start at 0 and keep counting up
 * when old samples drop out, so valid ones run from begin() to just before end(). Summaries are
 * compared with a slow loop over the same samples; the last two tests look at memory instead of
 * data. Each test builds its own history, so they do not depend on their order.
 */
#include "trend/trendhistory.h"

#include <QRandomGenerator>
#include <QtTest>

#include <cmath>
#include <limits>

namespace {

// The plain scan that the pyramid must agree with.
TrendChannelSummary scan(const TrendHistory& history, std::uint64_t from, std::uint64_t to, int channel)
{
    // Strict comparisons keep the first of equal extremes, and the count test lets the first
    // number seen set both. NaN samples are left out of count and sum. For 1, 3, 1 the minimum is
    // at the first place and the maximum at the second, so minFirst is true; for 3, 1, 3 it is
    // false.
    TrendChannelSummary s;
    std::uint64_t minAt = 0;
    std::uint64_t maxAt = 0;
    for (std::uint64_t n = from; n < to; ++n) {
        const float v = history.at(n).values[static_cast<std::size_t>(channel)];
        if (std::isnan(v))
            continue;
        if (s.count == 0 || v < s.min) {
            s.min = v;
            minAt = n;
        }
        if (s.count == 0 || v > s.max) {
            s.max = v;
            maxAt = n;
        }
        s.sum += v;
        ++s.count;
    }
    // With one value, or none at all, both positions are equal and minFirst is true.
    s.minFirst = minAt <= maxAt;
    return s;
}

} // namespace

class TestTrendHistory : public QObject {
    Q_OBJECT

private slots:
    void oldestGoFirstAtTheBound();
    void timeNeverRunsBackwards();
    void lowerBoundFindsTheFirstAtOrAfter();
    void summaryAgreesWithAPlainScan();
    void gapsCollapseAndLeaveWithTheirSamples();
    void boundStaysBelow64MB();
    void memoryFollowsTheRunLength();
};

void TestTrendHistory::oldestGoFirstAtTheBound()
{
    // A capacity of one chunk makes the ring wrap after few appends.
    TrendHistory history(TrendHistory::ChunkSamples);
    QCOMPARE(history.capacity(), TrendHistory::ChunkSamples);
    const auto cap = std::int64_t(history.capacity());
    for (std::int64_t t = 0; t < cap + 10; ++t)
        history.append(t * 1000, {float(t), 0, 0, 0});
    QCOMPARE(history.size(), history.capacity());
    // Ten samples too many push out numbers 0 to 9. The rest keep their numbers, so the oldest is
    // number 10, with time 10 * 1000.
    QCOMPARE(history.begin(), std::uint64_t(10));
    QCOMPARE(history.at(history.begin()).timeMs, 10 * 1000);
    QCOMPARE(history.at(history.end() - 1).values[0], float(cap + 9));
    // A summary over the whole ring after it wrapped.
    const TrendSummary all = history.summarize(history.begin(), history.end());
    QCOMPARE(all.channels[0].min, 10.0f);
    QCOMPARE(all.channels[0].max, float(cap + 9));
    QCOMPARE(all.channels[0].count, std::uint32_t(cap));
}

void TestTrendHistory::timeNeverRunsBackwards()
{
    TrendHistory history;
    history.append(5000, {});
    history.append(4000, {}); // the wall clock was set back
    history.append(6000, {});
    // A time earlier than the previous sample's is raised to it: 4000 is stored as 5000. Times may
    // repeat but never fall, which keeps them in order for lowerBound.
    QCOMPARE(history.at(1).timeMs, 5000);
    QCOMPARE(history.at(2).timeMs, 6000);
}

void TestTrendHistory::lowerBoundFindsTheFirstAtOrAfter()
{
    TrendHistory history;
    for (std::int64_t t : {100, 200, 200, 300})
        history.append(t, {});
    QCOMPARE(history.lowerBound(0), std::uint64_t(0));
    QCOMPARE(history.lowerBound(100), std::uint64_t(0));
    QCOMPARE(history.lowerBound(150), std::uint64_t(1));
    // Of the two samples at 200 the first, number 1, is found. 201 skips both, and a time after
    // the newest sample gives end(), here 4.
    QCOMPARE(history.lowerBound(200), std::uint64_t(1));
    QCOMPARE(history.lowerBound(201), std::uint64_t(3));
    QCOMPARE(history.lowerBound(301), std::uint64_t(4));
}

void TestTrendHistory::summaryAgreesWithAPlainScan()
{
    // Small values repeat, so ties between first and later extremes are common;
    // the ring wraps twice, so blocks straddle the oldest kept sample.
    TrendHistory history(TrendHistory::ChunkSamples);
    // The fixed seed repeats the same data on every run. Quarters from -5 to 5 are exact in a
    // float, and about one sample in fifty has no number in the second channel.
    QRandomGenerator random(12);
    const float none = std::numeric_limits<float>::quiet_NaN();
    for (std::int64_t t = 0; t < std::int64_t(2 * history.capacity() + 777); ++t) {
        const float v = float(random.bounded(-20, 21)) / 4;
        history.append(t, {v, random.bounded(50) == 0 ? none : v * 3, float(t % 97), -v});
    }
    for (int round = 0; round < 300; ++round) {
        const std::uint64_t a = history.begin() + random.bounded(quint32(history.size()));
        const std::uint64_t b = history.begin() + random.bounded(quint32(history.size()));
        const std::uint64_t from = std::min(a, b);
        // One past the larger number, so the range holds at least one sample and never passes
        // end().
        const std::uint64_t to = std::max(a, b) + 1;
        const TrendSummary s = history.summarize(from, to);
        for (int c = 0; c < TrendChannelCount; ++c) {
            const TrendChannelSummary expected = scan(history, from, to, c);
            const TrendChannelSummary& got = s.channels[static_cast<std::size_t>(c)];
            QCOMPARE(got.count, expected.count);
            QCOMPARE(got.min, expected.min);
            QCOMPARE(got.max, expected.max);
            QCOMPARE(got.minFirst, expected.minFirst);
            // The sums may be built up in a different order, so they need only agree within a
            // small relative error.
            QVERIFY(std::abs(got.sum - expected.sum) < 1e-6 * (1 + std::abs(expected.sum)));
        }
    }
}

void TestTrendHistory::gapsCollapseAndLeaveWithTheirSamples()
{
    TrendHistory history(TrendHistory::ChunkSamples);
    history.markGap(); // nothing to separate yet
    QCOMPARE(history.gapCount(), size_t(0));
    history.append(0, {});
    history.markGap();
    history.markGap(); // no answer, then disconnected: still one gap
    QCOMPARE(history.gapCount(), size_t(1));
    QVERIFY(history.gapBefore(1));
    history.append(10, {});
    history.append(20, {});
    history.markGap();
    QCOMPARE(history.firstGapFrom(0), std::uint64_t(1));
    QCOMPARE(history.firstGapFrom(2), std::uint64_t(3));
    // 0 means no gap was found. It cannot be mistaken for a real one, because markGap on an empty
    // history leaves no gap before sample 0.
    QCOMPARE(history.firstGapFrom(4), std::uint64_t(0));
    // The first gap goes when sample 1 becomes the oldest.
    for (std::int64_t t = 0; t < std::int64_t(history.capacity()) - 2; ++t)
        history.append(100 + t, {});
    // Three samples plus capacity - 2 more is one above the capacity, so only sample 0 has left.
    // The gap before 1 now has nothing older to separate, while the one before 3 stays.
    QCOMPARE(history.begin(), std::uint64_t(1));
    QCOMPARE(history.gapCount(), size_t(1));
    QVERIFY(!history.gapBefore(1));
    QVERIFY(history.gapBefore(3));
}

void TestTrendHistory::boundStaysBelow64MB()
{
    QVERIFY(TrendHistory::DefaultCapacity >= 1'000'000);
    QVERIFY2(TrendHistory::maxMemoryBytes(TrendHistory::DefaultCapacity) < 64'000'000,
             QByteArray::number(qulonglong(TrendHistory::maxMemoryBytes(TrendHistory::DefaultCapacity))));
    // A day a second for more than two weeks.
    QVERIFY(TrendHistory::DefaultCapacity >= 14 * 24 * 3600);
}

void TestTrendHistory::memoryFollowsTheRunLength()
{
    TrendHistory history;
    const std::size_t empty = history.memoryBytes();
    // The default capacity is not allocated up front; memory grows as samples arrive.
    QVERIFY(empty < 64 * 1024);
    for (std::int64_t t = 0; t < 100'000; ++t)
        history.append(t, {});
    // About 24 bytes a sample plus the pyramid, whole chunks at a time.
    QVERIFY(history.memoryBytes() > 100'000 * sizeof(TrendSample));
    // Allows 32 bytes a sample, 3,200,000 in all, plus two chunks for those only partly filled.
    QVERIFY(history.memoryBytes() < 100'000 * 32 + 2 * TrendHistory::ChunkSamples * sizeof(TrendSample));
}

QTEST_APPLESS_MAIN(TestTrendHistory)
#include "tst_trendhistory.moc"
