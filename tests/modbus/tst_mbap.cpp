/*
 * Checks the conversion between Modbus RTU frames and Modbus TCP frames in both directions, and
 * the search for the first whole frame at the head of a TCP byte stream. Each _data slot fills a
 * table, and Qt Test runs the slot of the matching name once per row. The expected bytes are
 * literals rather than the result of converting back, so an error shared by both directions cannot
 * cancel itself out.
 */
#include "modbus/mbap.h"

#include <QByteArray>
#include <QTest>

#include <vector>

// The frames are the Modbus TCP standard's layout, written out by hand: the
// header (transaction, protocol 0, length, unit) and the PDU; the RTU forms
// carry the CRCs of the Modbus serial line guide's examples.
class TestMbap : public QObject {
    Q_OBJECT
private slots:
    void requestFromRtu_data();
    void requestFromRtu();
    void answerToRtu_data();
    void answerToRtu();
    void headOfStream_data();
    void headOfStream();
};

namespace {

QByteArray hex(const char* text)
{
    return QByteArray::fromHex(text);
}

// The pointer is borrowed from the array, so it holds only while that array lives and is not
// modified.
const std::uint8_t* data(const QByteArray& bytes)
{
    return reinterpret_cast<const std::uint8_t*>(bytes.constData());
}

} // namespace

void TestMbap::requestFromRtu_data()
{
    QTest::addColumn<QByteArray>("rtu");
    QTest::addColumn<int>("transaction");
    QTest::addColumn<QByteArray>("mbap"); // empty: refused

    // The length 6 counts the unit byte and the 5 PDU bytes; the RTU CRC C4 15 is not carried
    // over.
    QTest::newRow("read of 42 registers") << hex("01030000002AC415") << 1 << hex("000100000006" "01" "030000002A");
    QTest::newRow("transaction id high byte first") << hex("01030000002AC415") << 0x1234
                                                    << hex("123400000006" "01" "030000002A");
    QTest::newRow("write single register") << hex("010600010003980B") << 7 << hex("000700000006" "01" "0600010003");
    QTest::newRow("CRC wrong") << hex("01030000002AC416") << 1 << QByteArray();
    QTest::newRow("text command") << QByteArray("QVMS") << 1 << QByteArray();
    QTest::newRow("too short") << hex("0103") << 1 << QByteArray();
}

void TestMbap::requestFromRtu()
{
    QFETCH(QByteArray, rtu);
    QFETCH(int, transaction);
    QFETCH(QByteArray, mbap);
    const auto adu = Mbap::fromRtu(data(rtu), std::size_t(rtu.size()), std::uint16_t(transaction));
    QCOMPARE(adu.has_value(), !mbap.isEmpty());
    // Refused rows hold no value, so dereferencing has to wait for this check.
    if (adu)
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(adu->data()), qsizetype(adu->size())), mbap);
}

void TestMbap::answerToRtu_data()
{
    QTest::addColumn<QByteArray>("mbap");
    QTest::addColumn<QByteArray>("rtu");

    QTest::newRow("request echoed") << hex("000700000006" "01" "030000002A") << hex("01030000002AC415");
    // Length 3 covers 01 83 02; the transaction id is dropped and the CRC is added at the end.
    QTest::newRow("exception 02") << hex("000100000003" "01" "8302") << hex("018302C0F1");
    QTest::newRow("write echo") << hex("000700000006" "01" "0600010003") << hex("010600010003980B");
}

void TestMbap::answerToRtu()
{
    QFETCH(QByteArray, mbap);
    QFETCH(QByteArray, rtu);
    const std::vector<std::uint8_t> out = Mbap::toRtu(data(mbap), std::size_t(mbap.size()));
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(out.data()), qsizetype(out.size())), rtu);
}

void TestMbap::headOfStream_data()
{
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("transaction");
    QTest::addColumn<int>("size");

    const int partial = int(Mbap::Head::State::Partial);
    const int complete = int(Mbap::Head::State::Complete);
    const int invalid = int(Mbap::Head::State::Invalid);
    QTest::newRow("nothing") << QByteArray() << partial << 0 << 0;
    QTest::newRow("five header bytes") << hex("0009000000") << partial << 0 << 0;
    // 8 bytes of the 9 that the frame needs: 6 up to the length field, plus the 3 it announces.
    QTest::newRow("header without its PDU") << hex("000900000003" "0183") << partial << 0 << 0;
    QTest::newRow("exactly one frame") << hex("000900000003" "018302") << complete << 9 << 9;
    // Size stays 9, leaving the 3 bytes of the next frame out.
    QTest::newRow("a frame and the next one's start") << hex("000900000003" "018302" "000A00") << complete << 9 << 9;
    QTest::newRow("protocol not 0") << hex("000900010003" "018302") << invalid << 0 << 0;
    QTest::newRow("length 1") << hex("000900000001" "01") << invalid << 0 << 0;
    // Six bytes are enough to refuse: the length field is judged before the unit byte arrives.
    QTest::newRow("length 255") << hex("0009000000FF") << invalid << 0 << 0;
    QTest::newRow("length 254 is the longest") << hex("0009000000FE") << partial << 0 << 0;
}

void TestMbap::headOfStream()
{
    QFETCH(QByteArray, stream);
    QFETCH(int, state);
    QFETCH(int, transaction);
    QFETCH(int, size);
    const Mbap::Head head = Mbap::head(data(stream), std::size_t(stream.size()));
    QCOMPARE(int(head.state), state);
    // The zeros in the partial and invalid rows are fillers and are not compared.
    if (head.state == Mbap::Head::State::Complete) {
        QCOMPARE(int(head.transaction), transaction);
        QCOMPARE(int(head.size), size);
    }
}

QTEST_APPLESS_MAIN(TestMbap)
#include "tst_mbap.moc"
