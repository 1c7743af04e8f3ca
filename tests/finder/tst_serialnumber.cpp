#include "finder/serialnumber.h"

#include <QtTest>

#include <array>

namespace {

// An 89-byte read reply from device 1 with registers 38, 39 and 40 set and the
// others 0; the CRC is not looked at.
std::array<std::uint8_t, 89> replyWith(std::uint16_t r38, std::uint16_t r39, std::uint16_t r40)
{
    std::array<std::uint8_t, 89> reply{};
    reply[0] = 1;
    reply[1] = 0x03;
    reply[2] = 84;
    const std::uint16_t values[] = {r38, r39, r40};
    for (int k = 0; k < 3; ++k) {
        reply[std::size_t(3 + 2 * (38 + k))] = std::uint8_t(values[k] >> 8);
        reply[std::size_t(4 + 2 * (38 + k))] = std::uint8_t(values[k] & 0xFF);
    }
    return reply;
}

} // namespace

class TestSerialNumber : public QObject {
    Q_OBJECT
private slots:
    void rendered_data();
    void rendered();
};

void TestSerialNumber::rendered_data()
{
    QTest::addColumn<int>("r38");
    QTest::addColumn<int>("r39");
    QTest::addColumn<int>("r40");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("english");
    // Register 38: "20", high byte, 年, low byte, 月; 39: high, 日:, low; 40:
    // the raw value in five digits. In English: 20YY-MM, "day D #B".
    QTest::newRow("5385 7171 1234") << 5385 << 7171 << 1234 << QStringLiteral("2021年9月 28日:3 01234")
                                    << QStringLiteral("2021-09 day 28 #3 01234");
    QTest::newRow("0x1A0C 0x1F63 65535") << 0x1A0C << 0x1F63 << 65535 << QStringLiteral("2026年12月 31日:99 65535")
                                         << QStringLiteral("2026-12 day 31 #99 65535");
    QTest::newRow("0 0 0") << 0 << 0 << 0 << QStringLiteral("200年0月 0日:0 00000") << QStringLiteral("2000-00 day 0 #0 00000");
}

void TestSerialNumber::rendered()
{
    QFETCH(int, r38);
    QFETCH(int, r39);
    QFETCH(int, r40);
    QFETCH(QString, text);
    QFETCH(QString, english);
    const auto reply = replyWith(std::uint16_t(r38), std::uint16_t(r39), std::uint16_t(r40));
    QCOMPARE(QString::fromStdString(serialNumberText(reply.data())), text);
    QCOMPARE(QString::fromStdString(englishSerialNumberText(reply.data())), english);
}

QTEST_APPLESS_MAIN(TestSerialNumber)
#include "tst_serialnumber.moc"
