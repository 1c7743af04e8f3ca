// Text lines told from Modbus answers, byte for byte as they come off the line.
#include "console/textsniffer.h"

#include <QTest>

class TestTextSniffer : public QObject {
    Q_OBJECT
private slots:
    void judged_data();
    void judged();
    void aTableStartsAfresh();
};

namespace {

// The simulated meter's line in its text mode (tools/meter-sim).
const QByteArray SimLine("U=12.48V I=1.500A P=18.7W T=+25.3C Q=95.0Ah R=50.00%\r\n");

// A whole answer to a read of 42 registers from device 1, every register 0x2020
// (two blanks, printable), CRC as pymodbus computes it for these bytes.
QByteArray blankRegistersReply()
{
    QByteArray reply = QByteArray::fromHex("010354");
    reply += QByteArray(84, ' ');
    reply += QByteArray::fromHex("c3e4");
    return reply;
}

} // namespace

void TestTextSniffer::judged_data()
{
    QTest::addColumn<QList<QByteArray>>("chunks");
    QTest::addColumn<bool>("text");
    QTest::newRow("a line") << QList<QByteArray>{SimLine} << true;
    QTest::newRow("a line in pieces") << QList<QByteArray>{SimLine.left(5), SimLine.mid(5, 30), SimLine.mid(35)} << true;
    QTest::newRow("LF alone ends a line") << QList<QByteArray>{QByteArray("temperature 25.3\n")} << true;
    QTest::newRow("no line end yet") << QList<QByteArray>{SimLine.left(40)} << false;
    QTest::newRow("too short for a line") << QList<QByteArray>{QByteArray("OK\r\n")} << false;
    QTest::newRow("a Modbus answer of blanks") << QList<QByteArray>{blankRegistersReply()} << false;
    QTest::newRow("an exception answer") << QList<QByteArray>{QByteArray::fromHex("018302c0f1")} << false;
    QTest::newRow("noise, then lines that push it out")
        << QList<QByteArray>{QByteArray::fromHex("00ff03"), SimLine, SimLine, SimLine} << true;
    QTest::newRow("noise inside the newest bytes") << QList<QByteArray>{SimLine, QByteArray::fromHex("00"), SimLine} << false;
}

void TestTextSniffer::judged()
{
    QFETCH(QList<QByteArray>, chunks);
    QFETCH(bool, text);
    TextSniffer sniffer;
    for (const QByteArray& chunk : chunks)
        sniffer.feed(chunk);
    QCOMPARE(sniffer.looksLikeText(), text);
}

void TestTextSniffer::aTableStartsAfresh()
{
    TextSniffer sniffer;
    sniffer.feed(SimLine);
    QVERIFY(sniffer.looksLikeText());
    sniffer.reset();
    QVERIFY(!sniffer.looksLikeText());
    sniffer.feed(SimLine.left(20));
    QVERIFY(!sniffer.looksLikeText());
}

QTEST_APPLESS_MAIN(TestTextSniffer)
#include "tst_textsniffer.moc"
