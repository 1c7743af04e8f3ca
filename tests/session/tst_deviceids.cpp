/*
 * Table-driven checks of turning typed text into device numbers with DeviceIds::parse and back
 * with DeviceIds::text. Each _data method fills the rows that Qt Test hands, one at a time, to the
 * method of the same name. The two directions differ: parse takes blanks and ranges of any length,
 * while text writes a range only for longer runs.
 */
#include "session/deviceids.h"

#include <QtTest>

class TestDeviceIds : public QObject {
    Q_OBJECT
private slots:
    void parse_data();
    void parse();
    void text_data();
    void text();
};

void TestDeviceIds::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("ids"); // empty: refused

    QTest::newRow("one") << "7" << QList<int>{7};
    QTest::newRow("list and range") << "1,2,5-8" << QList<int>{1, 2, 5, 6, 7, 8};
    QTest::newRow("blanks") << " 3 , 9- 10 " << QList<int>{3, 9, 10};
    QTest::newRow("order kept") << "9,1" << QList<int>{9, 1};
    QTest::newRow("ends") << "1,247" << QList<int>{1, 247};
    QTest::newRow("range of one") << "4-4" << QList<int>{4};
    QTest::newRow("0") << "0" << QList<int>{};
    // One number outside 1 to 247 refuses the whole text: the valid 1 is not returned alone.
    QTest::newRow("248") << "1,248" << QList<int>{};
    QTest::newRow("backwards") << "8-5" << QList<int>{};
    QTest::newRow("twice") << "1,2,1" << QList<int>{};
    QTest::newRow("overlapping ranges") << "1-3,3-4" << QList<int>{};
    QTest::newRow("empty item") << "1,,2" << QList<int>{};
    QTest::newRow("trailing comma") << "1," << QList<int>{};
    QTest::newRow("empty") << "" << QList<int>{};
    QTest::newRow("not a number") << "a" << QList<int>{};
    QTest::newRow("negative") << "-3" << QList<int>{};
}

void TestDeviceIds::parse()
{
    QFETCH(QString, text);
    QFETCH(QList<int>, ids);
    const std::optional<std::vector<int>> got = DeviceIds::parse(text);
    // The empty list in a row stands for no value at all, so a parse that returned an empty vector
    // would fail here.
    QCOMPARE(got.has_value(), !ids.isEmpty());
    if (got)
        QCOMPARE(QList<int>(got->begin(), got->end()), ids);
}

void TestDeviceIds::text_data()
{
    QTest::addColumn<QList<int>>("ids");
    QTest::addColumn<QString>("text");
    QTest::newRow("one") << QList<int>{7} << "7";
    QTest::newRow("run of four") << QList<int>{1, 2, 5, 6, 7, 8} << "1,2,5-8";
    // Two neighbours stay apart; three, as 1, 2, 3 below, become 1-3.
    QTest::newRow("pair stays a list") << QList<int>{3, 4} << "3,4";
    QTest::newRow("order kept") << QList<int>{9, 1, 2, 3} << "9,1-3";
}

void TestDeviceIds::text()
{
    QFETCH(QList<int>, ids);
    QFETCH(QString, text);
    QCOMPARE(DeviceIds::text(std::vector<int>(ids.begin(), ids.end())), text);
}

QTEST_GUILESS_MAIN(TestDeviceIds)
#include "tst_deviceids.moc"
