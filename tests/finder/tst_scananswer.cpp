/*
 * Checks that a Modbus answer is picked out of raw received bytes for a given device ID, with its
 * kind, its offset and its exception code. One table of byte strings serves two routes:
 * findAnswer() gets the whole buffer at once, while findAnswerEndingLast() is asked again after
 * each byte of a sliding window. Both must give the same result, with the offset counted from the
 * first byte received. Frames with a wrong ID, a wrong CRC or a missing end must give no answer.
 */
#include "finder/scananswer.h"

#include <QtTest>

// Makes AnswerKind known to Qt's meta types, so that it can be a column of the data table.
Q_DECLARE_METATYPE(AnswerKind)

namespace {

// fromHex() skips characters that aren't hex digits, so the spaces between bytes, and one left at
// the end, do no harm.
std::vector<std::uint8_t> bytesOf(const QByteArray& hex)
{
    const QByteArray raw = QByteArray::fromHex(hex);
    return std::vector<std::uint8_t>(raw.begin(), raw.end());
}

// The simulated meter's reply at address 17 with its start values, as
// pymodbus frames it (computeCRC over the first 87 bytes).
const char* const MeterReply17 =
    "11 03 54 00 11 00 00 02 03 04 E0 05 DC 00 FD 00 BB 03 B6 00 7B 03 E8 00 90 25 1C 05 B4 04 1A 13 88 00 00 02 58"
    " 00 00 00 00 00 00 00 0A 00 7D 00 32 28 00 03 E8 00 64 00 00 00 02 00 00 00 01 00 00 00 00 00 00 80 00 00 03"
    " C0 A8 01 64 01 F6 15 09 1C 03 04 D2 00 00 4E 9C";

// Modbus CRC-16 (polynomial 0xA001 reflected, start 0xFFFF), low byte first,
// worked out here bit by bit rather than by the program's table.
QByteArray crcHex(const QByteArray& hex)
{
    std::uint16_t crc = 0xFFFF;
    for (std::uint8_t byte : bytesOf(hex)) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? std::uint16_t((crc >> 1) ^ 0xA001) : std::uint16_t(crc >> 1);
    }
    // Each byte is padded to two digits: a 7 written as a single digit would pair up with the next
    // byte's first digit in fromHex() and shift all that follows.
    return QByteArray::number(crc & 0xFF, 16).rightJustified(2, '0') + " "
           + QByteArray::number(crc >> 8, 16).rightJustified(2, '0');
}

} // namespace

class TestScanAnswer : public QObject {
    Q_OBJECT
private slots:
    void answers_data();
    void answers();
    void answersFedByteByByte_data();
    void answersFedByteByByte();
};

void TestScanAnswer::answers_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("id");
    QTest::addColumn<AnswerKind>("kind");
    // Counted in bytes, not in hex characters: the 3000 x characters of the noise row become 1000
    // times "5A ", so the reply starts at 1000.
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("code");

    const QByteArray meter(MeterReply17);
    QTest::newRow("the meter's reply") << meter << 17 << AnswerKind::MeterReply << 0 << 0;
    // The second stray byte, 11 hex, is also address 17, so a search that gave up after a false
    // start there would miss the reply one byte later.
    QTest::newRow("the reply behind two stray bytes") << "FF 11 " + meter << 17 << AnswerKind::MeterReply << 2 << 0;
    QTest::newRow("the reply asked of 16") << meter << 16 << AnswerKind::None << 0 << 0;
    // Three characters are a space and two hex digits, which is one byte.
    QTest::newRow("the reply without its last byte") << meter.left(meter.size() - 3) << 17 << AnswerKind::None << 0 << 0;
    QByteArray badCrc = meter;
    badCrc.replace(badCrc.size() - 2, 2, "9D");
    QTest::newRow("the reply with a bad CRC") << badCrc << 17 << AnswerKind::None << 0 << 0;
    // Frames below: CRCs from pymodbus computeCRC.
    QTest::newRow("01 83 02 C0 F1") << QByteArray("01 83 02 C0 F1") << 1 << AnswerKind::Exception << 0 << 2;
    QTest::newRow("01 83 02 C0 F1 asked of 2") << QByteArray("01 83 02 C0 F1") << 2 << AnswerKind::None << 0 << 0;
    QTest::newRow("01 83 02 C0 F0") << QByteArray("01 83 02 C0 F0") << 1 << AnswerKind::None << 0 << 0;
    QTest::newRow("0A 83 04 31 31") << QByteArray("0A 83 04 31 31") << 10 << AnswerKind::Exception << 0 << 4;
    // A valid read reply, but with 2 data bytes where the meter's has 84 (54 hex), so it is a
    // ReadReply and not a MeterReply.
    QTest::newRow("01 03 02 00 07 F9 86") << QByteArray("01 03 02 00 07 F9 86") << 1 << AnswerKind::ReadReply << 0 << 0;
    QTest::newRow("01 03 02 00 07") << QByteArray("01 03 02 00 07") << 1 << AnswerKind::None << 0 << 0;
    // Function 06 is a write, so this whole frame is no answer to a read request.
    QTest::newRow("01 06 00 04 00 01 09 CB") << QByteArray("01 06 00 04 00 01 09 CB") << 1 << AnswerKind::None << 0 << 0;
    QTest::newRow("nothing") << QByteArray() << 1 << AnswerKind::None << 0 << 0;
    // Far more than the longest answer comes before it.
    QTest::newRow("the reply behind 3000 bytes of noise")
        << QByteArray(3000 / 3 * 3, 'x').replace("xxx", "5A ") + meter << 17 << AnswerKind::MeterReply << 1000 << 0;
    QTest::newRow("an exception inside noise")
        << "11 11 03 " + QByteArray("01 83 02 C0 F1") + " 03 54" << 1 << AnswerKind::Exception << 3 << 2;
    // The longest read reply there is, 255 data bytes, behind noise.
    const QByteArray longReply = "01 03 FF " + QByteArray(255 * 3, 'x').replace("xxx", "07 ");
    // The frame has 3 bytes of head, 255 of data and 2 of CRC, 260 in all, and starts behind two
    // bytes of noise.
    QTest::newRow("a reply of 255 data bytes")
        << "5A 5A " + longReply + crcHex(longReply) << 1 << AnswerKind::ReadReply << 2 << 0;
    QByteArray longBadCrc = "5A 5A " + longReply + crcHex(longReply);
    // The new last byte is chosen to differ from the old one whatever the CRC is, so the frame
    // can't stay valid by chance.
    longBadCrc.replace(longBadCrc.size() - 2, 2, longBadCrc.endsWith("00") ? "01" : "00");
    QTest::newRow("a reply of 255 data bytes with a bad CRC") << longBadCrc << 1 << AnswerKind::None << 0 << 0;
}

void TestScanAnswer::answers()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, id);
    QFETCH(AnswerKind, kind);
    QFETCH(int, offset);
    QFETCH(int, code);

    const ScanAnswer answer = findAnswer(bytesOf(bytes), id);
    QCOMPARE(answer.kind, kind);
    // Offset and code are compared only when something was found; for None they carry no meaning
    // here.
    if (kind != AnswerKind::None) {
        QCOMPARE(int(answer.offset), offset);
        QCOMPARE(answer.exceptionCode, code);
    }
}

// As the scanner gets them: one byte at a time, keeping only the last
// LongestAnswer bytes and asking each time for an answer the byte completes.
void TestScanAnswer::answersFedByteByByte_data()
{
    answers_data();
}

void TestScanAnswer::answersFedByteByByte()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, id);
    QFETCH(AnswerKind, kind);
    QFETCH(int, offset);
    QFETCH(int, code);

    std::vector<std::uint8_t> tail;
    std::size_t dropped = 0;
    // Declared outside the loop because empty input never enters it: the row "nothing" then relies
    // on a new ScanAnswer having the kind None.
    ScanAnswer answer;
    std::size_t at = 0;
    for (std::uint8_t byte : bytesOf(bytes)) {
        tail.push_back(byte);
        // The window has to hold a whole answer. If LongestAnswer were under 260, the start of the
        // 255-byte reply would be dropped before its last byte came in.
        if (tail.size() > LongestAnswer) {
            tail.erase(tail.begin());
            ++dropped;
        }
        answer = findAnswerEndingLast(tail, id);
        if (answer.kind != AnswerKind::None) {
            // The window's first byte is number "dropped" of the stream, so adding it turns an
            // offset in the window into one in the whole input. Stopping here leaves later noise
            // unread, such as the 03 54 behind the exception.
            at = dropped + answer.offset;
            break;
        }
    }
    QCOMPARE(answer.kind, kind);
    if (kind != AnswerKind::None) {
        QCOMPARE(int(at), offset);
        QCOMPARE(answer.exceptionCode, code);
    }
}

QTEST_APPLESS_MAIN(TestScanAnswer)
#include "tst_scananswer.moc"
