// The reply check against frames whose CRCs come from elsewhere: pymodbus 3.0
// read replies and refusals as tst_replyassembly and tst_framedecoder have
// them, refusals worked out by hand, and the rest given their CRC here, bit
// by bit, without the program's CRC.

#include "modbus/replycheck.h"

#include <QByteArray>
#include <QtTest>

// Checks checkReply by table: frames_data lists one frame per row with what was asked and the
// verdict expected, and frames runs once for each row. The helpers above them turn spaced hex text
// into frames, spoil single bits, or add a CRC worked out here, so that a fault in the program's
// CRC cannot hide itself. The rows also pin which verdict wins when a frame is wrong in more than
// one way. The declaration below lets a ReplyKind be stored as a test column and fetched again.
Q_DECLARE_METATYPE(ReplyKind)

namespace {

// Device 7's answer to a read, as pymodbus frames it; register r holds
// (1031 r + 17) mod 65536.
const QByteArray Registers7 =
    "00 11 04 18 08 1F 0C 26 10 2D 14 34 18 3B 1C 42 20 49 24 50 28 57 2C 5E 30 65 34 6C 38 73 3C 7A"
    " 40 81 44 88 48 8F 4C 96 50 9D 54 A4 58 AB 5C B2 60 B9 64 C0 68 C7 6C CE 70 D5 74 DC 78 E3 7C EA 80 F1 84"
    " F8 88 FF 8D 06 91 0D 95 14 99 1B 9D 22 A1 29 A5 30";
// Built from Registers7, so it has to stay below it: globals in one source file are initialised in
// order. The 42 registers make 84 (0x54) data bytes; with 3 bytes before and 2 of CRC the frame is
// 89 long, the CRC at offsets 87 and 88.
const QByteArray PeerReplyDevice7 = "07 03 54 " + Registers7 + " 8A 3E";
// The same registers under function 04, and under a byte count of 0x52 that
// the CRC covers: 89 bytes each.
const QByteArray Function04Reply = "07 04 54 " + Registers7 + " 61 71";
const QByteArray ByteCount52Reply = "07 03 52 " + Registers7 + " F4 AD";

// pymodbus ReadHoldingRegistersResponse of the values 0..n-1 at device, with its CRC.
QByteArray countingReply(int device, int registers, const char* crc)
{
    // Gives hex text, not bytes; callers still decode it. Device 1 with 42 registers starts "01 03
    // 54". Above 127 registers the byte count would need a third digit and shift every pair after
    // it.
    QByteArray hex = QByteArray::number(device, 16).rightJustified(2, '0') + " 03 "
                     + QByteArray::number(2 * registers, 16).rightJustified(2, '0');
    for (int r = 0; r < registers; ++r)
        hex += " 00 " + QByteArray::number(r, 16).rightJustified(2, '0');
    return hex + ' ' + crc;
}

// CRC-16/MODBUS (reflected polynomial 0xA001, start 0xFFFF), low byte first.
QByteArray withCrc(const QByteArray& hex)
{
    QByteArray bytes = QByteArray::fromHex(hex);
    std::uint16_t crc = 0xFFFF;
    for (const char c : bytes) {
        // The cast matters where char is signed: 0x83 would otherwise widen to 0xFF83 and spoil
        // the high half of the CRC too.
        crc ^= std::uint8_t(c);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? std::uint16_t((crc >> 1) ^ 0xA001) : std::uint16_t(crc >> 1);
    }
    bytes += char(crc & 0xFF);
    bytes += char(crc >> 8);
    return bytes;
}

// The offset counts decoded bytes, not characters of the text. Flipping mask 0x80 at offset 88 of
// PeerReplyDevice7 turns 3E into BE and leaves the CRC behind it unadjusted.
QByteArray flipped(const QByteArray& hex, int offset, int mask)
{
    QByteArray bytes = QByteArray::fromHex(hex);
    bytes[offset] = char(bytes[offset] ^ mask);
    return bytes;
}

const char* kindName(ReplyKind kind)
{
    // No default case, so a compiler that warns about unhandled enumerators can point out a new
    // kind. Two kinds left unnamed would both come out as "?" and compare equal in frames().
    switch (kind) {
    case ReplyKind::Short: return "Short";
    case ReplyKind::CrcError: return "CrcError";
    case ReplyKind::OtherAddress: return "OtherAddress";
    case ReplyKind::Exception: return "Exception";
    case ReplyKind::WrongFunction: return "WrongFunction";
    case ReplyKind::WrongByteCount: return "WrongByteCount";
    case ReplyKind::WrongLength: return "WrongLength";
    case ReplyKind::Answer: return "Answer";
    }
    return "?";
}

constexpr int Any = AskedReply::AnyAddress;
constexpr int Read = 0x03;
constexpr int Write = 0x06;

} // namespace

class TestReplyCheck : public QObject {
    Q_OBJECT
private slots:
    // QtTest pairs the two slots by name: the one with the _data suffix fills the table for the
    // other.
    void frames_data();
    void frames();
};

void TestReplyCheck::frames_data()
{
    // Names and types here must match the QFETCH lines in frames(), and the order must match the
    // streaming in row below.
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<int>("address");
    QTest::addColumn<int>("function");
    QTest::addColumn<int>("byteCount");
    QTest::addColumn<ReplyKind>("kind");
    QTest::addColumn<int>("code"); // -1 unless a refusal

    // The code comes before the byte count in the parameters, so a row that asks for other than 84
    // bytes has to spell out -1 first. The columns take them the other way round.
    const auto row = [](const char* name, const QByteArray& frame, int address, int function, ReplyKind kind,
                        int code = -1, int byteCount = 84) {
        QTest::newRow(name) << frame << address << function << byteCount << kind << code;
    };
    const auto hex = [](const QByteArray& text) { return QByteArray::fromHex(text); };

    const QByteArray peer = hex(PeerReplyDevice7);
    row("07 03 54 ... 8A 3E", peer, 7, Read, ReplyKind::Answer);
    row("07 03 54 ... 8A 3E, any address", peer, Any, Read, ReplyKind::Answer);
    row("07 03 54 ... 8A 3E, asked of 8", peer, 8, Read, ReplyKind::OtherAddress);
    row("07 03 54 ... 8A 3E, after a write", peer, 7, Write, ReplyKind::WrongFunction);
    row("07 03 54 ... 8A 3E, 82 bytes asked", peer, 7, Read, ReplyKind::WrongByteCount, -1, 82);
    const QByteArray counting = hex(countingReply(1, 42, "2F 77"));
    row("01 03 54 00 00 ... 00 29 2F 77", counting, 1, Read, ReplyKind::Answer);
    row("02 03 54 00 00 ... 00 29 9E B1", hex(countingReply(2, 42, "9E B1")), 1, Read, ReplyKind::OtherAddress);
    row("02 03 54 00 00 ... 00 29 9E B1, any address", hex(countingReply(2, 42, "9E B1")), Any, Read,
        ReplyKind::Answer);

    row("07 03 54 ... 8A BE (CRC high byte bit 7)", flipped(PeerReplyDevice7, 88, 0x80), 7, Read,
        ReplyKind::CrcError);
    row("07 03 54 ... 0A 3E (CRC low byte bit 7)", flipped(PeerReplyDevice7, 87, 0x80), 7, Read,
        ReplyKind::CrcError);
    // Guards the byte order: a check that read the CRC high byte first would accept this frame.
    row("07 03 54 ... 3E 8A (CRC bytes swapped)", hex("07 03 54 " + Registers7 + " 3E 8A"), 7, Read,
        ReplyKind::CrcError);
    row("07 03 54 00 10 ... 8A 3E (data bit 0)", flipped(PeerReplyDevice7, 4, 0x01), 7, Read, ReplyKind::CrcError);
    // The CRC comes first: a spoiled frame says nothing about its sender.
    row("07 03 54 ... 8A BE, asked of 8", flipped(PeerReplyDevice7, 88, 0x80), 8, Read, ReplyKind::CrcError);

    row("07 04 54 ... 61 71", hex(Function04Reply), 7, Read, ReplyKind::WrongFunction);
    // Wrong twice: it announces 82 bytes where 84 were asked, and 82 would make a frame of 87
    // bytes, not 89. The byte count has to be reported ahead of the length.
    row("07 03 52 ... F4 AD (89 bytes)", hex(ByteCount52Reply), 7, Read, ReplyKind::WrongByteCount);
    const QByteArray short41 = hex(countingReply(1, 41, "C0 59"));
    // Consistent in itself, 41 registers in 87 bytes, so only the number of bytes asked decides
    // between this row and the next.
    row("01 03 52 00 00 ... 00 28 C0 59", short41, 1, Read, ReplyKind::WrongByteCount);
    row("01 03 52 00 00 ... 00 28 C0 59, 82 bytes asked", short41, 1, Read, ReplyKind::Answer, -1, 82);

    // A refusal carries the asked function with its top bit set, 0x03 | 0x80 = 0x83, and then the
    // code that the verdict must hand on.
    row("07 83 01 60 F1", hex("07 83 01 60 F1"), 7, Read, ReplyKind::Exception, 1);
    row("07 83 02 20 F0", hex("07 83 02 20 F0"), 7, Read, ReplyKind::Exception, 2);
    row("07 83 03 E1 30", hex("07 83 03 E1 30"), 7, Read, ReplyKind::Exception, 3);
    row("07 83 04 A0 F2", hex("07 83 04 A0 F2"), 7, Read, ReplyKind::Exception, 4);
    row("01 83 01 80 F0", hex("01 83 01 80 F0"), 1, Read, ReplyKind::Exception, 1);
    row("01 83 02 C0 F1", hex("01 83 02 C0 F1"), 1, Read, ReplyKind::Exception, 2);
    row("01 83 03 01 31", hex("01 83 03 01 31"), 1, Read, ReplyKind::Exception, 3);
    row("01 83 04 40 F3", hex("01 83 04 40 F3"), 1, Read, ReplyKind::Exception, 4);
    row("01 83 02 C0 F1, any address", hex("01 83 02 C0 F1"), Any, Read, ReplyKind::Exception, 2);
    row("01 86 01 +CRC", withCrc("01 86 01"), 1, Write, ReplyKind::Exception, 1);
    row("01 86 02 C3 A1", hex("01 86 02 C3 A1"), 1, Write, ReplyKind::Exception, 2);
    row("01 86 03 02 61", hex("01 86 03 02 61"), 1, Write, ReplyKind::Exception, 3);
    row("01 86 04 +CRC", withCrc("01 86 04"), 1, Write, ReplyKind::Exception, 4);
    row("07 86 02 +CRC", withCrc("07 86 02"), 7, Write, ReplyKind::Exception, 2);
    // 0x86 refuses function 06, so after a read it counts as a wrong function and its code 3 must
    // not be reported: the expected code stays -1.
    row("01 86 03 02 61, after a read", hex("01 86 03 02 61"), 1, Read, ReplyKind::WrongFunction);
    row("01 83 02 C0 F1, after a write", hex("01 83 02 C0 F1"), 1, Write, ReplyKind::WrongFunction);
    // A refusal in good order, but from device 8: the address is judged before the frame counts as
    // an exception.
    row("08 83 02 10 F3, asked of 7", hex("08 83 02 10 F3"), 7, Read, ReplyKind::OtherAddress);
    row("07 83 02 20 F1", hex("07 83 02 20 F1"), 7, Read, ReplyKind::CrcError);
    row("07 83 02 00 +CRC (a byte too many)", withCrc("07 83 02 00"), 7, Read, ReplyKind::WrongLength);

    const QByteArray echo = hex("01 06 00 0C 04 B0 4A BD");
    // The row keeps the default of 84 bytes although the echo has only 8, so the byte count asked
    // must play no part after a write.
    row("01 06 00 0C 04 B0 4A BD", echo, 1, Write, ReplyKind::Answer);
    row("01 06 00 0C 04 B0 4A BD, asked of 2", echo, 2, Write, ReplyKind::OtherAddress);
    row("01 06 00 0C 04 B0 4A BD, after a read", echo, 1, Read, ReplyKind::WrongFunction);
    row("01 06 00 0C 04 +CRC (a byte short)", withCrc("01 06 00 0C 04"), 1, Write, ReplyKind::WrongLength);

    // A reply with one zero byte behind it still has a good CRC over all its bytes.
    row("07 03 54 ... 8A 3E 00", peer + char(0), 7, Read, ReplyKind::WrongLength);
    // The announced 84 equals what was asked, so the byte count passes; the 7 bytes there instead
    // of 89 are what fails.
    row("07 03 54 00 11 +CRC (84 announced, 2 there)", withCrc("07 03 54 00 11"), 7, Read, ReplyKind::WrongLength);
    // With the last byte gone, 30 8A stand where the CRC is expected, so a cut frame shows up as a
    // CRC error and not as a wrong length.
    row("07 03 54 ... 8A (last byte missing)", peer.left(88), 7, Read, ReplyKind::CrcError);
    row("07 03 54", hex("07 03 54"), 7, Read, ReplyKind::Short);
    row("07 83", hex("07 83"), 7, Read, ReplyKind::Short);
    row("07", hex("07"), 7, Read, ReplyKind::Short);
    // An empty QByteArray still gives a non-null constData(), so this row tests a length of 0, not
    // a null pointer.
    row("nothing", QByteArray(), Any, Read, ReplyKind::Short);
}

void TestReplyCheck::frames()
{
    QFETCH(QByteArray, frame);
    QFETCH(int, address);
    QFETCH(int, function);
    QFETCH(int, byteCount);
    QFETCH(ReplyKind, kind);
    QFETCH(int, code);
    const AskedReply asked{address, std::uint8_t(function), byteCount};
    const ReplyVerdict verdict =
        checkReply(reinterpret_cast<const std::uint8_t*>(frame.constData()), std::size_t(frame.size()), asked);
    // Compared as names so that a failure prints the two kinds in words; QCOMPARE compares C
    // strings by content. It leaves the function on a mismatch, so the code is compared only when
    // the kind is right.
    QCOMPARE(kindName(verdict.kind), kindName(kind));
    QCOMPARE(verdict.exceptionCode, code);
}

// Needs no application object, as nothing here uses an event loop. The moc file is included below
// because the Q_OBJECT class lives in this source file.
QTEST_APPLESS_MAIN(TestReplyCheck)
#include "tst_replycheck.moc"
