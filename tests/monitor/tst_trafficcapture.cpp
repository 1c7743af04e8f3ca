// Grouping of the bytes on the line into monitor lines, with line times given
// by hand: silences at the baud rate's 3.5 characters, tables claiming their
// bytes, stray bytes in front of an answer, the password, the ring's bound.

#include "monitor/trafficcapture.h"

#include "linekinds.h"

#include "monitor/framedescription.h"

#include "modbus/crc16.h"

#include <QtTest>

#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes readRequest()
{
    return {0x01, 0x03, 0x00, 0x00, 0x00, 0x2A, 0xC4, 0x15};
}

// A read reply of the values 0..41 from device 1 (the frame pymodbus builds).
Bytes goodReply()
{
    Bytes r{0x01, 0x03, 0x54};
    for (int v = 0; v < 42; ++v) {
        r.push_back(0);
        r.push_back(std::uint8_t(v));
    }
    r.push_back(0x2F);
    r.push_back(0x77);
    return r;
}

Bytes hexBytes(const char* hex)
{
    const QByteArray b = QByteArray::fromHex(hex);
    return Bytes(b.begin(), b.end());
}

QByteArray hexOf(const Bytes& bytes)
{
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())).toHex(' ').toUpper();
}

// Bytes as a socket delivers them: all of a segment at once.
void feedAt(TrafficCapture& c, const Bytes& bytes, std::int64_t timeUs)
{
    for (const std::uint8_t b : bytes)
        c.received(b, timeUs);
}

// The Modbus TCP frames of a read of the 42 registers of unit 1 as the
// Modbus TCP standard lays them out: transaction id, protocol 0, the length
// of what follows (unit id and PDU), unit id, PDU; no CRC.
Bytes mbapRequest(std::uint16_t transaction)
{
    Bytes adu{std::uint8_t(transaction >> 8), std::uint8_t(transaction), 0x00, 0x00, 0x00, 0x06, 0x01};
    const Bytes pdu = hexBytes("03 00 00 00 2A");
    adu.insert(adu.end(), pdu.begin(), pdu.end());
    return adu;
}

Bytes mbapReply(std::uint16_t transaction)
{
    // 87 = unit id, function, byte count and 84 data bytes.
    Bytes adu{std::uint8_t(transaction >> 8), std::uint8_t(transaction), 0x00, 0x00, 0x00, 0x57, 0x01};
    const Bytes reply = goodReply();
    adu.insert(adu.end(), reply.begin() + 1, reply.end() - 2);
    return adu;
}

// Feeds bytes one per `stepUs` from `startUs`, with a pause of `pauseUs` before byte `pauseAt`.
std::int64_t feed(TrafficCapture& c, const Bytes& bytes, std::int64_t startUs, std::int64_t stepUs,
                  std::size_t pauseAt = SIZE_MAX, std::int64_t pauseUs = 0)
{
    std::int64_t t = startUs;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i == pauseAt)
            t += pauseUs;
        c.received(bytes[i], t);
        t += stepUs;
    }
    return t;
}


} // namespace

class TestTrafficCapture : public QObject {
    Q_OBJECT
private slots:
    void silence_data();
    void silence();
    void silenceTimes_data();
    void silenceTimes();
    void lateRead_data();
    void lateRead();
    void tableClaimsItsBytes();
    void tableClaimsLinesAlreadyShown();
    void restAfterNextRequest();
    void strayBytesBeforeAnswer();
    void passwordNeverKept();
    void noAnswer();
    void ringBound();
    void clearKeepsNumbersRising();
    void rtuOverTcpFramesByLength_data();
    void rtuOverTcpFramesByLength();
    void modbusTcpAsOnTheWire();
    void modbusTcpStaleAndGarbled();
    void deviceOfEachLine_data();
    void deviceOfEachLine();
};

void TestTrafficCapture::silenceTimes_data()
{
    QTest::addColumn<int>("baud");
    QTest::addColumn<qint64>("silenceUs");
    // 3.5 characters of 10 bits, rounded up; fixed at 1.75 ms above 19200 baud.
    QTest::newRow("2400") << 2400 << qint64(14584);
    QTest::newRow("9600") << 9600 << qint64(3646);
    QTest::newRow("19200") << 19200 << qint64(1823);
    QTest::newRow("38400") << 38400 << qint64(1750);
    QTest::newRow("115200") << 115200 << qint64(1750);
}

void TestTrafficCapture::silenceTimes()
{
    QFETCH(int, baud);
    QFETCH(qint64, silenceUs);
    TrafficCapture c;
    c.setBaudRate(baud);
    QCOMPARE(c.silenceUs(), silenceUs);
}

// A reply that is not rendered (its CRC spoiled) with one pause in the middle:
// it stays one line while the pause is shorter than 3.5 characters.
void TestTrafficCapture::silence_data()
{
    QTest::addColumn<int>("baud");
    QTest::addColumn<qint64>("stepUs");
    QTest::addColumn<qint64>("pauseUs");
    QTest::addColumn<QStringList>("lines");
    const QStringList one{"read request 8", "crc error 89"};
    const QStringList two{"read request 8", "incomplete 44", "rest 45"};
    // 9600 baud: a byte every 1042 µs; the pause adds to that.
    QTest::newRow("9600, no pause") << 9600 << qint64(1042) << qint64(0) << one;
    QTest::newRow("9600, 2 ms pause") << 9600 << qint64(1042) << qint64(2000) << one;
    QTest::newRow("9600, 3 ms pause") << 9600 << qint64(1042) << qint64(3000) << two;
    QTest::newRow("9600, 50 ms pause") << 9600 << qint64(1042) << qint64(50000) << two;
    QTest::newRow("115200, no pause") << 115200 << qint64(87) << qint64(0) << one;
    QTest::newRow("115200, 1.5 ms pause") << 115200 << qint64(87) << qint64(1500) << one;
    QTest::newRow("115200, 2 ms pause") << 115200 << qint64(87) << qint64(2000) << two;
    QTest::newRow("115200, 3 ms pause") << 115200 << qint64(87) << qint64(3000) << two;
}

void TestTrafficCapture::silence()
{
    QFETCH(int, baud);
    QFETCH(qint64, stepUs);
    QFETCH(qint64, pauseUs);
    QFETCH(QStringList, lines);
    TrafficCapture c;
    c.setBaudRate(baud);
    const Bytes request = readRequest();
    c.sent(request.data(), request.size(), 1000);
    Bytes reply = goodReply();
    reply[88] ^= 0xFF;
    const std::int64_t end = feed(c, reply, 10000, stepUs, 44, pauseUs);
    c.settleQuiet(end + 300000, 200000);
    QCOMPARE(lineKinds(c), lines);
    if (pauseUs == 0)
        QCOMPARE(c.frames().back()->startUs, qint64(10000));
}

// The reader thread came late and found several bytes waiting, or the
// sender stalled and caught up: the gap before those bytes is no silence as
// long as they fill it, arriving faster than the line can carry them.
void TestTrafficCapture::lateRead_data()
{
    QTest::addColumn<qint64>("gapUs");
    QTest::addColumn<int>("burst");     // bytes right after the gap
    QTest::addColumn<qint64>("burstStepUs"); // between them: 0 in one read
    QTest::addColumn<int>("lines");
    // 9600 baud: 1042 µs a character, silence above 3646 µs.
    QTest::newRow("7.2 ms, 6 bytes in one read") << qint64(7252) << 6 << qint64(0) << 1;
    QTest::newRow("7.2 ms, 6 bytes 5 us apart") << qint64(7252) << 6 << qint64(5) << 1;
    QTest::newRow("7.2 ms, 1 byte") << qint64(7252) << 1 << qint64(0) << 2;
    QTest::newRow("7.2 ms, 6 bytes at the line's pace") << qint64(7252) << 6 << qint64(1042) << 2;
    QTest::newRow("10 ms, 6 bytes in one read") << qint64(10000) << 6 << qint64(0) << 2;
    QTest::newRow("4.6 ms, 2 bytes in one read") << qint64(4600) << 2 << qint64(0) << 1;
}

void TestTrafficCapture::lateRead()
{
    QFETCH(qint64, gapUs);
    QFETCH(int, burst);
    QFETCH(qint64, burstStepUs);
    QFETCH(int, lines);
    TrafficCapture c;
    c.setBaudRate(9600);
    const Bytes request = readRequest();
    c.sent(request.data(), request.size(), 1000);
    Bytes reply = goodReply();
    reply[88] ^= 0xFF;
    std::int64_t t = 10000;
    for (std::size_t i = 0; i < 40; ++i, t += 1042)
        c.received(reply[i], t);
    t += gapUs - 1042;
    std::size_t i = 40;
    for (int k = 0; k < burst; ++k, t += burstStepUs)
        c.received(reply[i++], t);
    for (t += 1042; i < reply.size(); ++i, t += 1042)
        c.received(reply[i], t);
    c.settleQuiet(t + 300000, 200000);
    QCOMPARE(int(c.frames().size()) - 1, lines);
}

// What the reply assembly rendered is one line, whatever pauses lay in it.
void TestTrafficCapture::tableClaimsItsBytes()
{
    TrafficCapture c;
    c.setBaudRate(115200);
    const Bytes request = readRequest();
    c.sent(request.data(), request.size(), 1000);
    const Bytes reply = goodReply();
    feed(c, reply, 10000, 87, 44, 5000);
    c.rendered(reply.data(), reply.size());
    QCOMPARE(lineKinds(c), (QStringList{"read request 8", "read reply 89 rendered"}));
    QVERIFY(c.frames().back()->pausedInside);
    QVERIFY(c.frames().back()->longestGapUs >= 5000);
    QCOMPARE(c.pendingBytes(), std::size_t(0));
}

// A pause long enough for the first half to be shown already; the table
// rendered when the rest arrives takes that line back.
void TestTrafficCapture::tableClaimsLinesAlreadyShown()
{
    TrafficCapture c;
    c.setBaudRate(9600);
    const Bytes request = readRequest();
    c.sent(request.data(), request.size(), 1000);
    const Bytes reply = goodReply();
    const Bytes head(reply.begin(), reply.begin() + 44);
    const Bytes rest(reply.begin() + 44, reply.end());
    const std::int64_t t = feed(c, head, 10000, 1042);
    c.settleQuiet(t + 300000, 200000);
    QCOMPARE(lineKinds(c), (QStringList{"read request 8", "incomplete 44"}));
    const std::uint64_t revision = c.revision();
    feed(c, rest, t + 400000, 1042);
    c.rendered(reply.data(), reply.size());
    QCOMPARE(lineKinds(c), (QStringList{"read request 8", "read reply 89 rendered"}));
    QVERIFY(c.revision() != revision);
    QCOMPARE(c.frames().back()->startUs, qint64(10000));
}

// The next read went out during the pause: the rest of the paused reply comes
// after it, and is still told as that reply's rest.
void TestTrafficCapture::restAfterNextRequest()
{
    TrafficCapture c;
    c.setBaudRate(115200);
    const Bytes request = readRequest();
    const Bytes reply = goodReply();
    c.sent(request.data(), request.size(), 1000);
    std::int64_t t = feed(c, Bytes(reply.begin(), reply.begin() + 44), 2000, 87);
    c.sent(request.data(), request.size(), t + 500000);
    t = feed(c, Bytes(reply.begin() + 44, reply.end()), t + 1500000, 87);
    c.settleQuiet(t + 300000, 200000);
    QCOMPARE(lineKinds(c), (QStringList{"read request 8", "incomplete 44", "read request 8", "rest, joined good 45"}));
}

void TestTrafficCapture::strayBytesBeforeAnswer()
{
    TrafficCapture c;
    c.setBaudRate(115200);
    const Bytes request = readRequest();
    const Bytes garbage{0xAA, 0x55, 0x13, 0x00, 0xFE, 0x7F, 0x80};
    Bytes line = garbage;
    const Bytes reply = goodReply();
    line.insert(line.end(), reply.begin(), reply.end());

    // Rendered: the table claims its 89 bytes, the rest is stray.
    c.sent(request.data(), request.size(), 1000);
    std::int64_t t = feed(c, line, 10000, 87);
    c.rendered(reply.data(), reply.size());
    // Not rendered (a CRC spoiled): the answer is still told apart from the garbage.
    c.sent(request.data(), request.size(), t + 100000);
    Bytes spoiled = line;
    spoiled.back() ^= 0xFF;
    t = feed(c, spoiled, t + 110000, 87);
    c.settleQuiet(t + 300000, 200000);
    QCOMPARE(lineKinds(c), (QStringList{"read request 8", "stray 7", "read reply 89 rendered", "read request 8", "stray 7",
                                    "crc error 89"}));
}

void TestTrafficCapture::passwordNeverKept()
{
    TrafficCapture c;
    const std::string command = "pwd=9735";
    c.sent(reinterpret_cast<const std::uint8_t*>(command.data()), command.size(), 1000);
    QCOMPARE(c.frames().size(), std::size_t(1));
    const TrafficFrame& f = *c.frames().front();
    QVERIFY(f.passwordMasked);
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(f.bytes.data()), qsizetype(f.bytes.size())), QByteArray("pwd="));
    QCOMPARE(f.decode().kind, FrameKind::PasswordCommand);
}

void TestTrafficCapture::noAnswer()
{
    TrafficCapture c;
    const Bytes request = readRequest();
    c.sent(request.data(), request.size(), 1000);
    c.noAnswer(1001000, 1000);
    QCOMPARE(lineKinds(c), (QStringList{"read request 8", "no answer"}));
    QCOMPARE(c.frames().back()->waitedMs, 1000);
    QCOMPARE(c.frames().back()->request, c.frames().front());
}

void TestTrafficCapture::ringBound()
{
    TrafficCapture c;
    const Bytes request = readRequest();
    const std::size_t total = TrafficCapture::Capacity + 123;
    for (std::size_t i = 0; i < total; ++i)
        c.sent(request.data(), request.size(), std::int64_t(i) * 1000);
    QCOMPARE(c.frames().size(), TrafficCapture::Capacity);
    QCOMPARE(c.frames().front()->number, std::uint64_t(124));
    QCOMPARE(c.frames().back()->number, std::uint64_t(total));
    // Received lines between requests count against the same bound.
    for (std::size_t i = 0; i < 50; ++i) {
        c.sent(request.data(), request.size(), std::int64_t(total + i) * 1000);
        c.received(0xAA, std::int64_t(total + i) * 1000 + 10);
    }
    QCOMPARE(c.frames().size(), TrafficCapture::Capacity);
}

void TestTrafficCapture::clearKeepsNumbersRising()
{
    TrafficCapture c;
    const Bytes request = readRequest();
    c.sent(request.data(), request.size(), 1000);
    c.received(0x01, 2000);
    c.clear();
    QVERIFY(c.frames().empty());
    QCOMPARE(c.pendingBytes(), std::size_t(0));
    c.sent(request.data(), request.size(), 3000);
    QCOMPARE(c.frames().front()->number, std::uint64_t(2));
}


// Through a socket the segments, not silences, split what arrives: frames are
// told apart by their length and CRC, and a pause is no pause of the line.
void TestTrafficCapture::rtuOverTcpFramesByLength_data()
{
    QTest::addColumn<QList<QByteArray>>("segments"); // hex, 50 ms apart
    QTest::addColumn<bool>("rendered");              // the last 89 bytes became a table
    QTest::addColumn<QStringList>("lines");

    const QByteArray table = QByteArray(reinterpret_cast<const char*>(goodReply().data()), 89).toHex(' ');
    // 01 83 02 C0 F1: the exception frame of the Modbus serial line guide.
    QTest::newRow("exception paused in its middle") << QList<QByteArray>{"01 83", "02 C0 F1"} << false
                                                   << QStringList{"read request 8", "exception 2 5", "read request 8"};
    QTest::newRow("two exceptions in one segment")
        << QList<QByteArray>{"01 83 02 C0 F1 01 83 02 C0 F1"} << false
        << QStringList{"read request 8", "exception 2 5", "exception 2 5", "read request 8"};
    QTest::newRow("a late table and the next in one segment")
        << QList<QByteArray>{table + ' ' + table} << true
        << QStringList{"read request 8", "read reply 89", "read reply 89 rendered", "read request 8"};
    QTest::newRow("table paused in its middle")
        << QList<QByteArray>{table.left(40 * 3), table.mid(40 * 3)} << true
        << QStringList{"read request 8", "read reply 89 rendered", "read request 8"};
    QTest::newRow("garbage in front of an exception") << QList<QByteArray>{"AA 55 13 01 83 02 C0 F1"} << false
                                                     << QStringList{"read request 8", "stray 3", "exception 2 5", "read request 8"};
}

void TestTrafficCapture::rtuOverTcpFramesByLength()
{
    QFETCH(QList<QByteArray>, segments);
    QFETCH(bool, rendered);
    QFETCH(QStringList, lines);
    TrafficCapture c;
    c.setBaudRate(9600);
    c.setFraming(LineFraming::RtuOverTcp);
    const Bytes request = readRequest();
    c.sent(request.data(), request.size(), 1000);
    std::int64_t t = 10000;
    for (const QByteArray& segment : segments) {
        feedAt(c, hexBytes(segment.constData()), t);
        t += 50000;
    }
    if (rendered)
        c.rendered(goodReply().data(), goodReply().size());
    c.sent(request.data(), request.size(), t);
    QCOMPARE(lineKinds(c), lines);
    for (const TrafficFramePtr& f : c.frames())
        QVERIFY2(!f->pausedInside, qPrintable(lineKind(*f)));
}

// Modbus TCP: the lines show the frames on the wire, the header decoded
// before the meaning of the PDU.
void TestTrafficCapture::modbusTcpAsOnTheWire()
{
    TrafficCapture c;
    c.setFraming(LineFraming::Mbap);
    const Bytes request = readRequest();
    const Bytes reply = goodReply();

    Bytes adu = mbapRequest(12);
    c.wireSent(adu.data(), adu.size());
    c.sent(request.data(), request.size(), 1000);
    adu = mbapReply(12);
    c.wireReceived(adu.data(), adu.size(), 5000);
    feedAt(c, reply, 5000);
    c.rendered(reply.data(), reply.size());

    adu = mbapRequest(13);
    c.wireSent(adu.data(), adu.size());
    c.sent(request.data(), request.size(), 9000);
    const Bytes exception = hexBytes("00 0D 00 00 00 03 01 83 02");
    c.wireReceived(exception.data(), exception.size(), 12000);
    feedAt(c, hexBytes("01 83 02 C0 F1"), 12000);
    c.settleQuiet(500000, 200000);

    QCOMPARE(lineKinds(c), (QStringList{"read request 8", "read reply 89 rendered", "read request 8", "exception 2 5"}));
    const auto& f = c.frames();
    QCOMPARE(FrameDescription::hex(*f[0]), QStringLiteral("00 0C 00 00 00 06 01 03 00 00 00 2A"));
    QCOMPARE(FrameDescription::describe(*f[0], f[0]->decode()),
             QStringLiteral("MBAP 事务 12 协议 0 长度 6 单元 1 · 读请求：设备 1，寄存器 0x0000 ×42"));
    QCOMPARE(hexOf(f[1]->wireBytes()), hexOf(mbapReply(12)));
    QCOMPARE(FrameDescription::hex(*f[1], 12), QStringLiteral("00 0C 00 00 00 57 01 03 54 00 00 00 …"));
    // No CRC travels on Modbus TCP: none is said to be right.
    QCOMPARE(FrameDescription::describe(*f[1], f[1]->decode()),
             QStringLiteral("MBAP 事务 12 协议 0 长度 87 单元 1 · 读应答：设备 1，84 字节数据"));
    QCOMPARE(FrameDescription::hex(*f[3]), QStringLiteral("00 0D 00 00 00 03 01 83 02"));
    QCOMPARE(FrameDescription::describe(*f[3], f[3]->decode()),
             QStringLiteral("MBAP 事务 13 协议 0 长度 3 单元 1 · 异常应答：设备 1，功能 03，异常码 02 非法数据地址"));
    QVERIFY(FrameDescription::isError(*f[3], f[3]->decode()));
    // Each answer its own line, whatever time the socket gave them.
    QCOMPARE(c.pendingBytes(), std::size_t(0));
}

// An answer to an earlier transaction, dropped by the link, and a stream
// whose header makes no sense: both shown, as errors.
void TestTrafficCapture::modbusTcpStaleAndGarbled()
{
    TrafficCapture c;
    c.setFraming(LineFraming::Mbap);
    const Bytes request = readRequest();
    const Bytes reply = goodReply();
    Bytes adu = mbapRequest(13);
    c.wireSent(adu.data(), adu.size());
    c.sent(request.data(), request.size(), 1000);
    c.noAnswer(301000, 300);
    adu = mbapRequest(14);
    c.wireSent(adu.data(), adu.size());
    c.sent(request.data(), request.size(), 302000);
    // Both answers in one segment: the late one first.
    adu = mbapReply(13);
    c.wireReceived(adu.data(), adu.size(), 310000);
    c.staleAnswer();
    adu = mbapReply(14);
    c.wireReceived(adu.data(), adu.size(), 310000);
    feedAt(c, reply, 310000);
    c.rendered(reply.data(), reply.size());
    const Bytes garbled = hexBytes("00 0F 00 07 00 06 01 03");
    c.wireReceived(garbled.data(), garbled.size(), 400000);

    QCOMPARE(lineKinds(c).mid(0, 5),
             (QStringList{"read request 8", "no answer", "read request 8", "read reply 89", "read reply 89 rendered"}));
    const auto& f = c.frames();
    QCOMPARE(f.size(), std::size_t(6));
    const TrafficFrame& stale = *f[3];
    QVERIFY(stale.stale);
    QCOMPARE(hexOf(stale.wireBytes()), hexOf(mbapReply(13)));
    QCOMPARE(FrameDescription::describe(stale, stale.decode()),
             QStringLiteral("MBAP 事务 13 协议 0 长度 87 单元 1 · 过期的应答（等待的是事务 14），已丢弃 · 读应答：设备 1，84 字节数据（未显示）"));
    QVERIFY(FrameDescription::isError(stale, stale.decode()));
    QVERIFY(!f[4]->stale);
    QVERIFY(!FrameDescription::isError(*f[4], f[4]->decode()));

    const TrafficFrame& bad = *f[5];
    QCOMPARE(FrameDescription::hex(bad), QStringLiteral("00 0F 00 07 00 06 01 03"));
    QCOMPARE(FrameDescription::describe(bad, bad.decode()), QStringLiteral("MBAP 头无效：协议 7，长度 6（8 字节），连接重建"));
    QVERIFY(FrameDescription::isError(bad, bad.decode()));
    QCOMPARE(FrameDescription::device(bad, bad.decode()), QString());
}

// The device column: the device a request asks, an answer comes from, an
// answer did not come from; none for the text commands, which every meter
// on the line hears, nor for bytes that are no frame.
void TestTrafficCapture::deviceOfEachLine_data()
{
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<QByteArray>("received"); // hex; empty: no answer
    QTest::addColumn<QStringList>("devices");

    // Requests with the CRCs pymodbus computes.
    QTest::newRow("read of device 2, no answer") << QByteArray("02 03 00 00 00 2A C4 26") << QByteArray()
                                                 << QStringList{"2", "2"};
    QTest::newRow("read of device 1, exception") << QByteArray("01 03 00 00 00 2A C4 15") << QByteArray("01 83 02 C0 F1")
                                                 << QStringList{"1", "1"};
    QTest::newRow("text command") << QByteArray("51 56 4D 53") << QByteArray() << QStringList{"", ""};
    // Noise before the answer comes from no device, whatever its first byte.
    QTest::newRow("stray bytes, then the exception") << QByteArray("01 03 00 00 00 2A C4 15")
                                                     << QByteArray("8D 12 B5 01 83 02 C0 F1")
                                                     << QStringList{"1", "", "1"};
}

void TestTrafficCapture::deviceOfEachLine()
{
    QFETCH(QByteArray, sent);
    QFETCH(QByteArray, received);
    QFETCH(QStringList, devices);
    TrafficCapture c;
    c.setBaudRate(9600);
    const Bytes request = hexBytes(sent.constData());
    c.sent(request.data(), request.size(), 1000);
    if (received.isEmpty())
        c.noAnswer(301000, 300);
    else
        feed(c, hexBytes(received.constData()), 10000, 1042);
    c.settleQuiet(900000, 200000);
    QStringList shown;
    for (const TrafficFramePtr& f : c.frames())
        shown << FrameDescription::device(*f, f->decode());
    QCOMPARE(shown, devices);
}

QTEST_APPLESS_MAIN(TestTrafficCapture)
#include "tst_trafficcapture.moc"
