// The histories of several meters: each its own samples and gaps, one shared bound.

#include "trend/trendbook.h"

#include <QtTest>

// Fills a TrendBook with samples of several meters and checks that they stay apart, that changing
// the shown meter loses nothing, and that all histories together keep to one bound however many
// meters there are.
class TestTrendBook final : public QObject {
    Q_OBJECT

private slots:
    void eachMeterKeepsItsOwnSamplesAndGaps();
    void showingExchangesTheShownHistory();
    void aNewMeterCutsTheOthersToTheirShare_data();
    void aNewMeterCutsTheOthersToTheirShare();
    void sharedBoundStaysBelow64MB_data();
    void sharedBoundStaysBelow64MB();
    void fullHistoriesOfSeveralMetersStayWithinTheBound();
};

void TestTrendBook::eachMeterKeepsItsOwnSamplesAndGaps()
{
    TrendBook book;
    // Polled in turn: 1, 2, 1, 2, 1, the second meter silent once.
    book.append(1, 1000, {12.5f, 1, 0, 0});
    book.append(2, 1100, {24.8f, 2, 0, 0});
    book.append(1, 2000, {12.6f, 1, 0, 0});
    // Comes after meter 2's first sample, so the gap lies before its index 1. Meter 1 must not get
    // one.
    book.markGap(2);
    book.markGap(9); // a meter without a history
    book.append(2, 3100, {24.9f, 2, 0, 0});
    book.append(1, 3000, {12.7f, 1, 0, 0});

    QCOMPARE(book.shownMeter(), 1); // the first to give a table
    QCOMPARE(book.meters(), (std::vector<int>{1, 2}));
    QVERIFY(!book.history(9));
    const TrendHistory& one = *book.history(1);
    const TrendHistory& two = *book.history(2);
    QCOMPARE(&one, &book.shown());
    QCOMPARE(one.size(), std::size_t(3));
    QCOMPARE(one.at(2).timeMs, 3000); // not held back by meter 2's later time
    QCOMPARE(one.at(0).values[0], 12.5f);
    QCOMPARE(one.gapCount(), std::size_t(0));
    QCOMPARE(two.size(), std::size_t(2));
    QCOMPARE(two.at(1).values[0], 24.9f);
    QVERIFY(two.gapBefore(1));

    // The line went: both break after their newest.
    book.markGapAll();
    // Index 3 is one past the newest sample: the gap is already noted there, before any sample
    // follows it.
    QVERIFY(book.history(1)->gapBefore(3));
    QVERIFY(book.history(2)->gapBefore(2));
}

void TestTrendBook::showingExchangesTheShownHistory()
{
    TrendBook book;
    book.append(1, 1000, {1, 0, 0, 0});
    book.append(1, 2000, {1, 0, 0, 0});
    book.append(2, 1500, {2, 0, 0, 0});
    // Taken once and used to the end of the test. show changes what this object holds, not which
    // object is shown.
    TrendHistory& shown = book.shown();

    book.show(2);
    QCOMPARE(&book.shown(), &shown); // the window's reference stays good
    QCOMPARE(book.shownMeter(), 2);
    QCOMPARE(shown.size(), std::size_t(1));
    QCOMPARE(shown.at(shown.begin()).values[0], 2.0f);
    QCOMPARE(book.history(1)->size(), std::size_t(2));

    // A meter that has not answered yet: nothing shown, nothing listed.
    book.show(5);
    QVERIFY(shown.empty());
    QVERIFY(!book.history(5));
    QCOMPARE(book.meters(), (std::vector<int>{1, 2}));
    // The first sample is what puts a meter on the list, and since 5 is already shown it goes
    // straight into the shown history.
    book.append(5, 4000, {5, 0, 0, 0});
    QCOMPARE(book.meters(), (std::vector<int>{1, 2, 5}));
    QCOMPARE(shown.size(), std::size_t(1));

    book.show(1);
    QCOMPARE(shown.size(), std::size_t(2));
    QCOMPARE(shown.at(shown.begin()).timeMs, 1000);
    QCOMPARE(book.history(5)->at(0).values[0], 5.0f);
    QCOMPARE(book.history(2)->at(0).values[0], 2.0f);
}

void TestTrendBook::aNewMeterCutsTheOthersToTheirShare_data()
{
    QTest::addColumn<int>("meters");
    QTest::addColumn<int>("share");

    // The bound of these cases is 4 chunks of 16384 = 65536 samples.
    QTest::newRow("two meters: two chunks each") << 2 << 32768;
    // 65536 / 3 is 21845, cut down to whole chunks of 16384.
    QTest::newRow("three meters: one whole chunk each") << 3 << 16384;
    // 65536 / 5 is 13107, less than a chunk, so it is cut to blocks: 12 x 1024 = 12288.
    QTest::newRow("five meters: 13107 in blocks of 1024") << 5 << 12288;
    // 65536 / 70 is 936, less than a block, and the share does not go below one block.
    QTest::newRow("seventy meters: one block each") << 70 << 1024;
}

void TestTrendBook::aNewMeterCutsTheOthersToTheirShare()
{
    QFETCH(int, meters);
    QFETCH(int, share);
    constexpr int Bound = 4 * 16384;
    TrendBook book(Bound);
    // Meter 1 alone fills the whole bound and wraps; a gap 100 samples before its newest.
    const int samples = Bound + 500;
    // 66036 samples go into 65536 places, so the oldest 500 are overwritten and the cut below has
    // to work on a history that has wrapped.
    for (int t = 0; t < samples; ++t) {
        if (t == samples - 100)
            book.markGap(1);
        book.append(1, t, {float(t), 0, 0, 0});
    }
    QCOMPARE(book.history(1)->size(), std::size_t(Bound));

    // Each new meter makes the share smaller, so meter 1 may be cut several times on the way to
    // its final size.
    for (int id = 2; id <= meters; ++id)
        book.append(id, samples + id, {float(-id), 0, 0, 0});

    const TrendHistory& one = *book.history(1);
    QCOMPARE(one.capacity(), std::size_t(share));
    QCOMPARE(one.size(), std::size_t(share));
    // The newest samples survive the cut. With two meters the oldest one left has time 66036 -
    // 32768 = 33268.
    QCOMPARE(one.at(one.begin()).timeMs, samples - share);
    QCOMPARE(one.at(one.end() - 1).values[0], float(samples - 1));
    QCOMPARE(one.gapCount(), std::size_t(1));
    // The gap has to stay with its sample. Even the smallest share, 1024, still reaches back past
    // it.
    QVERIFY(one.gapBefore(one.end() - 100));
    const TrendSummary all = one.summarize(one.begin(), one.end());
    // The values rise with time, so the minimum is the oldest sample kept; a summary still
    // counting dropped samples would give less.
    QCOMPARE(all.channels[0].min, float(samples - share));
    QCOMPARE(all.channels[0].count, std::uint32_t(share));
    for (int id = 2; id <= meters; ++id) {
        QCOMPARE(book.history(id)->capacity(), std::size_t(share));
        QCOMPARE(book.history(id)->at(0).values[0], float(-id));
    }
}

void TestTrendBook::sharedBoundStaysBelow64MB_data()
{
    QTest::addColumn<int>("meters");
    QTest::newRow("one meter, as it always was") << 1;
    QTest::newRow("two") << 2;
    QTest::newRow("three: the bound does not divide") << 3;
    QTest::newRow("seven") << 7;
    QTest::newRow("thirty-two, a full RS-485 segment") << 32;
    QTest::newRow("one hundred: one chunk each") << 100;
    // 1,638,400 / 101 is 16221, just under a chunk of 16384.
    QTest::newRow("one hundred and one: below a chunk") << 101;
    QTest::newRow("every address, 247") << 247;
}

void TestTrendBook::sharedBoundStaysBelow64MB()
{
    QFETCH(int, meters);
    const std::size_t share = TrendBook::shareOf(TrendHistory::DefaultCapacity, std::size_t(meters));
    QVERIFY(share * std::size_t(meters) <= 1'638'400);
    if (meters == 1)
        QCOMPARE(share, std::size_t(1'638'400));
    // The most memory one history of this share can take, times the number of meters.
    const std::size_t most = std::size_t(meters) * TrendHistory::maxMemoryBytes(share);
    QVERIFY2(most < 64'000'000, QByteArray::number(qulonglong(most)));
}

void TestTrendBook::fullHistoriesOfSeveralMetersStayWithinTheBound()
{
    // Four meters polled in turn for twice the bound, a gap behind every sample.
    TrendBook book;
    // Half the capacity in rounds, with four meters each round, makes 3,276,800 samples, twice the
    // bound.
    const int rounds = int(TrendHistory::DefaultCapacity / 2);
    for (int r = 0; r < rounds; ++r)
        for (int id = 1; id <= 4; ++id) {
            book.append(id, r, {float(id), 0, 0, 0});
            // A gap after every sample is the most gaps there can be, so the memory check below
            // meets the worst case.
            book.markGap(id);
        }
    std::size_t kept = 0;
    for (const int id : book.meters())
        kept += book.history(id)->size();
    // The four shares of 409,600 samples are 25 whole chunks each, so nothing is lost to rounding
    // and the bound is filled exactly.
    QCOMPARE(kept, std::size_t(1'638'400));
    QVERIFY2(book.memoryBytes() <= TrendHistory::maxMemoryBytes(TrendHistory::DefaultCapacity),
             QByteArray::number(qulonglong(book.memoryBytes())));
    QCOMPARE(book.history(3)->at(book.history(3)->end() - 1).timeMs, rounds - 1);
}

QTEST_APPLESS_MAIN(TestTrendBook)
#include "tst_trendbook.moc"
