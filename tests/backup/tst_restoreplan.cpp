// Which registers a restore ticks at first and warns about, the order it
// writes them in, and how the answer to each write is read.

#include "app/appstate.h"
#include "backup/registersnapshot.h"
#include "backup/restoreplan.h"
#include "modbus/writeanswer.h"
#include "registers/registermap.h"

#include <QtTest>

using RestorePlan::Caution;

// Pins down the decisions behind a register restore by feeding fixed values to RestorePlan,
// classifyWriteAnswer and the table rendering, and comparing the results with literals. No port is
// opened: meter contents are arrays, and replies are hex strings turned into bytes. Most checks
// come in pairs, where a _data slot fills a table and the slot of the same name runs once per row,
// fetching columns by name. The others build their input in place, and two of them need
// buildRegisterMap to fill an AppState first. The two metatype declarations let Caution and
// WriteAnswer travel through those tables as column types.
Q_DECLARE_METATYPE(RestorePlan::Caution)
Q_DECLARE_METATYPE(WriteAnswer)

namespace {

// Turns hex text into the byte vector that classifyWriteAnswer takes. Two digits make one byte, so
// "0186" becomes 0x01, 0x86, and empty text gives an empty vector. The conversion to uint8_t keeps
// values from 0x80 up intact even where char is signed.
std::vector<std::uint8_t> bytes(const char* hexText)
{
    const QByteArray raw = QByteArray::fromHex(hexText);
    return std::vector<std::uint8_t>(raw.begin(), raw.end());
}

} // namespace

// Qt Test finds the private slots through the meta-object and runs them in declaration order. A
// _data slot must keep the exact name of its test plus the suffix, or the test runs without its
// rows.
class TestRestorePlan : public QObject {
    Q_OBJECT

private slots:
    void defaultTick_data();
    void defaultTick();
    void cautionsOfTheRemarks();
    void writeOrder();
    void writeAnswer_data();
    void writeAnswer();
    void serialAsTheTableShowsIt();
    void addressesThatMayBeWritten_data();
    void addressesThatMayBeWritten();
    void writtenValue_data();
    void writtenValue();
    void identityDifference_data();
    void identityDifference();
};

void TestRestorePlan::defaultTick_data()
{
    // Register values are int columns because the rows stream plain int literals, and the type
    // streamed must match the column. defaultTick() narrows them to 16 bits when it makes the
    // call.
    QTest::addColumn<int>("address");
    QTest::addColumn<int>("fileValue");
    QTest::addColumn<int>("meterValue");
    QTest::addColumn<int>("limit");
    QTest::addColumn<bool>("ticked");
    QTest::addColumn<RestorePlan::Caution>("caution");

    QTest::newRow("9 differs") << 9 << 1000 << 800 << 10000 << true << Caution::None;
    QTest::newRow("9 equal") << 9 << 1000 << 1000 << 10000 << false << Caution::None;
    // A differing value is not enough for a tick. With limit 0 whatever is written is clamped to
    // 0, as writtenValue() checks, so the file's 1460 could not reach the meter.
    QTest::newRow("12 differs, limit 0") << 12 << 1460 << 1200 << 0 << false << Caution::None;
    // Being over the limit does not clear the tick: 20000 would be written as 10000, which still
    // differs from the meter's 1200.
    QTest::newRow("12 differs, above its limit") << 12 << 20000 << 1200 << 10000 << true << Caution::None;
    // From here on, each row with a caution differs from the meter and has a nonzero limit, yet
    // stays unticked. The caution alone decides that.
    QTest::newRow("0 differs") << 0 << 2 << 1 << 50 << false << Caution::DeviceAddress;
    QTest::newRow("27 differs") << 27 << 1 << 2 << 5 << false << Caution::OutputMode;
    QTest::newRow("23 differs") << 23 << 10000 << 10240 << 65535 << false << Caution::Calibration;
    QTest::newRow("33 differs") << 33 << 30000 << 32768 << 65535 << false << Caution::Calibration;
    QTest::newRow("3 (voltage) differs") << 3 << 1248 << 1250 << 65535 << false << Caution::Measured;
    QTest::newRow("29 (relay) differs") << 29 << 0 << 1 << 65535 << false << Caution::Measured;
    // Registers 25 and 41 lie close to cautioned ones, so these rows catch a range that is drawn
    // too wide.
    QTest::newRow("25 differs") << 25 << 110 << 100 << 200 << true << Caution::None;
    QTest::newRow("41 differs") << 41 << 1 << 0 << 65535 << true << Caution::None;
    // Another meter's network settings and serial number.
    QTest::newRow("35 (IP 1-2) differs") << 35 << 0xC0A8 << 0x0A00 << 65535 << false << Caution::Identity;
    QTest::newRow("36 (IP 3-4) differs") << 36 << 0x0164 << 0x0102 << 65535 << false << Caution::Identity;
    QTest::newRow("37 (port) differs") << 37 << 502 << 503 << 65535 << false << Caution::Identity;
    QTest::newRow("38 (serial) differs") << 38 << 5385 << 5386 << 65535 << false << Caution::Identity;
    QTest::newRow("39 (serial) differs") << 39 << 7171 << 7170 << 65535 << false << Caution::Identity;
    QTest::newRow("40 (serial) differs") << 40 << 4321 << 1234 << 65535 << false << Caution::Identity;
    QTest::newRow("34 differs") << 34 << 3 << 2 << 65535 << false << Caution::Measured;
}

void TestRestorePlan::defaultTick()
{
    QFETCH(int, address);
    QFETCH(int, fileValue);
    QFETCH(int, meterValue);
    QFETCH(int, limit);
    QFETCH(bool, ticked);
    QFETCH(RestorePlan::Caution, caution);
    QCOMPARE(RestorePlan::tickedByDefault(address, std::uint16_t(fileValue), std::uint16_t(meterValue), limit), ticked);
    QCOMPARE(RestorePlan::cautionFor(address), caution);
}

// Registers 23 and 33 are the two whose remarks warn off non-experts.
void TestRestorePlan::cautionsOfTheRemarks()
{
    AppState state;
    buildRegisterMap(state);
    const std::string warning = "非专业人士不要修改";
    // The comparison works both ways for all 42 registers: one with the warning in its remark must
    // be Calibration, and one without it must not be. Rewording a remark in the register map can
    // therefore fail this test.
    for (int r = 0; r < 42; ++r) {
        const bool warned = state.remarkList[std::size_t(r)].find(warning) != std::string::npos;
        QCOMPARE(RestorePlan::cautionFor(r) == Caution::Calibration, warned);
    }
}

// A file whose register 0 would make the meter unreachable can never have it written.
void TestRestorePlan::addressesThatMayBeWritten_data()
{
    QTest::addColumn<int>("address");
    QTest::addColumn<int>("fileValue");
    QTest::addColumn<int>("limit");
    QTest::addColumn<bool>("writable");
    // Modbus gives single devices the addresses 1 to 247. The rows sit on both sides of each end:
    // 0 and 248 are refused, 1 and 247 pass.
    QTest::newRow("0 = 0 (broadcast)") << 0 << 0 << 255 << false;
    QTest::newRow("0 = 1") << 0 << 1 << 255 << true;
    QTest::newRow("0 = 247") << 0 << 247 << 255 << true;
    QTest::newRow("0 = 248") << 0 << 248 << 255 << false;
    // The value is within its limit here, so the refusal can come only from the address range.
    QTest::newRow("0 = 65535") << 0 << 65535 << 65535 << false;
    // Zero is refused as a device address, not as a value in general.
    QTest::newRow("9 = 0") << 9 << 0 << 10000 << true;
    // Clamped, the write would move the meter to the limit's address instead.
    QTest::newRow("0 = 50, limit 50") << 0 << 50 << 50 << true;
    QTest::newRow("0 = 51, limit 50") << 0 << 51 << 50 << false;
    QTest::newRow("0 = 60, limit 50") << 0 << 60 << 50 << false;
    QTest::newRow("0 = 247, limit 50") << 0 << 247 << 50 << false;
    // Any other register is clamped and written.
    QTest::newRow("12 = 20000, limit 10000") << 12 << 20000 << 10000 << true;
}

void TestRestorePlan::addressesThatMayBeWritten()
{
    QFETCH(int, address);
    QFETCH(int, fileValue);
    QFETCH(int, limit);
    QFETCH(bool, writable);
    // Unlike the tick, this answer does not depend on what the meter holds now; the register, the
    // file's value and the limit settle it.
    QCOMPARE(RestorePlan::mayWrite(address, std::uint16_t(fileValue), limit), writable);
}

// The value a write carries, as README says of an edit: clamped to the limit.
void TestRestorePlan::writtenValue_data()
{
    QTest::addColumn<int>("fileValue");
    QTest::addColumn<int>("limit");
    QTest::addColumn<int>("written");
    QTest::newRow("below the limit") << 900 << 10000 << 900;
    QTest::newRow("at the limit") << 10000 << 10000 << 10000;
    QTest::newRow("above the limit") << 20000 << 10000 << 10000;
    // The largest 16-bit value must be compared as unsigned. Read as a signed 16-bit number it
    // would be -1 and slip under the limit of 5.
    QTest::newRow("65535, limit 5") << 65535 << 5 << 5;
    // Limit 0 is an ordinary bound, not a sign for "no limit": 7 becomes 0.
    QTest::newRow("limit 0") << 7 << 0 << 0;
    QTest::newRow("0") << 0 << 200 << 0;
}

void TestRestorePlan::writtenValue()
{
    QFETCH(int, fileValue);
    QFETCH(int, limit);
    QFETCH(int, written);
    QCOMPARE(RestorePlan::writtenValue(std::uint16_t(fileValue), limit), written);
}

void TestRestorePlan::identityDifference_data()
{
    // Each row lists the registers that differ and the three flags expected from them: 35 and 36
    // raise networkAddress, 37 raises port, and 38 to 40 raise serial.
    QTest::addColumn<QList<int>>("addresses"); // taken from the file, one more than the meter
    QTest::addColumn<bool>("serial");
    QTest::addColumn<bool>("networkAddress");
    QTest::addColumn<bool>("port");
    QTest::newRow("none") << QList<int>{} << false << false << false;
    QTest::newRow("9 only") << QList<int>{9} << false << false << false;
    QTest::newRow("35") << QList<int>{35} << false << true << false;
    QTest::newRow("36") << QList<int>{36} << false << true << false;
    QTest::newRow("37") << QList<int>{37} << false << false << true;
    QTest::newRow("38") << QList<int>{38} << true << false << false;
    QTest::newRow("40") << QList<int>{40} << true << false << false;
    // The registers just outside 35 to 40 must raise no flag, which fixes both ends of the range.
    QTest::newRow("34 and 41 (neighbours)") << QList<int>{34, 41} << false << false << false;
    QTest::newRow("35 to 40") << QList<int>{35, 36, 37, 38, 39, 40} << true << true << true;
}

void TestRestorePlan::identityDifference()
{
    QFETCH(QList<int>, addresses);
    QFETCH(bool, serial);
    QFETCH(bool, networkAddress);
    QFETCH(bool, port);
    // The meter holds 100 + r in register r, so no two registers share a value and a mixed-up
    // index shows as a difference.
    RegisterValues meter{};
    for (int r = 0; r < 42; ++r)
        meter[std::size_t(r)] = std::uint16_t(100 + r);
    // Every register in the file; those listed hold another value than the meter.
    std::vector<SettingsFile::Entry> file;
    // For the row "35", register 35 gets 136 in the file against 135 in the meter, while register
    // 36 gets 136 in both.
    for (int r = 0; r < 42; ++r)
        file.push_back({r, std::uint16_t(addresses.contains(r) ? 101 + r : 100 + r), r + 3});
    const RestorePlan::IdentityDifference difference = RestorePlan::identityDifference(file, meter);
    QCOMPARE(difference.serial, serial);
    QCOMPARE(difference.networkAddress, networkAddress);
    QCOMPARE(difference.port, port);
    QCOMPARE(difference.any(), serial || networkAddress || port);

    // Left out of the file, nothing differs.
    std::vector<SettingsFile::Entry> onlyNine{{9, 1, 3}};
    // Register 9 does differ here, 1 against 109, but it is no part of the identity. The absent
    // registers must not be taken as zero, or all three flags would rise.
    QVERIFY(!RestorePlan::identityDifference(onlyNine, meter).any());
}

void TestRestorePlan::writeOrder()
{
    // Ascending order, except that 27 and then 0 are held back to the end. Register 0 is the
    // device address, so once it changes, requests sent to the old address would no longer reach
    // the meter.
    QCOMPARE(RestorePlan::writeOrder({12, 0, 9, 41, 27}), (std::vector<int>{9, 12, 41, 27, 0}));
    QCOMPARE(RestorePlan::writeOrder({0}), (std::vector<int>{0}));
    // 28 comes before 27, so this is not plain sorting.
    QCOMPARE(RestorePlan::writeOrder({28, 27, 26}), (std::vector<int>{26, 28, 27}));
    QCOMPARE(RestorePlan::writeOrder({}), (std::vector<int>{}));
    // A register given twice is written once, and that holds for the held-back register 0 too.
    QCOMPARE(RestorePlan::writeOrder({5, 5, 0, 0}), (std::vector<int>{5, 0}));
}

void TestRestorePlan::writeAnswer_data()
{
    // The code column counts only in Exception rows; writeAnswer() does not compare it for the
    // others.
    QTest::addColumn<QByteArray>("received");
    QTest::addColumn<WriteAnswer>("answer");
    QTest::addColumn<int>("code");

    // The request: device 1, register 12 = 1200.
    QTest::newRow("echo") << QByteArray("0106000C04B04ABD") << WriteAnswer::Echo << 0;
    // Pending means that the bytes so far still match the start of a valid answer, so more may
    // follow.
    QTest::newRow("half an echo") << QByteArray("0106000C") << WriteAnswer::Pending << 0;
    QTest::newRow("nothing") << QByteArray("") << WriteAnswer::Pending << 0;
    // Six of eight bytes are in, but the last is B1 where the request has B0. No further byte can
    // mend that, so the answer is Wrong at once rather than Pending.
    QTest::newRow("echo with another value") << QByteArray("0106000C04B1") << WriteAnswer::Wrong << 0;
    // Illegal data address and illegal data value, CRC low byte first.
    QTest::newRow("exception 02") << QByteArray("018602C3A1") << WriteAnswer::Exception << 2;
    // An exception repeats the function code with its top bit set, 0x06 becoming 0x86, followed by
    // the exception code and the CRC: five bytes against the echo's eight.
    QTest::newRow("exception 03") << QByteArray("0186030261") << WriteAnswer::Exception << 3;
    // Only the last CRC byte is off, A2 for A1. The code 02 must not be reported from a damaged
    // frame.
    QTest::newRow("exception, CRC wrong") << QByteArray("018602C3A2") << WriteAnswer::Wrong << 0;
    QTest::newRow("start of an exception") << QByteArray("0186") << WriteAnswer::Pending << 0;
    QTest::newRow("another device") << QByteArray("02") << WriteAnswer::Wrong << 0;
    // Function 03 is neither 06 nor 86, so the second byte already rules this reply out.
    QTest::newRow("a read reply") << QByteArray("010354") << WriteAnswer::Wrong << 0;
}

void TestRestorePlan::writeAnswer()
{
    QFETCH(QByteArray, received);
    QFETCH(WriteAnswer, answer);
    QFETCH(int, code);
    int got = 0;
    // The request is both the frame sent and the pattern for its echo. It reads device 01,
    // function 06, register 000C (12), value 04B0 (1200), then the CRC.
    QCOMPARE(classifyWriteAnswer(bytes("0106000C04B04ABD"), bytes(received.constData()), got), answer);
    if (answer == WriteAnswer::Exception)
        QCOMPARE(got, code);
}

void TestRestorePlan::serialAsTheTableShowsIt()
{
    AppState state;
    buildRegisterMap(state);
    RegisterValues values{};
    // The high byte, 2, sets the decimals of register 3, and the low byte those of register 4.
    values[2] = 0x0203;
    // Registers 38 and 39 pack two numbers each: 0x15 and 0x09 are year 21 and month 9, 0x1C and
    // 0x03 are day 28 and the 3 after the colon. Register 40 is padded to five digits, 1234
    // showing as 01234.
    values[38] = 0x1509;
    values[39] = 0x1C03;
    values[40] = 1234;
    const MemoryTable table = renderValues(state, values);
    QCOMPARE(QString::fromStdString(serialText(table)), QStringLiteral("2021年9月28日:3 01234"));
    QCOMPARE(QString::fromStdString(shownText(table, 38)), QStringLiteral("2021年9月"));
    // Register 2 = 0x0203 gives register 3 two decimals.
    values[3] = 1234;
    // The values are rendered again because the earlier table was built before register 3 was set.
    QCOMPARE(QString::fromStdString(shownText(renderValues(state, values), 3)), QStringLiteral("12.34V"));
    // Decimals 5 from register 2: column 1 is empty, column 0 stands in.
    values[2] = 0x0005;
    values[4] = 1500;
    QCOMPARE(QString::fromStdString(shownText(renderValues(state, values), 4)), QStringLiteral("01500"));
    // The window's own decimals are left alone.
    QCOMPARE(QString::fromStdString(state.decimalsList[4]), QStringLiteral("2"));
}

// Runs the tests without creating an application object, so nothing here may rely on an event
// loop. The moc include after it is needed because the Q_OBJECT class is defined in a source file.
QTEST_APPLESS_MAIN(TestRestorePlan)
#include "tst_restoreplan.moc"
