/*
 * Drives the meter simulator from outside, as a program on a serial line would: a test starts it
 * as a child process, opens the device it names, writes raw Modbus frames and compares the bytes
 * that come back. SimProcess holds the process, its printed lines and its exit code, while
 * RawClient holds the line. Most cases run with --frozen, so that replies can be compared byte for
 * byte with frames kept as constants; without it the tests check how readings relate to each
 * other. The tests share no state, but within one test the simulator must be started before a
 * client can open its device.
 */
#include "../bitwisecrc.h"
#include "simprocess.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <fstream>
#include <sys/types.h>
#include <unistd.h>

namespace {

// fromHex skips characters that are not hex digits, so a blank may stand anywhere, even between
// the two digits of a byte. A mistyped letter is skipped as well and shifts the digits around it.
QByteArray hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text));
}

// Frames written out by hand; their CRCs were computed with pymodbus's
// computeCRC. The read reply carries the start values listed by --help.
const char* const FullReply =
    "01035400010000020304E005DC00FD00BB03B6007B03E80090251C05B4041A13880000025800000000"
    "0000000A007D0032280003E80064000000020000000100000000000080000003C0A8016401F615091C"
    "0304D200008259";
// The same reply from a meter at address 2. It differs from FullReply in the first byte, in
// register 0, which holds the address, and therefore in the CRC.
const char* const FullReplyId2 =
    "02035400020000020304E005DC00FD00BB03B6007B03E80090251C05B4041A13880000025800000000"
    "0000000A007D0032280003E80064000000020000000100000000000080000003C0A8016401F615091C"
    "0304D2000066BD";
// Address 1, function 03, start 0, count 0x2A = 42 registers, CRC. The answer is 3 header bytes +
// 84 data bytes + 2 CRC bytes = 89, the length that the tests below read.
const char* const ReadAll = "01030000002AC415";

// Takes the frame by value, so the caller's copy stays as it was. The offset must lie inside the
// frame.
QByteArray with(QByteArray frame, int offset, char value)
{
    frame[offset] = value;
    return frame;
}

// Expects a frame without its CRC and returns it with the two CRC bytes at the end; passing a
// complete frame would add a second pair.
QByteArray withCrc(QByteArray body)
{
    return withBitwiseCrc(std::move(body));
}

// Request for all 42 registers of any one meter; for id 1 it is the same frame as ReadAll.
QByteArray readOf(int id)
{
    return withCrc(QByteArray(1, char(id)) + hex("03 0000 002A"));
}

// Registers follow the 3 header bytes, high byte first, so register 12 is in bytes 27 and 28. The
// casts to quint8 keep bytes from 0x80 up from turning negative before they are shifted and
// joined. The reply must be at least 5 + 2 * r bytes long.
quint16 reg(const QByteArray& reply, int r)
{
    return quint16(quint8(reply[3 + 2 * r]) << 8 | quint8(reply[4 + 2 * r]));
}

// Looks the process up in /proc, which also works for one that is not a child of this test. The
// third field of the stat file is the state; the second is the program name in brackets, which
// must hold no blank because the fields are split at white space.
bool isRunning(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string field;
    std::string state;
    if (!(stat >> field >> field >> state))
        return false;
    // A process that has exited but was not yet collected by its parent keeps its /proc entry in
    // state Z, so an existing entry alone does not mean that it still runs.
    return state != "Z" && state != "X";
}

} // namespace

// Qt Test calls the private slots in the order declared here. A slot whose name ends in _data is
// not a test itself: it fills the table for the slot of the same name, which then runs once per
// row.
class TestMeterSim : public QObject {
    Q_OBJECT

private slots:
    void answers_data();
    void answers();
    void randomFaultsChangeLittle_data();
    void randomFaultsChangeLittle();
    void dumpMatchesWhatIsSent();
    void valuesMove();
    void textModePrintsReadings();
    void silentForAWhileThenAnswersAgain();
    void latencyHoldsEveryAnswer_data();
    void latencyHoldsEveryAnswer();
    void closeAfterHangsUpAndReopens();
    void pacedAtTheBaudRate_data();
    void pacedAtTheBaudRate();
    void severalMetersOnOneLine_data();
    void severalMetersOnOneLine();
    void eachMeterKeepsItsOwnWrites();
    void options_data();
    void options();
    void endsOnSignals_data();
    void endsOnSignals();
    void endsWhenItsParentEnds();
};

// One request and its answer per row; the options are added to --frozen. An empty answer means
// that the meter must stay silent.
void TestMeterSim::answers_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("match"); // exact, prefix (garbage after) or suffix (garbage before)

    const QStringList none;
    const QByteArray full = hex(FullReply);
    const QByteArray read = hex(ReadAll);

    QTest::newRow("01 03 00 00 00 2A C4 15") << none << read << full << "exact";
    // Register 41 is the last one, so a read of it alone must still succeed. The reply carries 2
    // data bytes, both zero.
    QTest::newRow("01 03 00 29 00 01 55 C2") << none << hex("0103002900015 5C2") << hex("0103020000B844") << "exact";
    QTest::newRow("01 03 00 0C 00 08 84 0F") << none << hex("0103000C0008840F")
                                             << hex("01031005B4041A138800000258000000000000AE66") << "exact";
    // Registers 40 to 42 are asked for and 42 does not exist. The whole read is refused with
    // exception 02 instead of being shortened; 0x83 is function 03 with the top bit set.
    QTest::newRow("01 03 00 28 00 03 85 C3 (past 41)") << none << hex("010300280003 85C3") << hex("018302C0F1") << "exact";
    QTest::newRow("01 03 00 00 00 00 45 CA (none)") << none << hex("01030000000045CA") << hex("0183030131") << "exact";
    // 126 registers from 0 would also run past register 41, yet the answer is exception 03 and not
    // 02: the count is judged before the address range.
    QTest::newRow("01 03 00 00 00 7E C5 EA (126)") << none << hex("01030000007EC5EA") << hex("0183030131") << "exact";
    QTest::newRow("01 06 00 2A 00 01 69 C2 (register 42)") << none << hex("0106002A000169C2") << hex("018602C3A1") << "exact";
    // Register 0 is the meter's own address. The register exists, but 0 is the broadcast address,
    // so the refusal is about the value (03) and not about the register (02).
    QTest::newRow("01 06 00 00 00 00 89 CA (address 0)") << none << hex("01060000000089CA") << hex("01860302 61") << "exact";
    // A successful write is answered with an exact copy of the request.
    QTest::newRow("01 06 00 0C 04 B0 4A BD") << none << hex("0106000C04B04ABD") << hex("0106000C04B04ABD") << "exact";
    QTest::newRow("01 11 00 00 00 00 FD C9 (function 0x11)") << none << hex("011100000000FDC9") << hex("0191018C50") << "exact";
    // This row and the next two expect silence rather than an exception: a frame with a wrong CRC,
    // one for another meter, and a broadcast, which gets no reply even when it is a read.
    QTest::newRow("01 03 00 00 00 2A C4 16 (bad CRC)") << none << hex("01030000002AC416") << QByteArray() << "exact";
    QTest::newRow("02 03 00 00 00 2A C4 26 (other address)") << none << hex("02030000002AC426") << QByteArray() << "exact";
    QTest::newRow("00 03 00 00 00 2A C5 C4 (broadcast read)") << none << hex("00030000002AC5C4") << QByteArray() << "exact";
    // The stray bytes end in 01, the meter's own address. A receiver that took this 01 for the
    // start of the frame would miss the real request that follows.
    QTest::newRow("FF FF 01 + read") << none << (hex("FFFF01") + read) << full << "exact";
    QTest::newRow("pwd=9735 + read") << none << (QByteArray("pwd=9735") + read) << full << "exact";
    QTest::newRow("pwd=wrong + read") << none << (QByteArray("pwd=wrong") + read) << full << "exact";
    // One QVMS switches the meter to text mode, where a read gets no answer; the next row shows
    // that a second one switches it back.
    QTest::newRow("QVMS + read") << none << (QByteArray("QVMS") + read) << QByteArray() << "exact";
    QTest::newRow("QVMS QVMS + read") << none << (QByteArray("QVMSQVMS") + read) << full << "exact";
    // Both frames arrive in one burst. The write is echoed, and after it the read must stay
    // unanswered.
    QTest::newRow("write register 27 = 1 + read") << none << (hex("0106001B0001380D") + read) << hex("0106001B0001380D")
                                                  << "exact";
    // The echo still comes from address 1, but the new address holds at once, so the read for 2 in
    // the same burst is answered.
    QTest::newRow("write register 0 = 2 + read from 2") << none << (hex("01060000 0002080B") + hex("02030000002AC426"))
                                                        << (hex("010600000002080B") + hex(FullReplyId2)) << "exact";
    QTest::newRow("--id 2: 02 03 00 00 00 2A C4 26") << QStringList{"--id", "2"} << hex("02030000002AC426")
                                                     << hex(FullReplyId2) << "exact";
    QTest::newRow("--id 2: read for 1") << QStringList{"--id", "2"} << read << QByteArray() << "exact";

    QTest::newRow("--exception 4") << QStringList{"--exception", "4"} << read << hex("01830440F3") << "exact";
    // Only the header byte changes: register 0 in the data still says 1. The CRC differs from
    // FullReply's because it covers the altered frame, so the address is the one thing wrong with
    // the reply. The next two rows do the same for the function and the byte count.
    QTest::newRow("--reply-id 2") << QStringList{"--reply-id", "2"} << read
                                  << hex("02035400010000020304E005DC00FD00BB03B6007B03E80090251C05B4041A13880000025800000000"
                                         "0000000A007D0032280003E80064000000020000000100000000000080000003C0A8016401F615091C"
                                         "0304D20000339F")
                                  << "exact";
    QTest::newRow("--reply-function 4") << QStringList{"--reply-function", "4"} << read
                                        << hex("01045400010000020304E005DC00FD00BB03B6007B03E80090251C05B4041A13880000025800000000"
                                               "0000000A007D0032280003E80064000000020000000100000000000080000003C0A8016401F615091C"
                                               "0304D200006916")
                                        << "exact";
    // The header announces 0x52 = 82 bytes, while 84 data bytes still follow.
    QTest::newRow("--reply-bytecount 82") << QStringList{"--reply-bytecount", "82"} << read
                                          << hex("01035200010000020304E005DC00FD00BB03B6007B03E80090251C05B4041A13880000025800000000"
                                                 "0000000A007D0032280003E80064000000020000000100000000000080000003C0A8016401F615091C"
                                                 "0304D20000FCCA")
                                          << "exact";
    QTest::newRow("--truncate 45") << QStringList{"--truncate", "45"} << read << full.left(45) << "exact";
    // Offset 87 is the first of the two CRC bytes. Inverting it turns 0x82 into 0x7D.
    QTest::newRow("--corrupt-crc-every 1") << QStringList{"--corrupt-crc-every", "1"} << read
                                           << with(full, 87, static_cast<char>(0x82 ^ 0xFF)) << "exact";
    QTest::newRow("--drop-every 1") << QStringList{"--drop-every", "1"} << read << QByteArray() << "exact";
    QTest::newRow("--silent") << QStringList{"--silent"} << read << QByteArray() << "exact";
    // The counts 3 here and 5 in the next row are repeated in answers(), which adds them to the
    // expected length; change them together.
    QTest::newRow("--garbage-before 3") << QStringList{"--garbage-before", "3"} << read << full << "suffix";
    QTest::newRow("--garbage-after 5") << QStringList{"--garbage-after", "5"} << read << full << "prefix";
    QTest::newRow("--pause-mid-frame 300") << QStringList{"--pause-mid-frame", "300"} << read << full << "exact";
    QTest::newRow("--delay 200") << QStringList{"--delay", "200"} << read << full << "exact";
}

// Runs one row: sends the request to a frozen meter, collects the answer plus anything that trails
// it, and compares as the match column says.
void TestMeterSim::answers()
{
    QFETCH(QStringList, options);
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, answer);
    QFETCH(QString, match);

    SimProcess sim;
    QVERIFY(sim.start(QStringList{"--frozen"} + options));
    RawClient client(sim.device());
    QVERIFY(client.isOpen());
    client.write(request);

    int want = static_cast<int>(answer.size());
    if (match == QLatin1String("suffix"))
        want += 3;
    if (match == QLatin1String("prefix"))
        want += 5;
    QByteArray got = client.read(want, answer.isEmpty() ? 500 : 5000);
    // Nothing may follow the answer.
    got += client.read(1, 200);
    // What the garbage bytes are is not checked, only how many there are and that the correct
    // frame stands untouched at its end of the data.
    if (match == QLatin1String("suffix")) {
        QCOMPARE(got.size(), want);
        QCOMPARE(got.right(answer.size()), answer);
    } else if (match == QLatin1String("prefix")) {
        QCOMPARE(got.size(), want);
        QCOMPARE(got.left(answer.size()), answer);
    } else {
        // Compared as spaced hex so that a failure prints readable bytes.
        QCOMPARE(got.toHex(' '), answer.toHex(' '));
    }
    // An exit code of 0 also shows that the simulator survived the request.
    QCOMPARE(sim.stop(SIGTERM), 0);
}

void TestMeterSim::randomFaultsChangeLittle_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("fewestBits");
    QTest::addColumn<int>("mostBits");
    QTest::addColumn<int>("mostBytes");
    QTest::addColumn<int>("faultyOf4"); // replies 1..4 that must differ from the correct one

    // With a fault in every reply, all 4 differ; every second one gives 2 of 4, and every third
    // gives 1.
    QTest::newRow("--flip-bit-every 1 --seed 7") << QStringList{"--flip-bit-every", "1", "--seed", "7"} << 1 << 1 << 1 << 4;
    QTest::newRow("--flip-bit-every 2") << QStringList{"--flip-bit-every", "2"} << 1 << 1 << 1 << 2;
    // Up to 4 bytes may be replaced, so up to 4 * 8 = 32 bits may differ. The lower bound of 1
    // requires that a replacement really changes something.
    QTest::newRow("--replace-bytes-every 1 --seed 3") << QStringList{"--replace-bytes-every", "1", "--seed", "3"} << 1
                                                      << 32 << 4 << 4;
    // Inverting one CRC byte changes exactly 8 bits in 1 byte.
    QTest::newRow("--corrupt-crc-every 3") << QStringList{"--corrupt-crc-every", "3"} << 8 << 8 << 1 << 1;
}

// Each faulty reply keeps its length and differs from the correct one in
// the stated number of bits and bytes; the others are correct.
void TestMeterSim::randomFaultsChangeLittle()
{
    QFETCH(QStringList, options);
    QFETCH(int, fewestBits);
    QFETCH(int, mostBits);
    QFETCH(int, mostBytes);
    QFETCH(int, faultyOf4);
    SimProcess sim;
    QVERIFY(sim.start(QStringList{"--frozen"} + options));
    RawClient client(sim.device());
    QVERIFY(client.isOpen());
    const QByteArray full = hex(FullReply);
    int faulty = 0;
    for (int k = 1; k <= 4; ++k) {
        client.write(hex(ReadAll));
        const QByteArray reply = client.read(89, 5000);
        QCOMPARE(reply.size(), 89);
        int bits = 0;
        int bytes = 0;
        for (int i = 0; i < 89; ++i) {
            // The cast drops the sign extension. Where char is signed, 0x82 ^ 0x7D would otherwise
            // be an int with all 32 bits set, and the count would be 32 instead of 8.
            const int diff = static_cast<unsigned char>(reply[i] ^ full[i]);
            bits += __builtin_popcount(static_cast<unsigned>(diff));
            bytes += diff != 0;
        }
        // A reply equal to the correct one is not a faulty one, so the limits do not apply to it;
        // the count after the loop catches too few or too many faults.
        if (bits == 0)
            continue;
        ++faulty;
        QVERIFY2(bits >= fewestBits && bits <= mostBits, qPrintable(QString::number(bits)));
        QVERIFY2(bytes <= mostBytes, qPrintable(QString::number(bytes)));
    }
    QCOMPARE(faulty, faultyOf4);
}

// --dump tells a test what a moving meter sent: the values of every read.
void TestMeterSim::dumpMatchesWhatIsSent()
{
    SimProcess sim;
    QVERIFY(sim.start({"--dump"}));
    RawClient client(sim.device());
    QVERIFY(client.isOpen());
    for (int k = 1; k <= 3; ++k) {
        client.write(hex(ReadAll));
        const QByteArray reply = client.read(89, 5000);
        QCOMPARE(reply.size(), 89);
        const QStringList fields = sim.nextLine().split(QLatin1Char(' '));
        // The word "read", the number of the read counted from 1, and 42 register values in
        // decimal make 44 fields.
        QCOMPARE(fields.size(), 44);
        QCOMPARE(fields.at(0), QStringLiteral("read"));
        QCOMPARE(fields.at(1).toInt(), k);
        for (int r = 0; r < 42; ++r) {
            const int sent = (static_cast<unsigned char>(reply[3 + 2 * r]) << 8) | static_cast<unsigned char>(reply[4 + 2 * r]);
            QCOMPARE(fields.at(2 + r).toInt(), sent);
        }
        // Gives the moving readings time to change, so that the next line is not compared with the
        // same values again.
        QTest::qWait(300);
    }
    // Writes are dumped too, as register and value in decimal: 0x000C is 12 and 0x04B0 is 1200.
    client.write(hex("0106000C04B04ABD"));
    QCOMPARE(client.read(8, 5000), hex("0106000C04B04ABD"));
    QCOMPARE(sim.nextLine(), QStringLiteral("write 12 1200"));
}

// Without --frozen the readings move like a loaded battery's, and the power
// register stays the product of voltage and current.
void TestMeterSim::valuesMove()
{
    SimProcess sim;
    QVERIFY(sim.start({}));
    RawClient client(sim.device());
    QVERIFY(client.isOpen());
    // Reads all registers once. A reply of the wrong length yields an empty list, so the size
    // checks below fail before any value is looked up.
    auto registers = [&] {
        client.write(hex(ReadAll));
        const QByteArray reply = client.read(89, 5000);
        QList<int> values;
        for (int r = 0; reply.size() == 89 && r < 42; ++r)
            values.append((static_cast<unsigned char>(reply[3 + 2 * r]) << 8) | static_cast<unsigned char>(reply[4 + 2 * r]));
        return values;
    };
    const QList<int> first = registers();
    QCOMPARE(first.size(), 42);
    QTest::qWait(1500);
    const QList<int> second = registers();
    QCOMPARE(second.size(), 42);
    QVERIFY(first.at(4) != second.at(4));
    for (const QList<int>& values : {first, second}) {
        QCOMPARE(values.at(2), 0x0203); // discharging: current positive, 3 decimals
        // Register 3 counts 0.01 V, register 4 counts 0.001 A and register 6 counts 0.1 W, hence
        // the factor 10 below. With the start values, 12.48 V * 1.5 A = 18.72 W, or 187.2 against
        // a register value of 187; the tolerance of 1 allows for such rounding.
        const double volts = values.at(3) / 100.0;
        const double amps = values.at(4) / 1000.0;
        QVERIFY2(std::abs(values.at(6) - volts * amps * 10.0) <= 1.0, qPrintable(QString::number(values.at(6))));
        QVERIFY(volts > 10.0 && volts < 14.6);
        QVERIFY(values.at(5) < 4096); // above zero degrees
        // These two registers are no readings: they keep the values they have in FullReply (0x01F6
        // = 502) while the others move.
        QCOMPARE(values.at(37), 502);
        QCOMPARE(values.at(38), 0x1509);
    }
}

void TestMeterSim::textModePrintsReadings()
{
    SimProcess sim;
    QVERIFY(sim.start({"--text-period", "100"}));
    RawClient client(sim.device());
    QVERIFY(client.isOpen());
    client.write("QVMS");
    // 200 bytes is more than one short reading, so the data should span several periods of 100 ms
    // and include a line break.
    const QByteArray text = client.read(200, 3000);
    QVERIFY2(text.startsWith("U=") && text.contains("\r\n"), text.constData());
    client.write("QVMS");
    // Drains the text that was already on its way. Left unread, it would stand in front of the
    // Modbus reply checked next.
    client.read(1000, 300);
    client.write(hex(ReadAll));
    // The meter is not frozen here, so only the fixed header can be compared: address 1, function
    // 03, 84 data bytes.
    QCOMPARE(client.read(89, 5000).left(3), hex("010354"));
}

// One request is answered, the next falls into the 800 ms of silence. By the third, about 300 +
// 800 = 1100 ms have passed since the second, so the silence is over whether it began with the
// first answer or with the second request.
void TestMeterSim::silentForAWhileThenAnswersAgain()
{
    SimProcess sim;
    QVERIFY(sim.start({"--frozen", "--silent-after", "1", "--silent-for", "800"}));
    RawClient client(sim.device());
    QVERIFY(client.isOpen());
    client.write(hex(ReadAll));
    QCOMPARE(client.read(89, 5000).size(), 89);
    client.write(hex(ReadAll));
    QCOMPARE(client.read(89, 300).size(), 0);
    QTest::qWait(800);
    client.write(hex(ReadAll));
    QCOMPARE(client.read(89, 5000), hex(FullReply));
}

// One row for each kind of answer: data, the echo of a write, and an exception.
void TestMeterSim::latencyHoldsEveryAnswer_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("answer");
    QTest::newRow("read") << hex(ReadAll) << hex(FullReply);
    QTest::newRow("write register 9 = 5") << hex("01060009 000599CB") << hex("010600090005 99CB");
    QTest::newRow("read of 41..42: exception 02") << hex("01030029 000215C3") << hex("018302C0F1");
}

// --latency holds back every answer, the correct ones included, and changes
// nothing in them.
void TestMeterSim::latencyHoldsEveryAnswer()
{
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, answer);
    SimProcess sim;
    QVERIFY(sim.start({"--frozen", "--latency", "150"}));
    RawClient client(sim.device());
    QVERIFY(client.isOpen());
    QElapsedTimer timer;
    timer.start();
    client.write(request);
    // The first byte is read on its own so that the time taken is that of the start of the answer,
    // not of its end. The rest is joined to it afterwards for the comparison.
    const QByteArray first = client.read(1, 5000);
    const qint64 waited = timer.elapsed();
    QCOMPARE((first + client.read(int(answer.size()) - 1, 5000)).toHex(' '), answer.toHex(' '));
    QVERIFY2(waited >= 150, qPrintable(QStringLiteral("first byte after %1 ms").arg(waited)));
    QCOMPARE(sim.stop(SIGTERM), 0);
}

// Four simulators in turn: closing after one answer and reopening, closing after a time without
// any request, closing a time after the first request, and closing after one answer for good.
// Without --reopen-after the program must hang up and then end by itself with exit code 0.
void TestMeterSim::closeAfterHangsUpAndReopens()
{
    QTemporaryDir dir;
    const QString link = dir.filePath(QStringLiteral("meter"));
    SimProcess sim;
    QVERIFY(sim.start({"--frozen", "--close-after", "1", "--reopen-after", "100", "--link", link}));
    QCOMPARE(QFileInfo(link).symLinkTarget(), sim.device());
    {
        RawClient client(sim.device());
        QVERIFY(client.isOpen());
        client.write(hex(ReadAll));
        QCOMPARE(client.read(89, 5000), hex(FullReply));
        QVERIFY(client.hungUp(5000));
    }
    const QString reopened = sim.nextLine();
    QVERIFY2(reopened.startsWith(QLatin1String("reopened /dev/")), qPrintable(reopened));
    // The 9 characters of "reopened " are cut off, leaving the new device path. The link must
    // already point to it when the line is printed.
    QCOMPARE(QFileInfo(link).symLinkTarget(), reopened.mid(9));
    // Opened through the link, as a client would that knows nothing of the new device path.
    RawClient again(link);
    QVERIFY(again.isOpen());
    again.write(hex(ReadAll));
    QCOMPARE(again.read(89, 5000), hex(FullReply));
    QCOMPARE(sim.stop(SIGTERM), 0);
    // The simulator has to remove its link when it ends, or a dangling one would be left behind.
    QVERIFY(!QFileInfo::exists(link));

    SimProcess timed;
    QVERIFY(timed.start({"--frozen", "--close-after-ms", "300"}));
    RawClient idle(timed.device());
    QVERIFY(idle.isOpen());
    QVERIFY(idle.hungUp(5000));
    QVERIFY(timed.process().waitForFinished(5000));
    QCOMPARE(timed.process().exitCode(), 0);

    // Counted from the first request: a client that comes late is still served.
    SimProcess late;
    QVERIFY(late.start({"--frozen", "--close-after-input-ms", "300"}));
    // More than twice the 300 ms limit: had the time been counted from the start, the meter would
    // be gone before the client opens it.
    QTest::qWait(700);
    RawClient slow(late.device());
    QVERIFY(slow.isOpen());
    slow.write(hex(ReadAll));
    QCOMPARE(slow.read(89, 5000), hex(FullReply));
    QVERIFY(slow.hungUp(5000));
    QVERIFY(late.process().waitForFinished(5000));
    QCOMPARE(late.process().exitCode(), 0);

    SimProcess once;
    QVERIFY(once.start({"--frozen", "--close-after", "1"}));
    RawClient client(once.device());
    client.write(hex(ReadAll));
    QCOMPARE(client.read(89, 5000).size(), 89);
    QVERIFY(client.hungUp(5000));
    QVERIFY(once.process().waitForFinished(5000));
    QCOMPARE(once.process().exitCode(), 0);
}

void TestMeterSim::pacedAtTheBaudRate_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::newRow("sleeping") << QStringList{};
    QTest::newRow("--spin") << QStringList{"--spin"};
}

// 8 request bytes and 89 reply bytes at 10 bits a byte take 101.04 ms at 9600
// baud: the last byte must not be complete sooner, whether the meter sleeps or
// spins between bytes. Only a lower bound is checked, a slow machine just
// takes longer. Spinning, it still ends on a stop signal.
void TestMeterSim::pacedAtTheBaudRate()
{
    QFETCH(QStringList, options);
    SimProcess sim;
    QVERIFY(sim.start(QStringList{"--frozen", "--baud", "9600"} + options));
    RawClient client(sim.device());
    QVERIFY(client.isOpen());
    QElapsedTimer timer;
    timer.start();
    client.write(hex(ReadAll));
    QCOMPARE(client.read(89, 5000), hex(FullReply));
    // Taken from nanoseconds to keep the fraction: whole milliseconds would turn 101.3 into 101,
    // which is below the limit of 101.04, and fail a correct run.
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    QVERIFY2(ms >= 97 * 10 * 1000.0 / 9600, qPrintable(QString::number(ms)));
    QCOMPARE(sim.stop(SIGTERM), 0);
}

// A row asks one address on a line shared by several meters. Rows with neither an answer nor
// registers expect silence.
void TestMeterSim::severalMetersOnOneLine_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("asked");
    QTest::addColumn<QByteArray>("answer");  // exact, when not empty and not a read reply
    QTest::addColumn<QList<int>>("registers"); // registers 0, 2, 3, 4 of the read reply; empty: answer exactly

    const QStringList three{"--id", "1,2,7"};
    // As --help states: the k-th meter k x 0.5 V higher and k x 0.25 A more,
    // register 2 at 0x0102 for odd k.
    QTest::newRow("first of 1,2,7") << three << 1 << QByteArray() << QList<int>{1, 0x0203, 1248, 1500};
    // Here k is 1, as the first meter counts as 0: 12.48 + 0.5 = 12.98 V and 1.5 + 0.25 = 1.75 A.
    // Register 2 holds the decimals, 0x0102 meaning one for the voltage and two for the current,
    // so the registers show 130 and 175.
    QTest::newRow("second of 1,2,7") << three << 2 << QByteArray() << QList<int>{2, 0x0102, 130, 175};
    QTest::newRow("third of 1,2,7") << three << 7 << QByteArray() << QList<int>{7, 0x0203, 1348, 2000};
    QTest::newRow("1,2,7: none at 3") << three << 3 << QByteArray() << QList<int>{};
    // The place in the list sets the values, not the address: 6 is second in 5-8 and reads like
    // meter 2 above.
    QTest::newRow("range 5-8: 6") << QStringList{"--id", "5-8"} << 6 << QByteArray() << QList<int>{6, 0x0102, 130, 175};
    // Options after --for apply to the meter it names. This row shows meter 7 silenced, the next
    // one that meter 1 still answers.
    QTest::newRow("--for 7 --silent: 7") << three + QStringList{"--for", "7", "--silent"} << 7 << QByteArray()
                                         << QList<int>{};
    QTest::newRow("--for 7 --silent: 1") << three + QStringList{"--for", "7", "--silent"} << 1 << QByteArray()
                                         << QList<int>{1, 0x0203, 1248, 1500};
    QTest::newRow("--for 2 --exception 4: 2") << three + QStringList{"--for=2", "--exception", "4"} << 2
                                              << withCrc(hex("02 83 04")) << QList<int>{};
    QTest::newRow("--for 2 --exception 4: 7") << three + QStringList{"--for=2", "--exception", "4"} << 7 << QByteArray()
                                              << QList<int>{7, 0x0203, 1348, 2000};
    QTest::newRow("--exception 4 for all: 7") << three + QStringList{"--exception", "4"} << 7
                                              << withCrc(hex("07 83 04")) << QList<int>{};
}

void TestMeterSim::severalMetersOnOneLine()
{
    QFETCH(QStringList, options);
    QFETCH(int, asked);
    QFETCH(QByteArray, answer);
    QFETCH(QList<int>, registers);

    SimProcess sim;
    QVERIFY(sim.start(QStringList{"--frozen"} + options));
    RawClient client(sim.device());
    QVERIFY(client.isOpen());
    client.write(readOf(asked));
    if (!registers.isEmpty()) {
        const QByteArray got = client.read(89, 5000);
        QCOMPARE(got.size(), 89);
        QCOMPARE(got.left(3), QByteArray(1, char(asked)) + hex("0354"));
        // Builds the CRC anew over the first 87 bytes, which proves the last two correct without a
        // stored frame for each meter.
        QCOMPARE(withCrc(got.left(87)), got);
        QCOMPARE(QList<int>({reg(got, 0), reg(got, 2), reg(got, 3), reg(got, 4)}), registers);
    } else {
        // Asks for at least one byte even when silence is expected, so that an unwanted answer has
        // a chance to show up.
        QCOMPARE(client.read(qMax(int(answer.size()), 1), answer.isEmpty() ? 500 : 5000).toHex(' '), answer.toHex(' '));
    }
    // Only the meter asked may answer; a second one replying on the same line would leave bytes
    // here.
    QCOMPARE(client.read(1, 200), QByteArray());
    QCOMPARE(sim.stop(SIGTERM), 0);
}

void TestMeterSim::eachMeterKeepsItsOwnWrites()
{
    SimProcess sim;
    QVERIFY(sim.start({"--frozen", "--id", "1,2"}));
    RawClient client(sim.device());
    QVERIFY(client.isOpen());
    // Register 12 of meter 2 to 1300; meter 1 keeps its 1460.
    const QByteArray write = withCrc(hex("02 06 000C 0514"));
    client.write(write);
    // The echo is read before the next request, so that it does not end up in front of the read
    // reply.
    QCOMPARE(client.read(8, 5000).toHex(' '), write.toHex(' '));
    client.write(readOf(2));
    QCOMPARE(reg(client.read(89, 5000), 12), quint16(1300));
    client.write(readOf(1));
    QCOMPARE(reg(client.read(89, 5000), 12), quint16(1460));
    // A broadcast reaches both.
    client.write(withCrc(hex("00 06 000D 0400")));
    // No meter may answer a broadcast, since several would talk at once. Register 13 starts at
    // 0x041A = 1050, so reading 1024 from both meters shows that the write was carried out all the
    // same.
    QCOMPARE(client.read(1, 300), QByteArray());
    client.write(readOf(1));
    QCOMPARE(reg(client.read(89, 5000), 13), quint16(1024));
    client.write(readOf(2));
    QCOMPARE(reg(client.read(89, 5000), 13), quint16(1024));
    QCOMPARE(sim.stop(SIGTERM), 0);
}

// Exit code 2 stands for arguments that are refused, 0 for --help, and -1 marks rows where the
// simulator must run until it is stopped.
void TestMeterSim::options_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode"); // -1: starts and serves

    QTest::newRow("--help") << QStringList{"--help"} << 0;
    QTest::newRow("--bogus") << QStringList{"--bogus"} << 2;
    // This row and the next lie just outside the valid meter addresses, 1 to 247.
    QTest::newRow("--id 0") << QStringList{"--id", "0"} << 2;
    QTest::newRow("--id 248") << QStringList{"--id", "248"} << 2;
    QTest::newRow("--truncate x") << QStringList{"--truncate", "x"} << 2;
    QTest::newRow("--truncate 0") << QStringList{"--truncate", "0"} << 2;
    QTest::newRow("--drop-every 0") << QStringList{"--drop-every", "0"} << 2;
    QTest::newRow("--seed (no value)") << QStringList{"--seed"} << 2;
    QTest::newRow("--frozen=1") << QStringList{"--frozen=1"} << 2;
    // The options must be accepted together. The closing limits, 100 answers and 100000 ms, are
    // far enough away that the simulator is still running when the test stops it.
    QTest::newRow("every fault option") << QStringList{"--corrupt-crc-every", "7", "--flip-bit-every", "5", "--seed", "42",
                                                       "--replace-bytes-every", "3", "--drop-every", "11",
                                                       "--fault-every", "2", "--truncate", "88", "--garbage-before", "2",
                                                       "--garbage-after", "2", "--delay", "1", "--pause-mid-frame", "1",
                                                       "--reply-id", "3", "--reply-function", "4",
                                                       "--reply-bytecount", "82", "--exception", "1",
                                                       "--silent-after", "100", "--silent-for", "10",
                                                       "--close-after", "100", "--close-after-ms", "100000",
                                                       "--reopen-after", "10", "--baud", "115200", "--password", "1234",
                                                       "--text-period", "500", "--latency", "20", "--dump"}
                                        << -1;
    QTest::newRow("--id=7 --delay=5") << QStringList{"--id=7", "--delay=5"} << -1;
    QTest::newRow("--id 1,2,2") << QStringList{"--id", "1,2,2"} << 2;
    QTest::newRow("--id 3-2") << QStringList{"--id", "3-2"} << 2;
    QTest::newRow("--id 1,") << QStringList{"--id", "1,"} << 2;
    QTest::newRow("--for 3 outside --id") << QStringList{"--id", "1,2", "--for", "3", "--silent"} << 2;
    // The baud rate belongs to the whole line, so it is refused once --for has picked one meter; a
    // delay, in the next row, is accepted there.
    QTest::newRow("--baud after --for") << QStringList{"--id", "1,2", "--for", "2", "--baud", "9600"} << 2;
    QTest::newRow("--for 2 --delay 5") << QStringList{"--id", "1,2", "--for", "2", "--delay", "5"} << -1;
}

void TestMeterSim::options()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    SimProcess sim;
    // These runs end without offering a device, so the process is started directly instead of
    // through start(), which goes by the device line printed first.
    if (exitCode >= 0) {
        QProcess& p = sim.process();
        p.start(QStringLiteral(METER_SIM_PATH), arguments);
        QVERIFY(p.waitForFinished(5000));
        QCOMPARE(p.exitCode(), exitCode);
        const QByteArray out = p.readAllStandardOutput();
        if (exitCode == 0) {
            for (const char* option : {"--corrupt-crc-every", "--flip-bit-every", "--seed", "--replace-bytes-every",
                                       "--drop-every", "--truncate", "--garbage-before", "--garbage-after", "--delay",
                                       "--pause-mid-frame", "--silent", "--silent-after", "--silent-for",
                                       "--close-after", "--reply-id", "--reply-function", "--reply-bytecount",
                                       "--exception", "--frozen", "--dump", "--link", "--id", "--baud", "--password",
                                       "--latency", "--for"})
                QVERIFY2(out.contains(option), option);
        } else {
            // Errors go to stderr alone, because whoever starts the simulator takes the first line
            // on stdout for the device.
            QVERIFY(out.isEmpty());
            QVERIFY(!p.readAllStandardError().isEmpty());
        }
        return;
    }
    QVERIFY(sim.start(arguments));
    QCOMPARE(sim.stop(SIGTERM), 0);
}

void TestMeterSim::endsOnSignals_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
}

void TestMeterSim::endsOnSignals()
{
    QFETCH(int, signal);
    QTemporaryDir dir;
    const QString link = dir.filePath(QStringLiteral("meter"));
    SimProcess sim;
    // At 1200 baud the 89 reply bytes take about 740 ms, so a signal sent after the first byte
    // arrives while the reply is still going out.
    QVERIFY(sim.start({"--link", link, "--baud", "1200"}));
    RawClient client(link);
    QVERIFY(client.isOpen());
    // Also while it is in the middle of a slow reply.
    client.write(hex(ReadAll));
    QVERIFY(!client.read(1, 5000).isEmpty());
    QCOMPARE(sim.stop(signal), 0);
    QVERIFY(!QFileInfo::exists(link));
}

// The shell starts the simulator in the background, prints its process id and exits after half a
// second, leaving it without its parent. It must then end without any signal from the test.
void TestMeterSim::endsWhenItsParentEnds()
{
    QProcess shell;
    // The argument after the script becomes $0, so the path needs no quoting inside the script
    // text. Sending the simulator's output to /dev/null leaves the process id as the only thing on
    // the shell's stdout.
    shell.start(QStringLiteral("/bin/sh"),
                {QStringLiteral("-c"), QStringLiteral("\"$0\" --frozen >/dev/null & echo $!; sleep 0.5"),
                 QStringLiteral(METER_SIM_PATH)});
    QVERIFY(shell.waitForFinished(5000));
    const pid_t pid = static_cast<pid_t>(shell.readAllStandardOutput().trimmed().toInt());
    // toInt gives 0 for text that is no number, so this also catches a shell that printed
    // something else.
    QVERIFY(pid > 0);
    // The simulator is not a child of this test and cannot be waited for, so its state is polled
    // until it is gone.
    QTRY_VERIFY_WITH_TIMEOUT(!isRunning(pid), 5000);
}

// Runs the tests with a QCoreApplication, so no display is needed. The moc file has to be included
// below because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TestMeterSim)
#include "tst_metersim.moc"
