// The frame decoder against frames built by independent implementations:
// pymodbus 3.0 (tests/modbus/decoder-frames.py prints them) and libmodbus,
// which answers our read in-process, and frames cut or spoiled by hand from
// those.

#include "modbus/framedecoder.h"

#include <QByteArray>
#include <QtTest>

#include <modbus.h>

#include <unistd.h>

#include <vector>

namespace {

// Device 1 is asked for 0x2A = 42 registers from address 0; the write below puts 0x04B0 = 1200
// into register 0x0C = 12.
const char* const ReadRequest = "01 03 00 00 00 2A C4 15";
const char* const WriteRequest = "01 06 00 0C 04 B0 4A BD";
// pymodbus ReadHoldingRegistersResponse of the values 0..41.
const char* const ReplyBody =
    "00 00 00 01 00 02 00 03 00 04 00 05 00 06 00 07 00 08 00 09 00 0A 00 0B 00 0C 00 0D 00 0E 00 0F 00 10 00 11 "
    "00 12 00 13 00 14 00 15 00 16 00 17 00 18 00 19 00 1A 00 1B 00 1C 00 1D 00 1E 00 1F 00 20 00 21 00 22 00 23 "
    "00 24 00 25 00 26 00 27 00 28 00 29";

// fromHex skips characters that are not hex digits, so frames can be written with spaces between
// their bytes.
QByteArray hex(const QByteArray& text)
{
    return QByteArray::fromHex(text);
}

// Three head bytes, 84 data bytes and two CRC bytes make 89. The CRC is taken as given, not
// computed, so a changed head needs a new one unless a bad CRC is wanted.
QByteArray reply(const char* head, const char* crc)
{
    return hex(QByteArray(head) + ' ' + ReplyBody + ' ' + crc);
}

// Only a view: the pointer holds as long as the array lives and is not changed.
const std::uint8_t* data(const QByteArray& bytes)
{
    return reinterpret_cast<const std::uint8_t*>(bytes.constData());
}

// There is no default case, so a compiler can warn when a new kind lacks a name; "?" is left for a
// value that matches no case.
const char* kindName(FrameKind kind)
{
    switch (kind) {
    case FrameKind::ReadRequest: return "ReadRequest";
    case FrameKind::WriteRequest: return "WriteRequest";
    case FrameKind::PasswordCommand: return "PasswordCommand";
    case FrameKind::TextCommand: return "TextCommand";
    case FrameKind::UnknownSent: return "UnknownSent";
    case FrameKind::ReadReply: return "ReadReply";
    case FrameKind::WriteEcho: return "WriteEcho";
    case FrameKind::ExceptionReply: return "ExceptionReply";
    case FrameKind::OtherDevice: return "OtherDevice";
    case FrameKind::WrongFunction: return "WrongFunction";
    case FrameKind::WrongByteCount: return "WrongByteCount";
    case FrameKind::CrcError: return "CrcError";
    case FrameKind::IncompleteReply: return "IncompleteReply";
    case FrameKind::IncompleteRest: return "IncompleteRest";
    case FrameKind::StrayBytes: return "StrayBytes";
    }
    return "?";
}

// The kind and the fields that carry a value, in a fixed order.
QString describe(const DecodedFrame& d)
{
    QStringList parts{QString::fromLatin1(kindName(d.kind))};
    // A negative field counts as absent and is left out, while 0 is a real value and is printed,
    // as in address=0.
    const auto add = [&](const char* name, int value) {
        if (value >= 0)
            parts << QStringLiteral("%1=%2").arg(QLatin1String(name)).arg(value);
    };
    add("device", d.device);
    add("function", d.function);
    add("address", d.address);
    add("count", d.count);
    add("value", d.value);
    add("byteCount", d.byteCount);
    add("code", d.exceptionCode);
    add("expected", d.expected);
    if (d.echoDiffers)
        parts << QStringLiteral("echoDiffers");
    if (d.joinedCrcGood)
        parts << QStringLiteral("joinedCrcGood");
    if (!d.text.empty())
        parts << QStringLiteral("text=") + QString::fromStdString(d.text);
    // These two parts are always present, so each expected string ends in the length and the
    // verdict of isError.
    parts << QStringLiteral("length=%1").arg(d.length) << (d.isError() ? QStringLiteral("error") : QStringLiteral("ok"));
    return parts.join(' ');
}

// libmodbus as the meter, without a line: it answers one request into a pipe.
QByteArray libmodbusAnswer(const QByteArray& request, int registers)
{
    // The answer fits the pipe's buffer, so one thread can write it and read it back afterwards.
    // An empty result means failure, which the calling test rejects.
    int fds[2];
    if (::pipe(fds) != 0)
        return {};
    // Creating the context does not open the device; the pipe's write end set below takes the
    // place of the serial line.
    modbus_t* ctx = modbus_new_rtu("/dev/null", 9600, 'N', 8, 1);
    modbus_set_slave(ctx, 1);
    modbus_set_socket(ctx, fds[1]);
    modbus_mapping_t* mapping = modbus_mapping_new(0, 0, registers, 0);
    // Register i holds i, the same values as in ReplyBody.
    for (int i = 0; i < registers; ++i)
        mapping->tab_registers[i] = std::uint16_t(i);
    modbus_reply(ctx, data(request), int(request.size()), mapping);
    // Detaches the descriptor from the context, since this function closes it itself.
    modbus_set_socket(ctx, -1);
    modbus_mapping_free(mapping);
    modbus_free(ctx);
    ::close(fds[1]);
    // An RTU frame has at most 256 bytes, so 300 leave room. The write end is closed by now, so if
    // nothing was written the read returns 0 instead of waiting forever.
    QByteArray answer(300, '\0');
    const ssize_t n = ::read(fds[0], answer.data(), answer.size());
    ::close(fds[0]);
    answer.resize(n > 0 ? n : 0);
    return answer;
}

} // namespace

// The slots with a _data partner run once per row of its table; pausedReplyRest stands alone
// because its pieces are built from one another and need the earlier piece as an extra argument.
class TestFrameDecoder : public QObject {
    Q_OBJECT
private slots:
    void frames_data();
    void frames();
    void libmodbusAnswers_data();
    void libmodbusAnswers();
    void pausedReplyRest();
    void strayPrefix_data();
    void strayPrefix();
};

// Each row gives the direction, the frame, the request before it (empty when nothing was asked)
// and the text that describe must return. The number after expected= depends on the kind: a
// device, a function, a byte count or a frame length.
void TestFrameDecoder::frames_data()
{
    QTest::addColumn<bool>("sent");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QString>("expected");

    const QByteArray read = hex(ReadRequest);
    const QByteArray write = hex(WriteRequest);
    const QByteArray good = reply("01 03 54", "2F 77");

    QTest::newRow("01 03 00 00 00 2A C4 15") << true << read << QByteArray()
        << "ReadRequest device=1 function=3 address=0 count=42 length=8 ok";
    QTest::newRow("07 03 00 00 00 2A C4 73") << true << hex("07 03 00 00 00 2A C4 73") << QByteArray()
        << "ReadRequest device=7 function=3 address=0 count=42 length=8 ok";
    QTest::newRow("01 06 00 0C 04 B0 4A BD") << true << write << QByteArray()
        << "WriteRequest device=1 function=6 address=12 value=1200 length=8 ok";
    QTest::newRow("QVMS") << true << QByteArray("QVMS") << QByteArray()
        << "TextCommand text=QVMS length=4 ok";
    // The expected text has no text= part, unlike the command above: the decoder must not hand the
    // password on.
    QTest::newRow("pwd=9735") << true << QByteArray("pwd=9735") << QByteArray()
        << "PasswordCommand length=8 ok";
    QTest::newRow("pwd=") << true << QByteArray("pwd=") << QByteArray() << "PasswordCommand length=4 ok";
    // A sent frame with a bad CRC is merely unknown; it is not rated as an error.
    QTest::newRow("01 03 00 00 00 2A C4 16 (bad CRC)") << true << hex("01 03 00 00 00 2A C4 16") << QByteArray()
        << "UnknownSent length=8 ok";

    QTest::newRow("read reply 0..41") << false << good << read << "ReadReply device=1 function=3 byteCount=84 length=89 ok";
    QTest::newRow("read reply, nothing asked") << false << good << QByteArray()
        << "ReadReply device=1 function=3 byteCount=84 length=89 ok";
    QTest::newRow("01 06 00 0C 04 B0 4A BD echo") << false << write << write
        << "WriteEcho device=1 function=6 address=12 value=1200 length=8 ok";
    // 0x03E8 is 1000 where 1200 was written. The frame keeps the kind WriteEcho, and the differing
    // value alone makes it an error.
    QTest::newRow("01 06 00 0C 03 E8 49 77 echo of another value") << false << hex("01 06 00 0C 03 E8 49 77") << write
        << "WriteEcho device=1 function=6 address=12 value=1000 echoDiffers length=8 error";

    // An exception reply sets bit 7 of the function, 0x03 to 0x83, and the decoder reports the
    // function without it. The third byte is the code, so 0A gives 10.
    const QList<std::pair<const char*, int>> exceptions{{"01 83 01 80 F0", 1}, {"01 83 02 C0 F1", 2},
        {"01 83 03 01 31", 3}, {"01 83 04 40 F3", 4}, {"01 83 05 81 33", 5}, {"01 83 06 C1 32", 6},
        {"01 83 0A C1 37", 10}, {"01 83 0B 00 F7", 11}};
    for (const auto& [frame, code] : exceptions)
        QTest::newRow(frame) << false << hex(frame) << read
            << QStringLiteral("ExceptionReply device=1 function=3 code=%1 length=5 error").arg(code);
    QTest::newRow("01 86 03 02 61") << false << hex("01 86 03 02 61") << write
        << "ExceptionReply device=1 function=6 code=3 length=5 error";
    // 0x86 does not refuse the function that was asked, so it is reported unchanged as 134, with
    // the asked function 3 as expected.
    QTest::newRow("01 86 03 02 61 after a read") << false << hex("01 86 03 02 61") << read
        << "WrongFunction device=1 function=134 expected=3 length=5 error";

    QTest::newRow("reply from device 2") << false << reply("02 03 54", "9E B1") << read
        << "OtherDevice device=2 function=3 expected=1 length=89 error";
    QTest::newRow("function 04 reply") << false << reply("01 04 54", "C4 38") << read
        << "WrongFunction device=1 function=4 expected=3 length=89 error";
    // A register takes six characters with its spaces, so 41 * 6 - 1 keeps 41 registers without
    // the trailing space. They fill 0x52 = 82 bytes, and the frame has 3 + 82 + 2 = 87.
    const QByteArray short41 = hex(QByteArray("01 03 52 ") + QByteArray(ReplyBody).left(41 * 6 - 1) + " C0 59");
    QTest::newRow("byte count 0x52") << false << short41 << read
        << "WrongByteCount device=1 function=3 byteCount=82 expected=84 length=87 error";

    QByteArray badCrc = good;
    // Offset 88 is the last of the 89 bytes, the high byte of the CRC.
    badCrc[88] = char(badCrc[88] ^ 0xFF);
    QTest::newRow("read reply, CRC high byte inverted") << false << badCrc << read
        << "CrcError device=1 function=3 expected=89 length=89 error";
    QByteArray badAddress = good;
    // Device 129 did not answer here; the byte is damaged. The CRC must therefore be judged before
    // the address, or this would be reported as OtherDevice.
    badAddress[0] = char(0x81);
    QTest::newRow("read reply, address bit 7 flipped") << false << badAddress << read
        << "CrcError device=129 function=3 expected=89 length=89 error";
    // The extra byte shifts the CRC's place, so the check fails although the first 89 bytes are a
    // good reply.
    QTest::newRow("read reply and one more byte") << false << good + hex("00") << read
        << "CrcError device=1 function=3 expected=89 length=90 error";

    QTest::newRow("first 44 bytes of the reply") << false << good.left(44) << read
        << "IncompleteReply device=1 function=3 expected=89 length=44 error";
    // With one byte there is no function to report, and the expected length comes from the
    // request: 3 + 2 * 42 + 2 = 89.
    QTest::newRow("01") << false << hex("01") << read << "IncompleteReply device=1 expected=89 length=1 error";
    // The second byte already marks an exception reply, so 5 bytes are expected and not 89.
    QTest::newRow("01 83") << false << hex("01 83") << read
        << "IncompleteReply device=1 function=131 expected=5 length=2 error";
    QTest::newRow("01 06 00 0C (echo cut)") << false << hex("01 06 00 0C") << write
        << "IncompleteReply device=1 function=6 expected=8 length=4 error";
    // These bytes do not start like an answer to the request, so they are stray and not
    // incomplete. The first two are still reported as device and function.
    QTest::newRow("FF 00 12") << false << hex("FF 00 12") << read << "StrayBytes device=255 function=0 length=3 error";
    QTest::newRow("FF 00 12, nothing asked") << false << hex("FF 00 12") << QByteArray()
        << "StrayBytes device=255 function=0 length=3 error";
    // The row name escapes the line end, while the bytes and the expected text hold the real CR
    // and LF. Device 86 and function 61 are the characters V and =.
    QTest::newRow("V=12.48 I=1.500\\r\\n") << false << QByteArray("V=12.48 I=1.500\r\n") << read
        << "StrayBytes device=86 function=61 text=V=12.48 I=1.500\r\n length=17 error";
    // A line end alone gives no text= part.
    QTest::newRow("0D 0A") << false << hex("0D 0A") << read << "StrayBytes device=13 function=10 length=2 error";
    QTest::newRow("10 write multiple echo, nothing asked") << false << hex("01 10 00 00 00 02 41 C8") << QByteArray()
        << "WrongFunction device=1 function=16 length=8 error";
    // The cut falls inside register 20: its low byte 0x14 is read as device 20 and the high byte
    // of register 21 as function 0. pausedReplyRest decodes the same bytes with their head known.
    QTest::newRow("last 45 bytes of the reply, no piece before") << false << good.right(45) << read
        << "StrayBytes device=20 function=0 length=45 error";
}

// Comparing one string checks the fields together, so a field that is set unexpectedly fails the
// row as well.
void TestFrameDecoder::frames()
{
    QFETCH(bool, sent);
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, request);
    QFETCH(QString, expected);
    const DecodedFrame d = decodeFrame(sent ? FrameDirection::Sent : FrameDirection::Received, data(bytes),
                                       std::size_t(bytes.size()), data(request), std::size_t(request.size()));
    QCOMPARE(describe(d), expected);
}

// libmodbus answers our own requests as a server with this many registers.
void TestFrameDecoder::libmodbusAnswers_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<int>("registers");
    QTest::addColumn<QString>("expected");
    QTest::newRow("read of 42 from 42 registers") << hex(ReadRequest) << 42
        << "ReadReply device=1 function=3 byteCount=84 length=89 ok";
    // Ten registers have the addresses 0 to 9, so reading 42 of them, or writing register 12 in
    // the last row, is refused with code 2, illegal data address.
    QTest::newRow("read of 42 from 10 registers") << hex(ReadRequest) << 10
        << "ExceptionReply device=1 function=3 code=2 length=5 error";
    QTest::newRow("write of register 12 with 42 registers") << hex(WriteRequest) << 42
        << "WriteEcho device=1 function=6 address=12 value=1200 length=8 ok";
    QTest::newRow("write of register 12 with 10 registers") << hex(WriteRequest) << 10
        << "ExceptionReply device=1 function=6 code=2 length=5 error";
}

void TestFrameDecoder::libmodbusAnswers()
{
    QFETCH(QByteArray, request);
    QFETCH(int, registers);
    QFETCH(QString, expected);
    const QByteArray answer = libmodbusAnswer(request, registers);
    // Stops here when libmodbus gave nothing, before an empty frame reaches the decoder.
    QVERIFY(!answer.isEmpty());
    const DecodedFrame d = decodeFrame(FrameDirection::Received, data(answer), std::size_t(answer.size()),
                                       data(request), std::size_t(request.size()));
    QCOMPARE(describe(d), expected);
}

// A reply paused in the middle comes as two pieces; the second is the rest of
// the first, and together they hold the CRC.
void TestFrameDecoder::pausedReplyRest()
{
    const QByteArray read = hex(ReadRequest);
    const QByteArray good = reply("01 03 54", "2F 77");
    // The first 44 of 89 bytes, which leaves 45 for the rest; that is the expected=45 below.
    const std::vector<std::uint8_t> head(good.cbegin(), good.cbegin() + 44);
    const QByteArray rest = good.mid(44);
    DecodedFrame d = decodeFrame(FrameDirection::Received, data(rest), std::size_t(rest.size()), data(read), 8, &head);
    QCOMPARE(describe(d), QStringLiteral("IncompleteRest device=20 function=0 expected=45 joinedCrcGood length=45 error"));

    QByteArray spoiled = rest;
    // Offset 10 of the rest is offset 54 of the reply, a data byte. The length still fits the
    // head, so the kind stays IncompleteRest and just joinedCrcGood disappears.
    spoiled[10] = char(spoiled[10] ^ 0x01);
    d = decodeFrame(FrameDirection::Received, data(spoiled), std::size_t(spoiled.size()), data(read), 8, &head);
    QCOMPARE(describe(d), QStringLiteral("IncompleteRest device=20 function=0 expected=45 length=45 error"));

    // More than the rest of the head is not its rest.
    const QByteArray tooLong = rest + hex("00 00");
    d = decodeFrame(FrameDirection::Received, data(tooLong), std::size_t(tooLong.size()), data(read), 8, &head);
    QCOMPARE(d.kind, FrameKind::StrayBytes);
}

// A prefix counts when the bytes after it have the header and the exact length of an answer to the
// request. The result 0 covers both a frame without a prefix and bytes in which no such answer is
// found.
void TestFrameDecoder::strayPrefix_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<int>("stray");
    const QByteArray read = hex(ReadRequest);
    const QByteArray good = reply("01 03 54", "2F 77");
    QByteArray badCrc = good;
    // Offset 87 is the low byte of the CRC. The prefix is still 3 in the row that uses this frame,
    // so the search must not depend on a good CRC.
    badCrc[87] = char(badCrc[87] ^ 0xFF);
    QTest::newRow("AA BB CC + read reply") << hex("AA BB CC") + good << read << 3;
    QTest::newRow("AA BB CC + read reply with a bad CRC") << hex("AA BB CC") + badCrc << read << 3;
    // The answer behind the prefix may also be a refusal: 6 bytes less the 5 of the exception
    // reply leave 1.
    QTest::newRow("AA + 01 83 02 C0 F1") << hex("AA") + hex("01 83 02 C0 F1") << read << 1;
    QTest::newRow("read reply") << good << read << 0;
    QTest::newRow("AA BB CC + read reply, nothing asked") << hex("AA BB CC") + good << QByteArray() << 0;
    QTest::newRow("AA BB CC + reply from device 2") << hex("AA BB CC") + reply("02 03 54", "9E B1") << read << 0;
    // The CRC does not belong to this head, but the byte count already rules the frame out: 0x52
    // is not the 84 that was asked for.
    QTest::newRow("AA BB CC + reply with byte count 0x52") << hex("AA BB CC") + reply("01 03 52", "2F 77") << read << 0;
    QTest::newRow("AA BB CC DD EE") << hex("AA BB CC DD EE") << read << 0;
    // The surplus byte is at the end, and bytes after the answer are not a prefix.
    QTest::newRow("read reply + AA") << good + hex("AA") << read << 0;
}

void TestFrameDecoder::strayPrefix()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, request);
    QFETCH(int, stray);
    // QCOMPARE wants the same type on both sides, hence the cast to the column's int.
    QCOMPARE(int(strayPrefixLength(data(bytes), std::size_t(bytes.size()), data(request), std::size_t(request.size()))),
             stray);
}

// No application object is created: the decoder is called directly and the pipe is read without an
// event loop.
QTEST_APPLESS_MAIN(TestFrameDecoder)
#include "tst_framedecoder.moc"
