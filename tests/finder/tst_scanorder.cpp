/*
 * Pins down the order in which a scan tries device IDs and baud rates, and how long it waits for
 * each. deviceIds() and bauds() put the likeliest value first, and tries() combines their results
 * into one list of rate and ID pairs. The tables give only the first entries of long lists; the
 * test functions then check that the rest is complete and free of repeats. The timeout rows are
 * also the terms of the sum expected for a whole port.
 */
#include "finder/scanorder.h"

#include <QtTest>

#include <vector>

// Makes the vector type known to Qt's meta types, so that it can be a column of the data tables.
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
    void tries_data();
    void tries();
};

namespace {

// "9600/3": 9600 baud, device ID 3.
QStringList written(const std::vector<ScanOrder::Try>& tries, std::size_t count)
{
    QStringList out;
    // Stops at the shorter of the list and count, so an order with too few tries shows up as a
    // failed comparison and not as a read past the end.
    for (std::size_t k = 0; k < tries.size() && k < count; ++k)
        out << QStringLiteral("%1/%2").arg(tries[k].baud).arg(tries[k].deviceId);
    return out;
}

} // namespace

void TestScanOrder::deviceIds_data()
{
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<std::vector<int>>("head"); // the first IDs tried
    QTest::addColumn<int>("count");

    QTest::newRow("current 1, 1..247") << 1 << 1 << 247 << std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12} << 247;
    // The current ID leads and is left out at its own place: 16 is followed by 18.
    QTest::newRow("current 17, 1..247") << 17 << 1 << 247 << std::vector<int>{17, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 18} << 247;
    QTest::newRow("current 7, 5..20") << 7 << 5 << 20 << std::vector<int>{7, 5, 6, 8, 9, 10, 11, 12} << 16;
    // A current ID outside the range isn't added, so the count stays 20 - 5 + 1 = 16.
    QTest::newRow("current 60, 5..20") << 60 << 5 << 20 << std::vector<int>{5, 6, 7, 8, 9, 10, 11} << 16;
    QTest::newRow("current 200, 190..247") << 200 << 190 << 247 << std::vector<int>{200, 190, 191} << 58;
    // A range whose start is above its end is empty; the ends are not swapped.
    QTest::newRow("current 3, 20..10") << 3 << 20 << 10 << std::vector<int>{} << 0;
    // The range is cut to 1..247, the device addresses of Modbus, so 0 and 248 to 300 are not
    // tried.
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
    // Has to come before the next comparison, which would otherwise read past the end of an order
    // that is too short.
    QVERIFY(order.size() >= head.size());
    QCOMPARE(std::vector<int>(order.begin(), order.begin() + std::ptrdiff_t(head.size())), head);
    // Each ID of the range once.
    std::vector<int> sorted = order;
    // Sorted, the IDs must count up by one from the start of the range. A repeat or a gap would
    // break the row at that point.
    std::sort(sorted.begin(), sorted.end());
    for (std::size_t i = 0; i < sorted.size(); ++i)
        QCOMPARE(sorted[i], std::max(from, 1) + int(i));
}

// 9600 moves to the front and appears once even if given twice. The other rates keep the order
// they came in, so 38400 stays ahead of 2400 and nothing is sorted.
void TestScanOrder::bauds_data()
{
    QTest::addColumn<std::vector<int>>("ticked");
    QTest::addColumn<std::vector<int>>("order");
    QTest::newRow("the whole list") << std::vector<int>{2400, 4800, 9600, 14400, 19200, 38400, 115200}
                                    << std::vector<int>{9600, 2400, 4800, 14400, 19200, 38400, 115200};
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
    QTest::addColumn<int>("baud");
    QTest::addColumn<int>("ms");
    // (8 + 89) bytes × 10 bits at the rate, rounded up, plus 50 ms.
    QTest::newRow("2400") << 2400 << 455;   // 404.17 + 50
    // A read request has 8 bytes and the meter's reply 89. At 4800 baud their 970 bits take 202.08
    // ms; with 50 ms added that is 252.08, rounded up to 253.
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

// The time one port needs if nothing answers: each ID waits out the timeout at each rate, and the
// rounded timeouts are summed. That makes 247 × 1214 = 299858 ms, about five minutes.
void TestScanOrder::fullPortFloor()
{
    // 247 IDs × the seven rates: 247 × (455 + 253 + 152 + 118 + 101 + 76 + 59).
    QCOMPARE(ScanOrder::portFloorMs(247, {9600, 2400, 4800, 14400, 19200, 38400, 115200}), 247LL * 1214);
}

// The order has four stages: the window's own pair, then 9600 baud with IDs 1 to 10, then the
// window's ID at the remaining rates, then the other IDs one by one at each rate. A pair already
// tried is skipped in later stages, and a pair with an unticked rate or an ID outside the range is
// left out.
void TestScanOrder::tries_data()
{
    QTest::addColumn<std::vector<int>>("ids");
    QTest::addColumn<std::vector<int>>("bauds");
    QTest::addColumn<int>("rememberedBaud");
    QTest::addColumn<int>("rememberedId");
    QTest::addColumn<QStringList>("head"); // the first tries

    const std::vector<int> all = ScanOrder::deviceIds(1, 1, 247);
    const std::vector<int> rates{9600, 2400, 4800, 14400, 19200, 38400, 115200};
    QTest::newRow("window 9600/1")
        << all << rates << 9600 << 1
        << QStringList{"9600/1", "9600/2", "9600/3", "9600/4", "9600/5", "9600/6", "9600/7", "9600/8", "9600/9",
                       "9600/10", "2400/1", "4800/1", "14400/1", "19200/1", "38400/1", "115200/1", "2400/2"};
    // 19200/17 leads and is therefore missing from the later run of ID 17. The last entry is
    // 2400/1 because 9600/1 was already among the common tries.
    QTest::newRow("window 19200/17")
        << ScanOrder::deviceIds(17, 1, 247) << rates << 19200 << 17
        << QStringList{"19200/17", "9600/1", "9600/2", "9600/3", "9600/4", "9600/5", "9600/6", "9600/7", "9600/8",
                       "9600/9", "9600/10", "9600/17", "2400/17", "4800/17", "14400/17", "38400/17", "115200/17",
                       "2400/1"};
    // ID 3 is itself one of the common IDs, so 9600/3 comes in that stage and the run of ID 3
    // starts at 2400.
    QTest::newRow("window 38400/3")
        << ScanOrder::deviceIds(3, 1, 247) << rates << 38400 << 3
        << QStringList{"38400/3", "9600/1", "9600/2", "9600/3", "9600/4", "9600/5", "9600/6", "9600/7", "9600/8",
                       "9600/9", "9600/10", "2400/3", "4800/3", "14400/3", "19200/3", "115200/3", "2400/1"};
    // The window's rate is not ticked: the common ones lead.
    QTest::newRow("window rate not ticked") << ScanOrder::deviceIds(2, 1, 5) << std::vector<int>{9600, 2400} << 19200 << 2
                                             << QStringList{"9600/1", "9600/2", "9600/3", "9600/4", "9600/5", "2400/2",
                                                            "2400/1", "2400/3"};
    // 9600 not ticked: nothing is common, ID by ID from the window's.
    QTest::newRow("without 9600") << ScanOrder::deviceIds(4, 1, 247) << std::vector<int>{2400, 115200} << 115200 << 4
                                  << QStringList{"115200/4", "2400/4", "2400/1", "115200/1", "2400/2"};
    // IDs outside the range are not tried, common or not.
    QTest::newRow("IDs 8..12") << ScanOrder::deviceIds(1, 8, 12) << std::vector<int>{9600, 4800} << 4800 << 1
                               << QStringList{"9600/8", "9600/9", "9600/10", "4800/8", "4800/9", "4800/10", "9600/11",
                                              "4800/11", "9600/12", "4800/12"};
}

void TestScanOrder::tries()
{
    QFETCH(std::vector<int>, ids);
    QFETCH(std::vector<int>, bauds);
    QFETCH(int, rememberedBaud);
    QFETCH(int, rememberedId);
    QFETCH(QStringList, head);

    const std::vector<ScanOrder::Try> order = ScanOrder::tries(ids, bauds, rememberedBaud, rememberedId);
    // Only the listed head is compared in order; the checks below cover the whole list.
    QCOMPARE(written(order, std::size_t(head.size())), head);
    // Every ID at every rate once.
    QCOMPARE(order.size(), ids.size() * bauds.size());
    QStringList all = written(order, order.size());
    // Each pair is written as one text, so repeats fall out here. With the size already equal to
    // IDs times rates, such as 247 × 7 = 1729, an unchanged count means no pair came twice.
    all.removeDuplicates();
    QCOMPARE(std::size_t(all.size()), order.size());
}

// No application object is made, as the tests call plain functions and need no event loop.
QTEST_APPLESS_MAIN(TestScanOrder)
#include "tst_scanorder.moc"
