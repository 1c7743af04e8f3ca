/*
 * Checks how TrendView turns a span, the current time, a history and a column count into the
 * TrendRange to draw. The expected ranges consist of whole columns: the width is the span divided
 * by the column count, rounded up, and the start is a multiple of that width. Time is passed in as
 * a plain number, so pausing and resuming are played through without waiting.
 */
#include "trend/trendhistory.h"
#include "trend/trendview.h"

#include <QtTest>

// Test data columns hold their values through Qt's meta-type system, which has to know the type
// for addColumn() and QFETCH.
Q_DECLARE_METATYPE(TrendSpan)

class TestTrendView : public QObject {
    Q_OBJECT

private slots:
    void followingSpans_data();
    void followingSpans();
    void allStartsAtTheOldest();
    void pauseHoldsTheView();
    void followsANewestSampleAheadOfTheClock();
};

void TestTrendView::followingSpans_data()
{
    QTest::addColumn<TrendSpan>("span");
    QTest::addColumn<qint64>("nowMs");
    QTest::addColumn<int>("columns");
    QTest::addColumn<qint64>("startMs");
    QTest::addColumn<qint64>("columnMs");

    // 60 ms columns; the column of 1,000,030 starts at 1,000,020.
    QTest::newRow("1 min, 1000 columns") << TrendSpan::OneMinute << qint64(1'000'030) << 1000 << qint64(940'080) << qint64(60);
    QTest::newRow("10 min, 1000 columns") << TrendSpan::TenMinutes << qint64(1'000'030) << 1000 << qint64(400'200) << qint64(600);
    // 3,600,000 / 700 = 5142.86, so 5143 ms columns; the last starts at 9,997,992.
    QTest::newRow("1 h, 700 columns") << TrendSpan::OneHour << qint64(10'000'000) << 700 << qint64(6'403'035) << qint64(5143);
    // 28,800,000 / 960 is exactly 30,000 ms. The column of 100,000,000 starts at 99,990,000, and
    // 959 columns before it is 71,220,000.
    QTest::newRow("8 h, 960 columns") << TrendSpan::EightHours << qint64(100'000'000) << 960 << qint64(71'220'000) << qint64(30'000);
    QTest::newRow("24 h, 1000 columns") << TrendSpan::Day << qint64(100'000'000) << 1000 << qint64(13'651'200) << qint64(86'400);
}

void TestTrendView::followingSpans()
{
    QFETCH(TrendSpan, span);
    QFETCH(qint64, nowMs);
    QFETCH(int, columns);
    QFETCH(qint64, startMs);
    QFETCH(qint64, columnMs);

    TrendHistory history;
    TrendView view;
    view.setSpan(span);
    const TrendRange range = view.range(nowMs, history, columns);
    QCOMPARE(range.columns, columns);
    QCOMPARE(range.columnMs, columnMs);
    QCOMPARE(range.startMs, startMs);
    // The newest moment is in the last column.
    QVERIFY(range.endMs() > nowMs);
    QVERIFY(range.endMs() - columnMs <= nowMs);
    // A little later the range has not moved within the same column.
    QCOMPARE(view.range(range.endMs() - 1, history, columns), range);
}

void TestTrendView::allStartsAtTheOldest()
{
    TrendHistory history;
    history.append(5'000, {});
    history.append(65'000, {});
    TrendView view;
    view.setSpan(TrendSpan::All);
    // 60 s over 600 spare columns: 100 ms columns from 5,000 to 65,100.
    const TrendRange range = view.range(65'000, history, 601);
    QCOMPARE(range.startMs, qint64(5'000));
    QCOMPARE(range.columnMs, qint64(100));
    QCOMPARE(range.endMs(), qint64(65'100));
    // Nothing kept yet: a minute up to now.
    TrendHistory none;
    const TrendRange empty = view.range(120'000, none, 61);
    QVERIFY(empty.startMs <= 60'000);
    QVERIFY(empty.endMs() > 120'000);
}

void TestTrendView::pauseHoldsTheView()
{
    TrendHistory history;
    TrendView view;
    view.setSpan(TrendSpan::OneMinute);
    const TrendRange before = view.range(1'000'030, history, 1000);
    view.pause(1'000'030);
    QVERIFY(view.paused());
    // The readings run on for 200 s, far past the held minute, so neither the later clock nor
    // newer samples may move the range.
    for (std::int64_t t = 1'000'000; t < 1'200'000; t += 1000)
        history.append(t, {1, 2, 3, 4});
    QCOMPARE(view.range(1'200'000, history, 1000), before);
    view.pause(1'300'000); // pressed again while held: still the first moment
    QCOMPARE(view.range(1'300'000, history, 1000), before);
    // Another span while held keeps its end.
    view.setSpan(TrendSpan::TenMinutes);
    // 600,000 / 1000 gives 600 ms columns. The held moment 1,000,030 lies in the column from
    // 999,600 to 1,000,200, so the range ends there and not near 1,300,000.
    const TrendRange ten = view.range(1'300'000, history, 1000);
    QCOMPARE(ten.columnMs, qint64(600));
    QVERIFY(ten.endMs() > 1'000'030 && ten.endMs() - 600 <= 1'000'030);
    view.resume();
    QVERIFY(!view.paused());
    const TrendRange after = view.range(1'300'000, history, 1000);
    QVERIFY(after.endMs() > 1'300'000 && after.endMs() - 600 <= 1'300'000);
}

void TestTrendView::followsANewestSampleAheadOfTheClock()
{
    TrendHistory history;
    // The sample is 1,000 s later than the time passed to range(). The range has to end after the
    // sample, or the newest reading would be out of view.
    history.append(2'000'000, {});
    TrendView view;
    view.setSpan(TrendSpan::OneMinute);
    const TrendRange range = view.range(1'000'000, history, 1000);
    QVERIFY(range.endMs() > 2'000'000);
}

// No application object is created, as these tests need neither widgets nor an event loop.
QTEST_APPLESS_MAIN(TestTrendView)
#include "tst_trendview.moc"
