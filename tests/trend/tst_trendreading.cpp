/*
 * Checks the arithmetic behind the trend without opening a window: registers become channel values
 * with decimal places, values become readout text, and a time picks a sample. The locale is
 * switched once, ahead of the other tests, so the conversions run under a decimal comma. Apart
 * from the units, the cases are table rows, and each row builds its own registers or history, so
 * none depends on another.
 */
#include "trend/trendhistory.h"
#include "trend/trendreading.h"
#include "trend/trendreduction.h"
#include "../commalocale.h"

#include <QtTest>

#include <clocale>
#include <cmath>
#include <locale>

class TestTrendReading : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void valuesOfAReading_data();
    void valuesOfAReading();
    void valueText_data();
    void valueText();
    void tableUnits();
    void sampleUnderTheMouse_data();
    void sampleUnderTheMouse();
};

void TestTrendReading::initTestCase()
{
    // The readouts never take the user's decimal comma.
    const QString failed = setCommaLocale();
    // An empty string means the locale was set. Qt Test runs this slot first and skips the tests
    // if it fails, so the text checks cannot pass merely because the comma was missing.
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
}

void TestTrendReading::valuesOfAReading_data()
{
    QTest::addColumn<quint16>("reg2");
    QTest::addColumn<quint16>("reg3");
    QTest::addColumn<quint16>("reg4");
    QTest::addColumn<quint16>("reg5");
    QTest::addColumn<quint16>("reg6");
    // Both lists follow the channel order, not the register order: power comes from register 6 and
    // temperature from register 5. In the first row 4121 is 0x1019: the low part 0x19 is 25, one
    // decimal place makes it 2.5, and the 0x1000 bit goes with the minus sign, which 253 (0x00FD)
    // lacks.
    QTest::addColumn<QList<double>>("values"); // voltage, current, power, temperature
    QTest::addColumn<QList<int>>("decimals");

    // Register 2 = 0x1213: two places for the voltage, a negative current with three.
    QTest::newRow("0x1213, 1234, 1500, 4121, 185")
        << quint16(0x1213) << quint16(1234) << quint16(1500) << quint16(4121) << quint16(185)
        << QList<double>{12.34, -1.5, 18.5, -2.5} << QList<int>{2, 3, 1, 1};
    // Same decimal places as the row above, but without the two digits 1 in register 2, so 1500
    // now gives +1.5.
    QTest::newRow("0x0203, 1234, 1500, 253, 0")
        << quint16(0x0203) << quint16(1234) << quint16(1500) << quint16(253) << quint16(0)
        << QList<double>{12.34, 1.5, 0, 25.3} << QList<int>{2, 3, 1, 1};
    // Ten places for the voltage: the table shows nothing, the curve has a hole.
    QTest::newRow("0x0A00, 1234, 1500, 0, 10")
        << quint16(0x0A00) << quint16(1234) << quint16(1500) << quint16(0) << quint16(10)
        << QList<double>{std::nan(""), 1500, 1.0, 0} << QList<int>{0, 0, 1, 1};
}

void TestTrendReading::valuesOfAReading()
{
    QFETCH(quint16, reg2);
    QFETCH(quint16, reg3);
    QFETCH(quint16, reg4);
    QFETCH(quint16, reg5);
    QFETCH(quint16, reg6);
    QFETCH(QList<double>, values);
    QFETCH(QList<int>, decimals);

    // Registers that the row does not set stay zero.
    ReadingNumbers::Registers registers{};
    registers[2] = reg2;
    registers[3] = reg3;
    registers[4] = reg4;
    registers[5] = reg5;
    registers[6] = reg6;
    const TrendReading reading = trendReadingOf(ReadingNumbers::numbersOf(registers));
    for (int c = 0; c < TrendChannelCount; ++c) {
        const auto n = static_cast<std::size_t>(c);
        if (std::isnan(values[c]))
            QVERIFY(std::isnan(reading.values[n]));
        else
            QCOMPARE(reading.values[n], float(values[c]));
        // Checked for a missing value too: the 0x0A00 row expects 0 places beside its NaN voltage.
        QCOMPARE(reading.decimals[n], decimals[c]);
    }
}

void TestTrendReading::valueText_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("text");

    // The float is not exactly 12.34 once widened to double; rounding to two places must hide
    // that.
    QTest::newRow("12.34 as a float, 2") << double(12.34f) << 2 << "12.34";
    QTest::newRow("-1.5, 3") << -1.5 << 3 << "-1.500";
    QTest::newRow("25, 1") << 25.0 << 1 << "25.0";
    QTest::newRow("1234.5678, 0") << 1234.5678 << 0 << "1235";
    // A value that rounds to zero must lose its minus sign.
    QTest::newRow("-0.0004, 3") << -0.0004 << 3 << "0.000";
    QTest::newRow("0.07, 4") << 0.07 << 4 << "0.0700";
    QTest::newRow("-2.46, 1") << -2.46 << 1 << "-2.5";
    QTest::newRow("NaN, 2") << std::nan("") << 2 << "--";
}

void TestTrendReading::valueText()
{
    QFETCH(double, value);
    QFETCH(int, decimals);
    QFETCH(QString, text);
    QCOMPARE(QString::fromStdString(trendValueText(value, decimals)), text);
}

void TestTrendReading::tableUnits()
{
    // The argument is a register number, not a channel index.
    QCOMPARE(QString::fromStdString(trendTableUnit(3)), QStringLiteral("V"));
    QCOMPARE(QString::fromStdString(trendTableUnit(4)), QStringLiteral("A"));
    QCOMPARE(QString::fromStdString(trendTableUnit(5)), QStringLiteral("℃"));
    QCOMPARE(QString::fromStdString(trendTableUnit(6)), QStringLiteral("W"));
}

void TestTrendReading::sampleUnderTheMouse_data()
{
    QTest::addColumn<qint64>("timeMs");
    QTest::addColumn<int>("sample"); // -1: none

    // Samples at 1000, 2000, a gap, 9000; a tolerance of 300 ms.
    QTest::newRow("1400: nearer to 1000") << qint64(1400) << 0;
    // The tolerance does not apply between two joined samples: 1600 is 400 ms from 2000 and still
    // finds it. Inside the gap or outside the history it does, so 2200 finds a sample and 5000
    // does not.
    QTest::newRow("1600: nearer to 2000") << qint64(1600) << 1;
    QTest::newRow("2200: just after 2000, in the gap") << qint64(2200) << 1;
    QTest::newRow("5000: in the gap") << qint64(5000) << -1;
    QTest::newRow("8800: just before 9000") << qint64(8800) << 2;
    QTest::newRow("500: before the first, too far") << qint64(500) << -1;
    QTest::newRow("800: before the first, near") << qint64(800) << 0;
    QTest::newRow("9500: after the newest, too far") << qint64(9500) << -1;
}

void TestTrendReading::sampleUnderTheMouse()
{
    QFETCH(qint64, timeMs);
    QFETCH(int, sample);
    TrendHistory history;
    history.append(1000, {});
    history.append(2000, {});
    // The gap takes no sample number, so the reading at 9000 is sample 2.
    history.markGap();
    history.append(9000, {});
    const std::uint64_t n = trendSampleNear(history, timeMs, 300);
    // The end of the history stands for no sample near enough, written as -1 in the rows.
    QCOMPARE(n == history.end() ? -1 : int(n), sample);
}

QTEST_APPLESS_MAIN(TestTrendReading)
#include "tst_trendreading.moc"
