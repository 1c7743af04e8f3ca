/*
 * Checks findAnswer, which looks for a meter's reply or refusal in a run of received bytes. Each
 * row gives the bytes as hex text, the address that was asked and the expected kind, offset and
 * exception code; answers() decodes the text through bytesOf and compares the result. Intact
 * frames are paired with near misses, such as another address, a missing byte or a damaged CRC,
 * that must yield None.
 */
#include "finder/scananswer.h"

#include <QtTest>

Q_DECLARE_METATYPE(AnswerKind)

namespace {

std::vector<std::uint8_t> bytesOf(const QByteArray& hex)
{
    // fromHex skips characters that are not hex digits, so the frames can be written with spaces.
    const QByteArray raw = QByteArray::fromHex(hex);
    return std::vector<std::uint8_t>(raw.begin(), raw.end());
}

// The simulated meter's reply at address 17 with its start values, as
// pymodbus frames it (computeCRC over the first 87 bytes).
const char* const MeterReply17 =
    "11 03 54 00 11 00 00 02 03 04 E0 05 DC 00 FD 00 BB 03 B6 00 7B 03 E8 00 90 25 1C 05 B4 04 1A 13 88 00 00 02 58"
    " 00 00 00 00 00 00 00 0A 00 7D 00 32 28 00 03 E8 00 64 00 00 00 02 00 00 00 01 00 00 00 00 00 00 80 00 00 03"
    " C0 A8 01 64 01 F6 15 09 1C 03 04 D2 00 00 4E 9C";

} // namespace

class TestScanAnswer : public QObject {
    Q_OBJECT
private slots:
    void answers_data();
    void answers();
};

void TestScanAnswer::answers_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("id");
    QTest::addColumn<AnswerKind>("kind");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("code");

    const QByteArray meter(MeterReply17);
    QTest::newRow("the meter's reply") << meter << 17 << AnswerKind::MeterReply << 0 << 0;
    // The second stray byte, 0x11, is 17 as well, so matching on the address alone would start one
    // byte early.
    QTest::newRow("the reply behind two stray bytes") << "FF 11 " + meter << 17 << AnswerKind::MeterReply << 2 << 0;
    QTest::newRow("the reply asked of 16") << meter << 16 << AnswerKind::None << 0 << 0;
    // Cuts three characters, a space and two digits, which make one byte; 88 of the 89 remain.
    QTest::newRow("the reply without its last byte") << meter.left(meter.size() - 3) << 17 << AnswerKind::None << 0 << 0;
    QByteArray badCrc = meter;
    badCrc.replace(badCrc.size() - 2, 2, "9D");
    QTest::newRow("the reply with a bad CRC") << badCrc << 17 << AnswerKind::None << 0 << 0;
    // Frames below: CRCs from pymodbus computeCRC.
    QTest::newRow("01 83 02 C0 F1") << QByteArray("01 83 02 C0 F1") << 1 << AnswerKind::Exception << 0 << 2;
    QTest::newRow("01 83 02 C0 F1 asked of 2") << QByteArray("01 83 02 C0 F1") << 2 << AnswerKind::None << 0 << 0;
    QTest::newRow("01 83 02 C0 F0") << QByteArray("01 83 02 C0 F0") << 1 << AnswerKind::None << 0 << 0;
    QTest::newRow("0A 83 04 31 31") << QByteArray("0A 83 04 31 31") << 10 << AnswerKind::Exception << 0 << 4;
    // An intact read reply, but with 2 data bytes where the meter's has 84 (0x54), hence ReadReply
    // and not MeterReply.
    QTest::newRow("01 03 02 00 07 F9 86") << QByteArray("01 03 02 00 07 F9 86") << 1 << AnswerKind::ReadReply << 0 << 0;
    QTest::newRow("01 03 02 00 07") << QByteArray("01 03 02 00 07") << 1 << AnswerKind::None << 0 << 0;
    QTest::newRow("01 06 00 04 00 01 09 CB") << QByteArray("01 06 00 04 00 01 09 CB") << 1 << AnswerKind::None << 0 << 0;
    QTest::newRow("nothing") << QByteArray() << 1 << AnswerKind::None << 0 << 0;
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
    // For None only the kind is compared; the zeros in those rows are not looked at.
    if (kind != AnswerKind::None) {
        QCOMPARE(int(answer.offset), offset);
        QCOMPARE(answer.exceptionCode, code);
    }
}

QTEST_APPLESS_MAIN(TestScanAnswer)
#include "tst_scananswer.moc"
