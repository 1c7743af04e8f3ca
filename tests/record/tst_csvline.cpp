/*
 * Checks the CSV text of a measurement log byte for byte: the header, whole data lines, the
 * optional device column, and the time, elapsed and quoting rules on their own. Register values go
 * through ReadingNumbers::numbersOf to appendDataLine, which adds one line to a std::string, and
 * the result is compared with text written out by hand. The tests share no state: each builds its
 * own output string, and the sample registers come fresh from meterReply(). Qt Test calls a
 * function ending in _data first, then its namesake once for each row.
 */
#include "record/csvline.h"
#include "record/readingnumbers.h"

#include <QtTest>

using namespace CsvLine;

namespace {

// Lets QCOMPARE work on QByteArray at both sides, so a mismatch prints both texts, and gives the
// tests startsWith, count and split.
QByteArray q(const std::string& text)
{
    return QByteArray::fromStdString(text);
}

// The start values of the simulated meter: a battery at 12.48 V, 1.500 A.
ReadingNumbers::Registers meterReply()
{
    // The position is the register number, so an added or lost value shifts every later column:
    // 1248 at index 3 is logged as 12.48, 253 at index 5 as 25.3.
    return {1, 0, 515, 1248, 1500, 253, 187, 950, 123, 1000, 144, 9500, 1460, 1050, 5000, 0, 600, 0, 0, 0, 10,
            125, 50, 10240, 1000, 100, 0, 2, 0, 1, 0, 0, 0, 32768, 3, 49320, 356, 502, 5385, 7171, 1234, 0};
}

} // namespace

class TestCsvLine : public QObject {
    Q_OBJECT

private slots:
    void header();
    // The pairing is by name alone, so rename both functions together; QFETCH likewise finds a
    // column by its exact name and type.
    void dataLine_data();
    void dataLine();
    void deviceColumn_data();
    void deviceColumn();
    void localTime_data();
    void localTime();
    void elapsed_data();
    void elapsed();
    void quoting_data();
    void quoting();
};

void TestCsvLine::header()
{
    // The columns marked raw are the same registers that rawOfLine() in lineregisters.h reads
    // without scaling, so a change here has to be made there too.
    QCOMPARE(q(headerLine()),
             QByteArray("time,elapsed_s,r00 raw,r01 raw,r02 raw,r03 voltage (V),r04 current (A),r05 temperature (°C),"
                        "r06 power (W),r07 remaining capacity (Ah),r08 energy used (Wh),r09 rated capacity (Ah),"
                        "r10 full-charge voltage (V),r11 state of charge (%),r12 voltage upper limit (V),"
                        "r13 voltage lower limit (V),r14 current upper limit (A),r15 current lower limit (A),"
                        "r16 temperature upper limit (°C),r17 temperature lower limit (°C),r18 raw,r19 raw,r20 raw,"
                        "r21 raw,r22 backlight-on current (A),r23 raw,r24 shunt range (A),r25 current zero cut (A),"
                        "r26 line loss compensation (mV),r27 raw,r28 raw,r29 raw,r30 raw,r31 raw,r32 raw,r33 raw,"
                        "r34 charge cycles (count),r35 raw,r36 raw,r37 raw,r38 raw,r39 raw,r40 raw,r41 raw\r\n"));
}

// Values written by hand from the rendering rules.
void TestCsvLine::dataLine_data()
{
    QTest::addColumn<int>("reg2");
    QTest::addColumn<int>("reg5");
    QTest::addColumn<int>("reg25");
    QTest::addColumn<QByteArray>("line");

    // Register 2 is 515, or 0x0203: 1248 gets two decimals and 1500 gets three. Register 25 has an
    // offset of 100 in hundredths, so 100 is written as -1.00.
    QTest::newRow("meter start values")
        << 515 << 253 << 100
        << QByteArray("2026-12-22T14:03:05.123+08:00,61.235,1,0,515,12.48,1.500,25.3,18.7,95.0,123,100.0,14.4,95.00,"
                      "14.60,10.50,50.00,0.00,60.0,0.0,0,0,10,125,0.50,10240,100.0,-1.00,0.00,2,0,1,0,0,0,32768,3,"
                      "49320,356,502,5385,7171,1234,0\r\n");
    // 4121 - 4096 = 25, written as -2.5, and 150 - 100 = 50, written as 0.50. The current's sign
    // comes from register 2, as register 4 is still 1500.
    QTest::newRow("negative current and temperature")
        << 0x1213 << 4121 << 150
        << QByteArray("2026-12-22T14:03:05.123+08:00,61.235,1,0,4627,12.48,-1.500,-2.5,18.7,95.0,123,100.0,14.4,95.00,"
                      "14.60,10.50,50.00,0.00,60.0,0.0,0,0,10,125,0.50,10240,100.0,0.50,0.00,2,0,1,0,0,0,32768,3,"
                      "49320,356,502,5385,7171,1234,0\r\n");
    // Only registers 3 and 4 lose their point here; the limits, such as 14.60, keep their fixed
    // decimals whatever register 2 holds.
    QTest::newRow("current without decimals it can show")
        << 0x0005 << 253 << 100
        << QByteArray("2026-12-22T14:03:05.123+08:00,61.235,1,0,5,1248,1500,25.3,18.7,95.0,123,100.0,14.4,95.00,"
                      "14.60,10.50,50.00,0.00,60.0,0.0,0,0,10,125,0.50,10240,100.0,-1.00,0.00,2,0,1,0,0,0,32768,3,"
                      "49320,356,502,5385,7171,1234,0\r\n");
}

void TestCsvLine::dataLine()
{
    QFETCH(int, reg2);
    QFETCH(int, reg5);
    QFETCH(int, reg25);
    QFETCH(QByteArray, line);

    ReadingNumbers::Registers regs = meterReply();
    regs[2] = static_cast<std::uint16_t>(reg2);
    regs[5] = static_cast<std::uint16_t>(reg5);
    regs[25] = static_cast<std::uint16_t>(reg25);
    // Text already in the string has to survive, since appendDataLine adds to it and does not
    // replace it.
    std::string out = "kept";
    // 61234567 µs is 61.234567 s, which rounds up to the 61.235 in each row.
    appendDataLine(out, localTimeOf(1797919385123, 8 * 3600), 61234567, ReadingNumbers::numbersOf(regs));
    QCOMPARE(q(out), "kept" + line);
}

// A log of several meters: the device after elapsed_s, in the header and each line.
void TestCsvLine::deviceColumn_data()
{
    QTest::addColumn<int>("device");
    QTest::addColumn<QByteArray>("lineStart");
    QTest::newRow("device 7") << 7 << QByteArray("2026-12-22T14:03:05.123+08:00,61.235,7,1,0,515,12.48,1.500,");
    QTest::newRow("device 247") << 247 << QByteArray("2026-12-22T14:03:05.123+08:00,61.235,247,1,0,515,12.48,1.500,");
}

void TestCsvLine::deviceColumn()
{
    QFETCH(int, device);
    QFETCH(QByteArray, lineStart);
    const QByteArray header = q(headerLine(true));
    QVERIFY(header.startsWith("time,elapsed_s,device,r00 raw,r01 raw,r02 raw,r03 voltage (V),"));
    // From r00 on, both headers must be identical: the device column adds a field and alters no
    // other.
    QCOMPARE(header.mid(header.indexOf(",r00")), q(headerLine()).mid(q(headerLine()).indexOf(",r00")));
    // 45 fields, so 44 commas: time, elapsed_s, device and 42 registers. The data line below must
    // have as many, or its values would stand under the wrong names.
    QCOMPARE(header.count(','), 44);

    std::string out;
    appendDataLine(out, localTimeOf(1797919385123, 8 * 3600), 61234567, ReadingNumbers::numbersOf(meterReply()), device);
    QVERIFY2(q(out).startsWith(lineStart), out.c_str());
    QVERIFY(q(out).endsWith(",49320,356,502,5385,7171,1234,0\r\n"));
    QCOMPARE(q(out).count(','), 44);
}

// Milliseconds since the epoch from Python's datetime, an independent clock.
void TestCsvLine::localTime_data()
{
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QByteArray>("time");

    // The qint64 casts are needed because a row's value must have exactly the column's type; a
    // plain 0 would be an int.
    QTest::newRow("epoch") << qint64(0) << 0 << QByteArray("1970-01-01T00:00:00.000+00:00");
    QTest::newRow("before the epoch") << qint64(-3600000) << 0 << QByteArray("1969-12-31T23:00:00.000+00:00");
    QTest::newRow("east of UTC") << qint64(1797919385123) << 28800 << QByteArray("2026-12-22T14:03:05.123+08:00");
    QTest::newRow("same instant in UTC") << qint64(1797919385123) << 0 << QByteArray("2026-12-22T06:03:05.123+00:00");
    // The offset is in seconds: in UTC this instant is already 03:29:59.999 on 1 March, and 12600
    // s less puts it back on 29 February.
    QTest::newRow("leap day, half-hour west") << qint64(1709263799999) << -12600 << QByteArray("2024-02-29T23:59:59.999-03:30");
    QTest::newRow("a millisecond later") << qint64(1709263800000) << -12600 << QByteArray("2024-03-01T00:00:00.000-03:30");
    QTest::newRow("quarter-hour east") << qint64(1797919385123) << 20700 << QByteArray("2026-12-22T11:48:05.123+05:45");
}

void TestCsvLine::localTime()
{
    QFETCH(qint64, ms);
    QFETCH(int, offset);
    QFETCH(QByteArray, time);

    std::string out;
    appendDataLine(out, localTimeOf(ms, offset), 0, ReadingNumbers::numbersOf({}));
    // Taking one character more than the time includes the comma, so extra digits or a longer
    // offset would fail too.
    QCOMPARE(q(out).left(time.size() + 1), time + ",");
}

void TestCsvLine::elapsed_data()
{
    QTest::addColumn<qint64>("us");
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("0") << qint64(0) << QByteArray("0.000");
    QTest::newRow("499 us") << qint64(499) << QByteArray("0.000");
    // Halves round away from zero: 500 µs becomes 0.001, and -1500 µs further down becomes -0.002.
    QTest::newRow("500 us") << qint64(500) << QByteArray("0.001");
    QTest::newRow("999500 us") << qint64(999500) << QByteArray("1.000");
    QTest::newRow("one day") << qint64(86400000000) << QByteArray("86400.000");
    QTest::newRow("-1500 us") << qint64(-1500) << QByteArray("-0.002");
    // A negative value that rounds to zero loses its minus sign, so -0.000 is never expected.
    QTest::newRow("-400 us") << qint64(-400) << QByteArray("0.000");
}

void TestCsvLine::elapsed()
{
    QFETCH(qint64, us);
    QFETCH(QByteArray, text);

    std::string out;
    appendDataLine(out, localTimeOf(0, 0), us, ReadingNumbers::numbersOf({}));
    // Field 1 is the elapsed time, as the time before it holds no comma; value() gives an empty
    // array if the field is missing, which fails the comparison instead of reading out of range.
    QCOMPARE(q(out).split(',').value(1), text);
}

void TestCsvLine::quoting_data()
{
    QTest::addColumn<QByteArray>("field");
    QTest::addColumn<QByteArray>("written");
    QTest::newRow("plain") << QByteArray("r03 voltage (V)") << QByteArray("r03 voltage (V)");
    QTest::newRow("comma") << QByteArray("a,b") << QByteArray("\"a,b\"");
    // A quote inside the field is doubled and the whole field is enclosed, so say "x" ends in
    // three quotes: two for the inner one, one to close.
    QTest::newRow("quote") << QByteArray("say \"x\"") << QByteArray("\"say \"\"x\"\"\"");
    QTest::newRow("line break") << QByteArray("a\r\nb") << QByteArray("\"a\r\nb\"");
}

void TestCsvLine::quoting()
{
    QFETCH(QByteArray, field);
    QFETCH(QByteArray, written);
    std::string out;
    appendField(out, field.toStdString());
    QCOMPARE(q(out), written);
}

// Runs the tests without creating an application object, so code under test here cannot depend on
// one or on an event loop.
QTEST_APPLESS_MAIN(TestCsvLine)
#include "tst_csvline.moc"
