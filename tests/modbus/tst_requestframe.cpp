/*
 * Checks the request builders byte by byte. The data table feeds a device id as text, a row and a
 * value through the text conversion into a builder that fills buffers in AppState, and the
 * finished frame is compared as spaced hex. Two further tests reuse one AppState for a write and a
 * read in turn, because the buffers outlive a request and leftovers of the previous one must not
 * reach the next frame.
 */
#include "app/appstate.h"
#include "app/conversionrules.h"
#include "modbus/modbuswire.h"
#include "modbus/requestframe.h"

#include <QByteArray>
#include <QtTest>

#include <vector>

namespace {

QByteArray toHex(const std::vector<std::uint8_t>& bytes)
{
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()))
        .toHex(' ')
        .toUpper();
}

// Copies the array into a vector so that both container kinds end in the same spaced, upper-case
// text and compare directly with the literals in the table.
template <std::size_t N>
QByteArray toHex(const std::array<std::uint8_t, N>& bytes)
{
    return toHex(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

} // namespace

// Expected frames: the read and write requests as pymodbus 3.0 frames them
// (computeCRC over the first six bytes, packed for the wire).
class TestRequestFrame : public QObject {
    Q_OBJECT

private slots:
    void frames_data();
    void frames();
    void readAfterWriteStartsFromTemplate();
    void writeAfterReadKeepsRegisterHighByteZero();
};

void TestRequestFrame::frames_data()
{
    QTest::addColumn<bool>("write");
    QTest::addColumn<QByteArray>("deviceText");
    QTest::addColumn<int>("editRow");
    QTest::addColumn<int>("editValue");
    QTest::addColumn<QByteArray>("frame");

    QTest::newRow("read id 1") << false << QByteArray("1") << 0 << 0 << QByteArray("01 03 00 00 00 2A C4 15");
    QTest::newRow("read id 2") << false << QByteArray("2") << 0 << 0 << QByteArray("02 03 00 00 00 2A C4 26");
    QTest::newRow("read id 3") << false << QByteArray("3") << 0 << 0 << QByteArray("03 03 00 00 00 2A C5 F7");
    QTest::newRow("read id 50") << false << QByteArray("50") << 0 << 0 << QByteArray("32 03 00 00 00 2A C1 D6");
    QTest::newRow("read id 247") << false << QByteArray("247") << 0 << 0 << QByteArray("F7 03 00 00 00 2A D0 83");
    // Only the low byte of the id fits the frame: 256 is 0x100 and goes out as 00, and 300 is
    // 0x12C and goes out as 2C. Empty and non-numeric text give 00 too.
    QTest::newRow("read id \"256\"") << false << QByteArray("256") << 0 << 0 << QByteArray("00 03 00 00 00 2A C5 C4");
    QTest::newRow("read id \"\"") << false << QByteArray("") << 0 << 0 << QByteArray("00 03 00 00 00 2A C5 C4");
    QTest::newRow("read id \"abc\"") << false << QByteArray("abc") << 0 << 0 << QByteArray("00 03 00 00 00 2A C5 C4");
    QTest::newRow("read id \"300\"") << false << QByteArray("300") << 0 << 0 << QByteArray("2C 03 00 00 00 2A C2 68");

    QTest::newRow("write id 1 row 4 value 1") << true << QByteArray("1") << 4 << 1 << QByteArray("01 06 00 04 00 01 09 CB");
    QTest::newRow("write id 1 row 0 value 1") << true << QByteArray("1") << 0 << 1 << QByteArray("01 06 00 00 00 01 48 0A");
    // The row is the register address and the value follows high byte first: row 5 gives 00 05,
    // and 1000 is 0x03E8, so 03 E8.
    QTest::newRow("write id 1 row 5 value 1000") << true << QByteArray("1") << 5 << 1000 << QByteArray("01 06 00 05 03 E8 99 75");
    QTest::newRow("write id 1 row 41 value 65535") << true << QByteArray("1") << 41 << 65535 << QByteArray("01 06 00 29 FF FF 59 B2");
    QTest::newRow("write id 1 row 27 value 0") << true << QByteArray("1") << 27 << 0 << QByteArray("01 06 00 1B 00 00 F9 CD");
    QTest::newRow("write id 247 row 41 value 256") << true << QByteArray("247") << 41 << 256 << QByteArray("F7 06 00 29 01 00 4D 04");
    QTest::newRow("write id \"300\" row 16 value 255") << true << QByteArray("300") << 16 << 255 << QByteArray("2C 06 00 10 00 FF CE 32");
    // A value above 16 bits loses its upper part: 70196 is 0x11234, so 12 34 is sent.
    QTest::newRow("write id 1 row 3 value 70196") << true << QByteArray("1") << 3 << 70196 << QByteArray("01 06 00 03 12 34 74 BD");
}

void TestRequestFrame::frames()
{
    QFETCH(bool, write);
    QFETCH(QByteArray, deviceText);
    QFETCH(int, editRow);
    QFETCH(int, editValue);
    QFETCH(QByteArray, frame);

    AppState state;
    const std::int32_t deviceId = ConversionRules::textToInt(deviceText.toStdString());
    if (write)
        buildWriteRequest(state, deviceId, editRow, editValue);
    else
        buildReadRequest(state, deviceId);

    QCOMPARE(toHex(state.RequestFrame), frame);
    QCOMPARE(state.CrcInput.size(), std::size_t(ModbusWire::CrcInputLength));
    // The CRC is computed over the first six bytes. As hex they take 12 digits and 5 spaces, hence
    // the 17 characters.
    QCOMPARE(toHex(state.CrcInput), frame.left(17));
    // The finder's stand-alone request is the same frame.
    if (!write)
        QCOMPARE(toHex(readRequestFor(deviceId)), frame);
}

// The write leaves 06, 29 and FF FF behind in the shared buffers. The read must overwrite each of
// them, in the frame as well as in the CRC input, or the result differs from the templates.
void TestRequestFrame::readAfterWriteStartsFromTemplate()
{
    AppState state;
    buildWriteRequest(state, 1, 41, 65535);
    QCOMPARE(toHex(state.RequestFrame), QByteArray("01 06 00 29 FF FF 59 B2"));

    buildReadRequest(state, 1);
    QCOMPARE(toHex(state.RequestFrame), toHex(ModbusWire::ReadRequestTemplate));
    QCOMPARE(toHex(state.CrcInput), toHex(ModbusWire::ReadCrcTemplate));
}

// The reverse order: the read for 247 leaves F7, 03 and the register count 2A in the buffers. The
// write must replace these and still send 00 as the high byte of the register.
void TestRequestFrame::writeAfterReadKeepsRegisterHighByteZero()
{
    AppState state;
    buildReadRequest(state, 247);
    buildWriteRequest(state, 1, 0, 1);
    QCOMPARE(toHex(state.RequestFrame), QByteArray("01 06 00 00 00 01 48 0A"));
    QCOMPARE(toHex(state.CrcInput), QByteArray("01 06 00 00 00 01"));
}

// No application object is created, as the builders need neither an event loop nor widgets.
QTEST_APPLESS_MAIN(TestRequestFrame)
#include "tst_requestframe.moc"
