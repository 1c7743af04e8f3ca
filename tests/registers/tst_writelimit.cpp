// The clamp that every register write goes through, with the write limits of
// the register map.

#include "app/appstate.h"
#include "registers/registermap.h"
#include "registers/writelimit.h"

#include <QtTest>

class TestWriteLimit : public QObject {
    Q_OBJECT

private slots:
    void clamp_data();
    void clamp();
    void rowWithoutLimitItem();
};

void TestWriteLimit::clamp_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("written");

    // The last number is the expected result: 70000 exceeds the limit of 50 and becomes 50, while
    // 7 and 0 pass unchanged.
    QTest::newRow("register 0, 70000") << 0 << 70000 << 50;
    QTest::newRow("register 0, 7") << 0 << 7 << 7;
    QTest::newRow("register 0, 0") << 0 << 0 << 0;
    QTest::newRow("register 27, 9") << 27 << 9 << 5;
    QTest::newRow("register 27, 5") << 27 << 5 << 5;
    // The lower bound is 0 whatever the row's limit, so -3 becomes 0.
    QTest::newRow("register 25, -3") << 25 << -3 << 0;
    QTest::newRow("register 25, 201") << 25 << 201 << 200;
    QTest::newRow("register 12, 1200") << 12 << 1200 << 1200;
    QTest::newRow("register 12, 10001") << 12 << 10001 << 10000;
    QTest::newRow("register 23, 65535") << 23 << 65535 << 65535;
    QTest::newRow("register 23, 65536") << 23 << 65536 << 65535;
    QTest::newRow("register 1, 256") << 1 << 256 << 255;
    // Written as a subtraction because 2147483648 does not fit an int, and the cast keeps the type
    // equal to the int column.
    QTest::newRow("register 41, -2147483648") << 41 << int(-2147483647 - 1) << 0;
}

void TestWriteLimit::clamp()
{
    QFETCH(int, row);
    QFETCH(int, value);
    QFETCH(int, written);
    AppState state;
    // Fills limitList, so the expected values above hold only for the limits this map sets.
    buildRegisterMap(state);
    QCOMPARE(clampToWriteLimit(state.limitList, row, value), written);
}

void TestWriteLimit::rowWithoutLimitItem()
{
    const std::vector<std::string> limits{"50", "255"};
    // Row 2 is one past the last limit and row -1 lies before the first; both give 0, not the
    // unlimited 100.
    QCOMPARE(clampToWriteLimit(limits, 2, 100), 0);
    QCOMPARE(clampToWriteLimit(limits, -1, 100), 0);
    QCOMPARE(clampToWriteLimit(limits, 1, 100), 100);
}

QTEST_APPLESS_MAIN(TestWriteLimit)
#include "tst_writelimit.moc"
