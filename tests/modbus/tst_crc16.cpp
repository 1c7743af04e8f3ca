/*
 * Checks crc16Modbus through both of its forms, a vector and a pointer with a length, against
 * fixed results. QtTest runs each _data slot first and then calls the slot of the same name once
 * per row. The cases cover known values, frames that already end in their CRC, and empty input.
 */
#include "modbus/crc16.h"

#include <QByteArray>
#include <QtTest>

#include <vector>

namespace {

std::vector<std::uint8_t> fromHex(const char* hex)
{
    const QByteArray bytes = QByteArray::fromHex(QByteArray(hex));
    // The array's iterators are char pointers, which do not convert to bytes, so the braces pick
    // the range constructor and not a two-element list.
    return {bytes.begin(), bytes.end()};
}

} // namespace

// Expected values: the published CRC-16/MODBUS check value and pymodbus's
// computeCRC (3.0) over the same bytes.
class TestCrc16 : public QObject {
    Q_OBJECT

private slots:
    void knownValues_data();
    void knownValues();
    void appendedCrcLeavesZeroRemainder_data();
    void appendedCrcLeavesZeroRemainder();
    void emptyArrayGivesMinusOne();
};

void TestCrc16::knownValues_data()
{
    QTest::addColumn<QByteArray>("hex");
    QTest::addColumn<int>("crc");

    QTest::newRow("31 32 33 34 35 36 37 38 39") << QByteArray("313233343536373839") << 0x4B37;
    // The CRC as a number: 0x15C4 goes on the line as C4 15, the ending of the first frame in
    // appendedCrcLeavesZeroRemainder_data.
    QTest::newRow("01 03 00 00 00 2A") << QByteArray("01030000002A") << 0x15C4;
    QTest::newRow("00") << QByteArray("00") << 0x40BF;
    QTest::newRow("FF") << QByteArray("FF") << 0x00FF;
    QTest::newRow("01 83 02") << QByteArray("018302") << 0xF1C0;
    QTest::newRow("11 03 00 6B 00 03") << QByteArray("1103006B0003") << 0x8776;
    // The lengths here count hex digits, two per byte: 32 digits make 16 bytes, and 168 make the
    // 84 zero bytes of the next row.
    QTest::newRow("16 x FF") << QByteArray(32, 'F') << 0x80FE;
    QTest::newRow("01 03 54 + 84 x 00") << (QByteArray("010354") + QByteArray(168, '0')) << 0x9599;
}

void TestCrc16::knownValues()
{
    QFETCH(QByteArray, hex);
    QFETCH(int, crc);
    const std::vector<std::uint8_t> bytes = fromHex(hex.constData());
    QCOMPARE(crc16Modbus(bytes), crc);
    QCOMPARE(crc16Modbus(bytes.data(), bytes.size()), crc);
}

// A frame closed with its CRC, low byte first, checks to zero: the receiver's view.
void TestCrc16::appendedCrcLeavesZeroRemainder_data()
{
    QTest::addColumn<QByteArray>("hex");
    QTest::newRow("01 03 00 00 00 2A C4 15") << QByteArray("01030000002AC415");
    QTest::newRow("F7 03 00 00 00 2A D0 83") << QByteArray("F7030000002AD083");
    QTest::newRow("01 06 00 29 FF FF 59 B2") << QByteArray("01060029FFFF59B2");
}

void TestCrc16::appendedCrcLeavesZeroRemainder()
{
    QFETCH(QByteArray, hex);
    QCOMPARE(crc16Modbus(fromHex(hex.constData())), 0);
}

// -1 lies outside 0..0xFFFF, so it cannot be mistaken for a CRC; the last check shows that the
// length decides, even with a valid pointer.
void TestCrc16::emptyArrayGivesMinusOne()
{
    QCOMPARE(crc16Modbus(std::vector<std::uint8_t>{}), -1);
    QCOMPARE(crc16Modbus(nullptr, 0), -1);
    const std::uint8_t one = 0x01;
    QCOMPARE(crc16Modbus(&one, 0), -1);
}

QTEST_APPLESS_MAIN(TestCrc16)
#include "tst_crc16.moc"
