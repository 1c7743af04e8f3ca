#include "app/appstate.h"
#include "modbus/replyassembly.h"
#include "modbus/requestframe.h"
#include "registers/memorytable.h"
#include "registers/registermap.h"
#include "serial/statuslamp.h"
#include "../registers/replyfixture.h"

#include <QByteArray>
#include <QtTest>

#include <vector>

namespace {

std::vector<std::uint8_t> fromHex(const QByteArray& hex)
{
    const QByteArray bytes = QByteArray::fromHex(hex);
    return {bytes.begin(), bytes.end()};
}

// Device 7's answer to a read, as pymodbus 3.0 frames it (computeCRC over the
// first 87 bytes); register r holds (1031 r + 17) mod 65536.
const QByteArray PeerReplyDevice7 =
    "07 03 54 00 11 04 18 08 1F 0C 26 10 2D 14 34 18 3B 1C 42 20 49 24 50 28 57 2C 5E 30 65 34 6C 38 73 3C 7A"
    " 40 81 44 88 48 8F 4C 96 50 9D 54 A4 58 AB 5C B2 60 B9 64 C0 68 C7 6C CE 70 D5 74 DC 78 E3 7C EA 80 F1 84"
    " F8 88 FF 8D 06 91 0D 95 14 99 1B 9D 22 A1 29 A5 30 8A 3E";

} // namespace

Q_DECLARE_METATYPE(ReplyFault)

class TestReplyAssembly : public QObject {
    Q_OBJECT

private slots:
    void init();
    void oneReplyRendersOnceAndClears();
    void shortReplyWaitsWithTrailingComma();
    void twoRepliesBackToBack();
    void editingDropsBytesButLampTurnsGreen();
    void byteValuesAsDecimalText();
    void peerFramedReplyRenders();
    void anyAddressBeforeTheFirstRequest();
    void notOurAnswerIsDiscarded_data();
    void notOurAnswerIsDiscarded();
    void exceptionReplyIsDiscardedAtOnce_data();
    void exceptionReplyIsDiscardedAtOnce();
    void abandonedAnswerIsIncomplete();
    void allZeroReplyIsCompleteButNotRendered();
    void staleBytesAfterModeSwitch();
    void genuineReplyBehindStrayBytes_data();
    void genuineReplyBehindStrayBytes();
    void strayBytesThatNeverAlign_data();
    void strayBytesThatNeverAlign();
    void readRequestEndsTheSearch();
    void noSearchBeforeAFailure();
    void bytesDroppedWhileEditingAreNotSearched();
    void acceptedBeforeTheTableAndTheNextReadMayStart_data();
    void acceptedBeforeTheTableAndTheNextReadMayStart();

private:
    void feed(const std::vector<std::uint8_t>& bytes)
    {
        for (std::uint8_t b : bytes)
            assembly.onReplyByte(b);
    }
    // What readRegisters does before its read goes out.
    void startRead(int deviceId)
    {
        buildReadRequest(state, deviceId);
        assembly.restart();
        state.replyCount = 0;
        state.editing = 0;
        state.replyReady = 0;
    }

    AppState state;
    PlainLamp lamp;
    MemoryTable table;
    ReplyAssembly assembly{state, lamp, table};
};

void TestReplyAssembly::init()
{
    state = AppState{};
    buildRegisterMap(state);
    lamp.setColour(LampRed);
    table = MemoryTable{};
    assembly.restart();
    assembly.replyItems.clear();
    assembly.renderedReplies = 0;
    assembly.badReplies = 0;
    assembly.onRendered = nullptr;
    assembly.onDiscarded = nullptr;
}

void TestReplyAssembly::oneReplyRendersOnceAndClears()
{
    startRead(1);
    const std::vector<std::uint8_t> reply = ReplyFixture{}.set(0, 1).set(8, 123).bytes();
    for (std::size_t i = 0; i + 1 < reply.size(); ++i) {
        assembly.onReplyByte(reply[i]);
        QCOMPARE(assembly.renderedReplies, 0u);
        QCOMPARE(state.replyCount, int(i + 1));
    }
    assembly.onReplyByte(reply.back());

    QCOMPARE(assembly.renderedReplies, 1u);
    QCOMPARE(assembly.badReplies, 0u);
    QCOMPARE(table.rowCount(), 42);
    QCOMPARE(table.getCellText(8, 1), std::string("00123Wh"));
    QCOMPARE(assembly.replyText, std::string());
    QCOMPARE(state.replyCount, 0);
    QCOMPARE(state.replyReady, 0);
    QCOMPARE(assembly.replyItems.size(), std::size_t(89));
    QCOMPARE(assembly.replyItems.front(), std::string("1"));
    QCOMPARE(assembly.replyItems[2], std::string("84"));
}

void TestReplyAssembly::shortReplyWaitsWithTrailingComma()
{
    startRead(1);
    std::vector<std::uint8_t> reply = ReplyFixture{}.bytes();
    reply.pop_back();
    feed(reply);

    QCOMPARE(state.replyCount, 88);
    QCOMPARE(table.rowCount(), 0);
    QCOMPARE(assembly.renderedReplies + assembly.badReplies, 0u);
    QVERIFY(assembly.replyText.starts_with("1,3,84,0,0,"));
    QVERIFY(assembly.replyText.ends_with(","));
    QCOMPARE(std::count(assembly.replyText.begin(), assembly.replyText.end(), ','), 88);

    startRead(1);
    QCOMPARE(assembly.replyText, std::string());
    QCOMPARE(state.replyCount, 0);
}

void TestReplyAssembly::twoRepliesBackToBack()
{
    startRead(1);
    feed(ReplyFixture{}.set(8, 1).bytes());
    QCOMPARE(assembly.renderedReplies, 1u);
    QCOMPARE(table.getCellText(8), std::string("00001"));
    feed(ReplyFixture{}.set(8, 2).bytes());
    QCOMPARE(assembly.renderedReplies, 2u);
    QCOMPARE(assembly.badReplies, 0u);
    QCOMPARE(table.rowCount(), 42);
    QCOMPARE(table.getCellText(8), std::string("00002"));
}

void TestReplyAssembly::editingDropsBytesButLampTurnsGreen()
{
    startRead(1);
    feed({1, 3, 84});
    state.editing = 1;
    lamp.setColour(LampRed);
    const std::string before = assembly.replyText;

    feed(ReplyFixture{}.bytes());
    QCOMPARE(lamp.colour(), LampGreen);
    QCOMPARE(assembly.replyText, before);
    QCOMPARE(state.replyCount, 3);
    QCOMPARE(assembly.renderedReplies + assembly.badReplies, 0u);
    QCOMPARE(table.rowCount(), 0);
}

void TestReplyAssembly::byteValuesAsDecimalText()
{
    startRead(1);
    assembly.onReplyByte(0);
    QCOMPARE(lamp.colour(), LampGreen);
    assembly.onReplyByte(255);
    assembly.onReplyByte(7);
    QCOMPARE(assembly.replyText, std::string("0,255,7,"));
}

void TestReplyAssembly::peerFramedReplyRenders()
{
    startRead(7);
    feed(fromHex(PeerReplyDevice7));
    QCOMPARE(assembly.renderedReplies, 1u);
    QCOMPARE(assembly.badReplies, 0u);
    QCOMPARE(table.getCellText(0), std::string("00017"));
    QCOMPARE(table.getCellText(41), std::string("42288"));
    QCOMPARE(table.getCellText(41, 2), std::string("0xA5 0x30"));
}

void TestReplyAssembly::anyAddressBeforeTheFirstRequest()
{
    QVERIFY(state.RequestFrame.empty());
    feed(fromHex(PeerReplyDevice7));
    QCOMPARE(assembly.renderedReplies, 1u);
    QCOMPARE(table.rowCount(), 42);
}

// Each row is one complete 89-byte reply after a read of device 7 that is not
// the meter's answer to that read.
void TestReplyAssembly::notOurAnswerIsDiscarded_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<ReplyFault>("fault");
    QTest::addColumn<int>("detail");
    const QByteArray good = QByteArray::fromHex(PeerReplyDevice7);

    QByteArray flipped = good;
    flipped[20] = char(flipped[20] ^ 0x01);
    QTest::newRow("bit 0 of offset 20 flipped") << flipped << ReplyFault::Crc << 0;

    QByteArray crcFlipped = good;
    crcFlipped[87] = char(crcFlipped[87] ^ 0x80);
    QTest::newRow("bit 7 of the CRC low byte flipped") << crcFlipped << ReplyFault::Crc << 0;

    QByteArray swapped = good;
    std::swap(swapped[87], swapped[88]);
    QTest::newRow("CRC high byte first") << swapped << ReplyFault::Crc << 0;

    ReplyFixture other;
    other.device = 8;
    const std::vector<std::uint8_t> otherBytes = other.bytes();
    QTest::newRow("address 8") << QByteArray(reinterpret_cast<const char*>(otherBytes.data()), 89)
                               << ReplyFault::OtherDevice << 8;

    QTest::newRow("function 0x04") << QByteArray::fromHex(
        "07 04 54 00 11 04 18 08 1F 0C 26 10 2D 14 34 18 3B 1C 42 20 49 24 50 28 57 2C 5E 30 65 34 6C 38 73 3C 7A"
        " 40 81 44 88 48 8F 4C 96 50 9D 54 A4 58 AB 5C B2 60 B9 64 C0 68 C7 6C CE 70 D5 74 DC 78 E3 7C EA 80 F1 84"
        " F8 88 FF 8D 06 91 0D 95 14 99 1B 9D 22 A1 29 A5 30 61 71") << ReplyFault::WrongHeader << 4;
    QTest::newRow("byte count 0x52") << QByteArray::fromHex(
        "07 03 52 00 11 04 18 08 1F 0C 26 10 2D 14 34 18 3B 1C 42 20 49 24 50 28 57 2C 5E 30 65 34 6C 38 73 3C 7A"
        " 40 81 44 88 48 8F 4C 96 50 9D 54 A4 58 AB 5C B2 60 B9 64 C0 68 C7 6C CE 70 D5 74 DC 78 E3 7C EA 80 F1 84"
        " F8 88 FF 8D 06 91 0D 95 14 99 1B 9D 22 A1 29 A5 30 F4 AD") << ReplyFault::WrongHeader << 3;
    QTest::newRow("stray byte in front") << (QByteArray(1, char(0x00)) + good.left(88)) << ReplyFault::Crc << 0;
}

void TestReplyAssembly::notOurAnswerIsDiscarded()
{
    QFETCH(QByteArray, reply);
    QFETCH(ReplyFault, fault);
    QFETCH(int, detail);
    QCOMPARE(reply.size(), 89);
    std::vector<std::pair<ReplyFault, int>> told;
    std::vector<ReplyAssembly::Frame> rendered;
    assembly.onDiscarded = [&](ReplyFault f, int d) { told.emplace_back(f, d); };
    assembly.onRendered = [&](const ReplyAssembly::Frame& frame) { rendered.push_back(frame); };
    startRead(7);
    feed({reply.begin(), reply.end()});

    // Held while the bytes after it might still complete the real answer.
    QVERIFY(assembly.faultHeld());
    QCOMPARE(assembly.badReplies, 0u);
    QVERIFY(told.empty());
    assembly.settle();
    QVERIFY(!assembly.faultHeld());
    QCOMPARE(assembly.renderedReplies, 0u);
    QCOMPARE(assembly.badReplies, 1u);
    QCOMPARE(told, (std::vector<std::pair<ReplyFault, int>>{{fault, detail}}));
    QVERIFY(rendered.empty());
    QCOMPARE(table.rowCount(), 0);
    QCOMPARE(assembly.replyText, std::string());
    QCOMPARE(state.replyCount, 0);
    QCOMPARE(state.replyReady, 0);
    QCOMPARE(lamp.colour(), LampGreen);
    QCOMPARE(state.decimalsList[3], std::string("2"));

    // The line recovers: the next correct answer renders and is announced whole.
    feed(fromHex(PeerReplyDevice7));
    QCOMPARE(assembly.renderedReplies, 1u);
    QCOMPARE(table.rowCount(), 42);
    QCOMPARE(rendered.size(), std::size_t(1));
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(rendered[0].data()), 89), QByteArray::fromHex(PeerReplyDevice7));
    QCOMPARE(told.size(), std::size_t(1));
}

void TestReplyAssembly::exceptionReplyIsDiscardedAtOnce_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("code"); // -1: not a refusal of our read
    // CRCs worked out by hand (CRC-16/MODBUS, low byte first).
    QTest::newRow("07 83 01") << QByteArray::fromHex("07 83 01 60 F1") << 1;
    QTest::newRow("07 83 02") << QByteArray::fromHex("07 83 02 20 F0") << 2;
    QTest::newRow("07 83 03") << QByteArray::fromHex("07 83 03 E1 30") << 3;
    QTest::newRow("07 83 04") << QByteArray::fromHex("07 83 04 A0 F2") << 4;
    QTest::newRow("07 83 0B") << QByteArray::fromHex("07 83 0B E0 F6") << 11;
    QTest::newRow("08 83 02, another device") << QByteArray::fromHex("08 83 02 10 F3") << -1;
    QTest::newRow("07 83 02, CRC wrong") << QByteArray::fromHex("07 83 02 20 F1") << -1;
}

// The meter's refusal is 5 bytes; it ends the answer at once instead of
// waiting for 84 more bytes that never come.
void TestReplyAssembly::exceptionReplyIsDiscardedAtOnce()
{
    QFETCH(QByteArray, reply);
    QFETCH(int, code);
    std::vector<std::pair<ReplyFault, int>> told;
    assembly.onDiscarded = [&](ReplyFault f, int d) { told.emplace_back(f, d); };
    startRead(7);
    feed({reply.begin(), reply.end()});
    if (code < 0) {
        QVERIFY(told.empty());
        QCOMPARE(state.replyCount, 5);
        return;
    }
    QCOMPARE(told, (std::vector<std::pair<ReplyFault, int>>{{ReplyFault::Exception, code}}));
    QCOMPARE(assembly.badReplies, 1u);
    QCOMPARE(state.replyCount, 0);
    QCOMPARE(assembly.replyText, std::string());
    QCOMPARE(table.rowCount(), 0);

    // The next answer counts from its own first byte.
    startRead(7);
    feed(fromHex(PeerReplyDevice7));
    QCOMPARE(assembly.renderedReplies, 1u);
    QCOMPARE(told.size(), std::size_t(1));
}

// At the response timeout: a partial answer is told with its length, a held
// failed reply instead of it, and nothing at all when nothing came.
void TestReplyAssembly::abandonedAnswerIsIncomplete()
{
    std::vector<std::pair<ReplyFault, int>> told;
    assembly.onDiscarded = [&](ReplyFault f, int d) { told.emplace_back(f, d); };
    const QByteArray good = QByteArray::fromHex(PeerReplyDevice7);

    startRead(7);
    assembly.abandon();
    QVERIFY(told.empty());

    feed({good.begin(), good.begin() + 45});
    assembly.abandon();
    QCOMPARE(told, (std::vector<std::pair<ReplyFault, int>>{{ReplyFault::Incomplete, 45}}));
    QCOMPARE(state.replyCount, 0);
    QCOMPARE(assembly.replyText, std::string());

    // The rest of it, late, and the head of the next answer do not make a table.
    feed({good.begin() + 45, good.end()});
    QCOMPARE(assembly.renderedReplies, 0u);

    told.clear();
    startRead(7);
    feed(fromHex("00"));
    feed({good.begin(), good.end() - 1});
    assembly.abandon();
    QCOMPARE(told, (std::vector<std::pair<ReplyFault, int>>{{ReplyFault::Crc, 0}}));
    QCOMPARE(assembly.badReplies, 2u);
}

void TestReplyAssembly::allZeroReplyIsCompleteButNotRendered()
{
    startRead(1);
    feed(std::vector<std::uint8_t>(89, 0));
    QCOMPARE(state.replyCount, 0);
    QCOMPARE(assembly.replyText, std::string());
    QCOMPARE(assembly.replyItems.size(), std::size_t(89));
    assembly.settle();
    QCOMPARE(assembly.badReplies, 1u);
    QCOMPARE(assembly.renderedReplies, 0u);
    QCOMPARE(table.rowCount(), 0);
}

// The mode-switch command resets the count but leaves the text: the reply that
// completes 89 bytes later carries the 10 stale bytes in front.
void TestReplyAssembly::staleBytesAfterModeSwitch()
{
    startRead(1);
    const std::vector<std::uint8_t> reply = ReplyFixture{}.set(8, 5).bytes();
    feed({reply.begin(), reply.begin() + 10});
    state.replyReady = 0;
    state.replyCount = 0;

    feed(reply);
    QCOMPARE(assembly.replyItems.size(), std::size_t(99));
    QCOMPARE(assembly.renderedReplies, 0u);
    assembly.settle();
    QCOMPARE(assembly.badReplies, 1u);
    QCOMPARE(table.rowCount(), 0);
    QCOMPARE(assembly.replyText, std::string());
    QCOMPARE(state.replyCount, 0);
}

// Before device 7's answer: the last bytes of an earlier, different reply (the
// rest of one that paused past the response timeout), or a stray byte. The first
// 89 bytes fail; the answer itself renders when its own last byte arrives.
void TestReplyAssembly::genuineReplyBehindStrayBytes_data()
{
    QTest::addColumn<QByteArray>("before");
    ReplyFixture earlier;
    earlier.device = 7;
    for (int r = 0; r < 42; ++r)
        earlier.set(r, std::uint16_t(60000 - r));
    const std::vector<std::uint8_t> earlierBytes = earlier.bytes();
    const QByteArray earlierReply(reinterpret_cast<const char*>(earlierBytes.data()), 89);
    for (int k : {1, 10, 45, 88})
        QTest::addRow("last %d bytes of an earlier reply", k) << earlierReply.right(k);
    QTest::newRow("00") << QByteArray::fromHex("00");
    QTest::newRow("07 03 54") << QByteArray::fromHex("07 03 54");
}

void TestReplyAssembly::genuineReplyBehindStrayBytes()
{
    QFETCH(QByteArray, before);
    const QByteArray good = QByteArray::fromHex(PeerReplyDevice7);
    startRead(7);
    feed({before.begin(), before.end()});
    feed({good.begin(), good.end() - 1});
    QCOMPARE(assembly.renderedReplies, 0u);
    QVERIFY(assembly.faultHeld());
    QCOMPARE(table.rowCount(), 0);

    std::vector<ReplyAssembly::Frame> rendered;
    assembly.onRendered = [&](const ReplyAssembly::Frame& frame) { rendered.push_back(frame); };
    assembly.onReplyByte(std::uint8_t(good.back()));
    QCOMPARE(assembly.renderedReplies, 1u);
    // The bytes in front were no reply: nothing is counted as discarded.
    QVERIFY(!assembly.faultHeld());
    assembly.settle();
    QCOMPARE(assembly.badReplies, 0u);
    QCOMPARE(table.rowCount(), 42);
    QCOMPARE(rendered.size(), std::size_t(1));
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(rendered[0].data()), 89), good);
    QCOMPARE(table.getCellText(0), std::string("00017"));
    QCOMPARE(table.getCellText(8), std::string("08265"));
    QCOMPARE(table.getCellText(41), std::string("42288"));
    QCOMPARE(table.getCellText(41, 2), std::string("0xA5 0x30"));
    QCOMPARE(assembly.replyItems.size(), std::size_t(89));
    QCOMPARE(assembly.replyItems.front(), std::string("7"));
    QCOMPARE(assembly.replyItems[2], std::string("84"));
    QCOMPARE(assembly.replyItems[87], std::string("138"));
    QCOMPARE(assembly.replyItems.back(), std::string("62"));
    QCOMPARE(assembly.replyText, std::string());
    QCOMPARE(state.replyCount, 0);
    QCOMPARE(state.replyReady, 0);

    // Back in step: the next answer completes by count, once.
    feed({good.begin(), good.end()});
    QCOMPARE(assembly.renderedReplies, 2u);
    QCOMPARE(assembly.badReplies, 0u);
    QCOMPARE(state.replyCount, 0);
}

// After a read of device 7, bytes in which no 89 in a row are device 7's answer:
// every 89 complete a window that is counted, nothing renders.
void TestReplyAssembly::strayBytesThatNeverAlign_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray good = QByteArray::fromHex(PeerReplyDevice7);

    QByteArray headers;
    while (headers.size() < 400)
        headers += QByteArray::fromHex("07 03 54");
    QTest::newRow("07 03 54 repeated, 400 bytes") << headers.left(400);

    ReplyFixture other;
    other.device = 8;
    const std::vector<std::uint8_t> otherBytes = other.bytes();
    QTest::newRow("00, then device 8's answer") << (QByteArray::fromHex("00")
        + QByteArray(reinterpret_cast<const char*>(otherBytes.data()), 89) + QByteArray(89, char(0x55)));

    QByteArray flipped = good;
    flipped[40] = char(flipped[40] ^ 0x10);
    QTest::newRow("00, then an answer with bit 4 of offset 40 flipped")
        << (QByteArray::fromHex("00") + flipped + QByteArray(89, char(0x55)));

    QTest::newRow("00, then an answer with 00 before its last byte")
        << (QByteArray::fromHex("00") + good.left(88) + QByteArray::fromHex("00") + good.mid(88));
}

void TestReplyAssembly::strayBytesThatNeverAlign()
{
    QFETCH(QByteArray, bytes);
    startRead(7);
    feed({bytes.begin(), bytes.end()});
    QCOMPARE(assembly.renderedReplies, 0u);
    // Each window is told when the next one completes; the last one once the line is quiet.
    QCOMPARE(assembly.badReplies, std::uint64_t(bytes.size() / 89 - 1));
    assembly.settle();
    QCOMPARE(assembly.badReplies, std::uint64_t(bytes.size() / 89));
    QCOMPARE(state.replyCount, int(bytes.size() % 89));
    QCOMPARE(table.rowCount(), 0);
}

// A read request starts a new search: the bytes before it never complete an
// answer together with those after it.
void TestReplyAssembly::readRequestEndsTheSearch()
{
    const QByteArray good = QByteArray::fromHex(PeerReplyDevice7);
    startRead(7);
    feed(fromHex("00"));
    feed({good.begin(), good.end() - 1});
    QCOMPARE(assembly.badReplies, 0u);

    // The next read tells the failed reply before it starts afresh.
    startRead(7);
    QCOMPARE(assembly.badReplies, 1u);
    assembly.onReplyByte(std::uint8_t(good.back()));
    QCOMPARE(assembly.renderedReplies, 0u);
    QCOMPARE(assembly.replyText, std::string("62,"));
    QCOMPARE(state.replyCount, 1);

    startRead(7);
    feed(fromHex(PeerReplyDevice7));
    QCOMPARE(assembly.renderedReplies, 1u);
    QCOMPARE(assembly.badReplies, 1u);
    QCOMPARE(table.getCellText(0), std::string("00017"));
}

// The mode-switch command in the middle of an answer restarts the count: the
// answer's last byte does not complete anything, and with no failed reply
// before it nothing looks for it either.
void TestReplyAssembly::noSearchBeforeAFailure()
{
    const QByteArray good = QByteArray::fromHex(PeerReplyDevice7);
    startRead(7);
    feed({good.begin(), good.begin() + 10});
    state.replyReady = 0;
    state.replyCount = 0;
    feed({good.begin() + 10, good.end()});
    QCOMPARE(assembly.renderedReplies, 0u);
    QCOMPARE(assembly.badReplies, 0u);
    QCOMPARE(state.replyCount, 79);
    QCOMPARE(table.rowCount(), 0);
}

void TestReplyAssembly::bytesDroppedWhileEditingAreNotSearched()
{
    const QByteArray good = QByteArray::fromHex(PeerReplyDevice7);
    startRead(7);
    feed(fromHex("00"));
    feed({good.begin(), good.end() - 1});
    QVERIFY(assembly.faultHeld());

    state.editing = 1;
    state.replyReady = 0;
    state.replyCount = 0;
    assembly.onReplyByte(std::uint8_t(good.back()));
    QCOMPARE(lamp.colour(), LampGreen);
    QCOMPARE(assembly.renderedReplies, 0u);
    QCOMPARE(table.rowCount(), 0);
}

// A checked answer is told before its table is drawn, counted already, and
// the next read may be prepared from there (as the window sends a read that
// waited for this answer): the table still renders the answer told.
void TestReplyAssembly::acceptedBeforeTheTableAndTheNextReadMayStart_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::newRow("an answer") << QByteArray();
    QTest::newRow("an answer behind a stray byte") << QByteArray(1, char(0x00));
}

void TestReplyAssembly::acceptedBeforeTheTableAndTheNextReadMayStart()
{
    QFETCH(QByteArray, before);
    const QByteArray good = QByteArray::fromHex(PeerReplyDevice7);
    std::vector<std::string> order;
    assembly.onAccepted = [&](const ReplyAssembly::Frame& frame) {
        order.push_back("accepted " + std::to_string(table.rowCount()) + " rows, " + std::to_string(assembly.renderedReplies)
                        + " rendered, " + (QByteArray(reinterpret_cast<const char*>(frame.data()), 89) == good ? "good" : "other"));
        startRead(7);
    };
    assembly.onRendered = [&](const ReplyAssembly::Frame& frame) {
        order.push_back("rendered " + std::to_string(table.rowCount()) + " rows, "
                        + (QByteArray(reinterpret_cast<const char*>(frame.data()), 89) == good ? "good" : "other"));
    };
    startRead(7);
    feed({before.begin(), before.end()});
    feed({good.begin(), good.end()});
    QCOMPARE(order, (std::vector<std::string>{"accepted 0 rows, 1 rendered, good", "rendered 42 rows, good"}));
    QCOMPARE(table.getCellText(0), std::string("00017"));
    QCOMPARE(table.getCellText(41, 2), std::string("0xA5 0x30"));
    // The read prepared in between starts from nothing.
    QCOMPARE(assembly.replyText, std::string());
    QCOMPARE(state.replyCount, 0);
    QVERIFY(!assembly.faultHeld());
    QCOMPARE(assembly.badReplies, 0u);
}

QTEST_APPLESS_MAIN(TestReplyAssembly)
#include "tst_replyassembly.moc"
