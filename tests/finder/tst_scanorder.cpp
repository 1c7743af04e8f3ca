/*
 * Checks the order in which a scan tries device addresses and baud rates, and how long it waits
 * for an answer. The tables fix that the current address and 9600 come first, that addresses stay
 * within 1 to 247 and that no address repeats. The last test multiplies the timeouts out over a
 * full scan, so its sum has to change together with the values in answerTimeout_data.
 */
#include "finder/scanorder.h"

#include <QtTest>

#include <vector>

Q_DECLARE_METATYPE(std::vector<int>)

class TestScanOrder : public QObject {
    Q_OBJECT
private slots:
    void deviceIds_data();
    void deviceIds();
    void bauds_data();
    void bauds();
    void answerTimeout_data();
    void answerTimeout();
    void fullPortFloor();
};

void TestScanOrder::deviceIds_data()
{
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<std::vector<int>>("head"); // the first IDs tried
    QTest::addColumn<int>("count");

    QTest::newRow("current 1, 1..247") << 1 << 1 << 247 << std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12} << 247;
    // 17 moves to the front and is skipped in its own place, so 18 follows 16.
    QTest::newRow("current 17, 1..247") << 17 << 1 << 247 << std::vector<int>{17, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 18} << 247;
    QTest::newRow("current 7, 5..20") << 7 << 5 << 20 << std::vector<int>{7, 5, 6, 8, 9, 10, 11, 12} << 16;
    // 60 lies outside the range and is not tried at all, which leaves 20 - 5 + 1 = 16 addresses.
    QTest::newRow("current 60, 5..20") << 60 << 5 << 20 << std::vector<int>{5, 6, 7, 8, 9, 10, 11} << 16;
    QTest::newRow("current 200, 190..247") << 200 << 190 << 247 << std::vector<int>{200, 190, 191} << 58;
    QTest::newRow("current 3, 20..10") << 3 << 20 << 10 << std::vector<int>{} << 0;
    // Limits beyond the valid addresses are cut back to 1 and 247.
    QTest::newRow("current 1, 0..300") << 1 << 0 << 300 << std::vector<int>{1, 2} << 247;
    QTest::newRow("current 17, 17..17") << 17 << 17 << 17 << std::vector<int>{17} << 1;
}

void TestScanOrder::deviceIds()
{
    QFETCH(int, current);
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(std::vector<int>, head);
    QFETCH(int, count);

    const std::vector<int> order = ScanOrder::deviceIds(current, from, to);
    QCOMPARE(int(order.size()), count);
    // Has to come before the next comparison, where a shorter order would send the iterator past
    // its end.
    QVERIFY(order.size() >= head.size());
    QCOMPARE(std::vector<int>(order.begin(), order.begin() + std::ptrdiff_t(head.size())), head);
    // Each ID of the range once.
    std::vector<int> sorted = order;
    // Once sorted, the addresses must rise by one from the lower limit, taken as 1 when from is 0.
    // Together with the size checked above, this rules out gaps and repeats.
    std::sort(sorted.begin(), sorted.end());
    for (std::size_t i = 0; i < sorted.size(); ++i)
        QCOMPARE(sorted[i], std::max(from, 1) + int(i));
}

void TestScanOrder::bauds_data()
{
    QTest::addColumn<std::vector<int>>("ticked");
    QTest::addColumn<std::vector<int>>("order");
    QTest::newRow("the whole list") << std::vector<int>{2400, 4800, 9600, 14400, 19200, 38400, 115200}
                                    << std::vector<int>{9600, 2400, 4800, 14400, 19200, 38400, 115200};
    // Without 9600 the ticked order is kept as given, even when it is not ascending.
    QTest::newRow("without 9600") << std::vector<int>{38400, 2400} << std::vector<int>{38400, 2400};
    QTest::newRow("9600 twice") << std::vector<int>{19200, 9600, 9600} << std::vector<int>{9600, 19200};
    QTest::newRow("none") << std::vector<int>{} << std::vector<int>{};
}

void TestScanOrder::bauds()
{
    QFETCH(std::vector<int>, ticked);
    QFETCH(std::vector<int>, order);
    QCOMPARE(ScanOrder::bauds(ticked), order);
}

void TestScanOrder::answerTimeout_data()
{
    // At 2400 the 970 bits take 404.17 ms, counted as 405, which gives 455; rounding to the
    // nearest would give 454.
    QTest::addColumn<int>("baud");
    QTest::addColumn<int>("ms");
    // (8 + 89) bytes × 10 bits at the rate, rounded up, plus 50 ms.
    QTest::newRow("2400") << 2400 << 455;   // 404.17 + 50
    QTest::newRow("4800") << 4800 << 253;   // 202.08 + 50
    QTest::newRow("9600") << 9600 << 152;   // 101.04 + 50
    QTest::newRow("14400") << 14400 << 118; //  67.36 + 50
    QTest::newRow("19200") << 19200 << 101; //  50.52 + 50
    QTest::newRow("38400") << 38400 << 76;  //  25.26 + 50
    QTest::newRow("115200") << 115200 << 59; //  8.42 + 50
}

void TestScanOrder::answerTimeout()
{
    QFETCH(int, baud);
    QFETCH(int, ms);
    QCOMPARE(ScanOrder::answerTimeoutMs(baud), ms);
}

// One timeout for each address at each rate: the seven add up to 1214 ms, so 247 addresses take
// 299858 ms, just under five minutes.
void TestScanOrder::fullPortFloor()
{
    // 247 IDs × the seven rates: 247 × (455 + 253 + 152 + 118 + 101 + 76 + 59).
    QCOMPARE(ScanOrder::portFloorMs(247, {9600, 2400, 4800, 14400, 19200, 38400, 115200}), 247LL * 1214);
}

QTEST_APPLESS_MAIN(TestScanOrder)
#include "tst_scanorder.moc"
