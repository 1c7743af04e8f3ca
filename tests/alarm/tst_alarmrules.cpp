/*
 * Feeds Alarm::Watch readings at invented times and checks the events it returns, so no meter,
 * file or real clock takes part. In the table test a row's rules and sequence are parsed from
 * text, the steps go to onReading, onAnswerOverdue or onInterrupted, and the events are turned
 * back into text and compared as one string. rawOf and readingOf make register values from shown
 * numbers and let ReadingNumbers turn them into a reading. The other tests cover rules given as
 * text, rules changed while alarms are active, the order of active alarms, and number texts.
 */
#include "alarm/alarmrules.h"
#include "../commalocale.h"

#include <QStringList>
#include <QTest>

#include <array>

// Sequences of readings against limits: what is raised and cleared, and when.
// A sequence is "t:value" readings (seconds, the number as the table shows
// it), "gap" (readings interrupted) and "x" (a request left unanswered);
// events are "+L@t=value" (low raised), "-H@t=value" (high cleared), "+N@t"
// (no answer).
class TestAlarmRules : public QObject {
    Q_OBJECT
private slots:
    void sequences_data();
    void sequences();
    void rulesOfTheCommandLine_data();
    void rulesOfTheCommandLine();
    void changedLimitClearsItsAlarm();
    void activeAlarmsInTheOrderRaised();
    void textsOfTheNumbers_data();
    void textsOfTheNumbers();
};

namespace {

using Alarm::Quantity;

// Register 2 as the meter sends it: voltage with two decimals, current with
// three, positive (high byte 2, low byte 3).
constexpr std::uint16_t UsualDecimals = 0x0203;

// The raw register value of a number as the table shows it ("11.42" -> 1142).
std::uint16_t rawOf(const QString& shown)
{
    // Dropping the point works only if the text has as many decimals as register 2 declares: a
    // voltage of 11.4 would become 114 and be read as 1.14.
    QString digits = shown;
    digits.remove(QLatin1Char('.'));
    digits.remove(QLatin1Char('-'));
    return std::uint16_t(digits.toUInt());
}

ReadingNumbers::Reading readingOf(Quantity q, const QString& shown)
{
    ReadingNumbers::Registers registers{};
    registers[2] = UsualDecimals;
    // The raw value is unsigned, so the sign goes into register 2: -2.500 becomes 2500 there with
    // 0x0213 as the decimals.
    if (q == Quantity::Current && shown.startsWith(QLatin1Char('-')))
        registers[2] = 0x0200 | (16 + 3); // a negative current: 16 added to its decimals
    registers[std::size_t(Alarm::registerOf(q))] = rawOf(shown);
    return ReadingNumbers::numbersOf(registers);
}

// A reading of a voltage and a temperature, as the table shows them.
ReadingNumbers::Reading readingOf(const QString& voltage, const QString& temperature)
{
    // The first reading has a temperature made from raw 0; the entry from a second reading
    // replaces it.
    ReadingNumbers::Reading reading = readingOf(Quantity::Voltage, voltage);
    const auto t = std::size_t(Alarm::registerOf(Quantity::Temperature));
    reading[t] = readingOf(Quantity::Temperature, temperature)[t];
    return reading;
}

// Voltage below 11.5 V, temperature above 45 °C.
Alarm::Rules lowVoltageHighTemperature()
{
    Alarm::Rules rules;
    rules.of(Quantity::Voltage).low = 11.5;
    rules.of(Quantity::Temperature).high = 45;
    return rules;
}

// Times are shown in seconds, so 2000000 µs prints as 2. A no-answer event ends after its time, as
// in +N@3.
QString eventText(const Alarm::Event& e)
{
    const char kind = e.kind == Alarm::Kind::Low ? 'L' : e.kind == Alarm::Kind::High ? 'H' : 'N';
    QString text = QStringLiteral("%1%2@%3").arg(e.raised ? '+' : '-').arg(kind).arg(double(e.timeUs) / 1e6);
    if (e.kind != Alarm::Kind::NoAnswer)
        text += QLatin1Char('=') + QString::fromStdString(e.valueText());
    return text;
}

// Empty means no limit, which differs from a limit of 0; the row with "0" relies on that.
std::optional<double> optionalOf(const QString& text)
{
    return text.isEmpty() ? std::nullopt : std::optional<double>(text.toDouble());
}

} // namespace

void TestAlarmRules::sequences_data()
{
    QTest::addColumn<int>("quantity");
    QTest::addColumn<QString>("low");
    QTest::addColumn<QString>("high");
    QTest::addColumn<QString>("hysteresis"); // empty: the default, 1 % of the limit
    QTest::addColumn<double>("delay");
    QTest::addColumn<QString>("sequence");
    QTest::addColumn<QString>("events");

    const int v = int(Quantity::Voltage);
    const int t = int(Quantity::Temperature);
    const int a = int(Quantity::Current);
    const int p = int(Quantity::CapacityPercent);
    QTest::newRow("a crossing is raised once") << v << "11.5" << "" << "" << 0.0
                                               << "0:12.00 1:11.60 2:11.42 3:11.30 4:11.40" << "+L@2=11.42";
    // The comparison is strict: 11.50 equals the limit and raises nothing.
    QTest::newRow("on the limit is inside") << v << "11.5" << "" << "" << 0.0 << "0:11.50 1:11.51" << "";
    // 1 % of 11.5 V is 0.115 V, so clearing starts at 11.615 V. 11.55 and 11.61 fall short of it,
    // and 11.45 raises nothing new because the alarm never ended.
    QTest::newRow("back inside the hysteresis: still raised")
        << v << "11.5" << "" << "" << 0.0 << "0:12.00 1:11.42 2:11.55 3:11.61 4:11.45" << "+L@1=11.42";
    QTest::newRow("back beyond the hysteresis: cleared once")
        << v << "11.5" << "" << "" << 0.0 << "0:11.42 1:11.61 2:11.62 3:11.70 4:12.00" << "+L@0=11.42 -L@2=11.62";
    QTest::newRow("each crossing again is raised again")
        << v << "11.5" << "" << "" << 0.0 << "0:11.42 1:11.62 2:11.49 3:11.49 4:11.70"
        << "+L@0=11.42 -L@1=11.62 +L@2=11.49 -L@4=11.70";
    // 11.5 plus 0.1 is 11.6, and a reading of exactly 11.60 clears. Raising excludes its edge,
    // clearing includes it.
    QTest::newRow("a hysteresis of its own, its edge clears")
        << v << "11.5" << "" << "0.1" << 0.0 << "0:11.42 1:11.59 2:11.60" << "+L@0=11.42 -L@2=11.60";
    QTest::newRow("alarm true at the first reading") << v << "11.5" << "" << "" << 0.0 << "0:10.00 1:10.00 2:9.00"
                                                     << "+L@0=10.00";
    // The delay counts from the first value beyond the limit, at 0 s: 4.9 s is too early, 5 s is
    // enough. The event carries the value of that moment, 11.41.
    QTest::newRow("delay: raised once it stayed beyond")
        << v << "11.5" << "" << "" << 5.0 << "0:11.42 3:11.40 4.9:11.41 5:11.41 6:11.40" << "+L@5=11.41";
    // 11.55 is inside the limit, though not past the hysteresis, and that is enough to restart the
    // delay. It counts again from 4 s, so 8 s is too early and 9 s raises.
    QTest::newRow("delay: a value inside starts it again")
        << v << "11.5" << "" << "" << 5.0 << "0:11.42 3:11.55 4:11.42 8:11.42 9:11.42" << "+L@9=11.42";
    QTest::newRow("delay: true at the start waits too")
        << v << "11.5" << "" << "" << 2.0 << "0:10.00 1:10.00 2:10.00 3:10.00" << "+L@2=10.00";
    // Without the restart the reading at 4 s would already raise, being more than 3 s after the
    // first. Counted from 4 s, the alarm comes at 7 s.
    QTest::newRow("delay: a gap in readings starts it again")
        << v << "11.5" << "" << "" << 3.0 << "0:11.42 2:11.42 gap 4:11.42 6:11.42 7:11.42" << "+L@7=11.42";
    // One unanswered request restarts the delay, though it is too few for a no-answer alarm.
    QTest::newRow("delay: no answer starts it again")
        << v << "11.5" << "" << "" << 3.0 << "0:11.42 2:11.42 2.5:x 4:11.42 6:11.42 7:11.42" << "+L@7=11.42";
    QTest::newRow("a gap keeps a raised alarm raised")
        << v << "11.5" << "" << "" << 0.0 << "0:11.42 gap 10:11.40 gap 20:11.62" << "+L@0=11.42 -L@20=11.62";
    QTest::newRow("clearing does not wait for the delay")
        << v << "11.5" << "" << "" << 5.0 << "0:11.42 5:11.42 6:11.62" << "+L@5=11.42 -L@6=11.62";
    // For a high limit the margin goes down: 45 less 0.45 is 44.55, so 44.6 holds the alarm and
    // 44.5 clears it.
    QTest::newRow("high temperature, default hysteresis 0.45")
        << t << "" << "45" << "" << 0.0 << "0:44.9 1:45.0 2:45.1 3:44.6 4:44.5 5:44.0" << "+H@2=45.1 -H@4=44.5";
    // One reading can give two events, the clearing before the raising. 12.00 then clears the high
    // alarm, being below 14.6 less 0.146, which is 14.454.
    QTest::newRow("low and high: from one straight to the other")
        << v << "11.5" << "14.6" << "" << 0.0 << "0:11.42 1:14.80 2:12.00" << "+L@0=11.42 -L@1=14.80 +H@1=14.80 -H@2=12.00";
    // The margin comes from the size of the limit, 0.02 A for -2, and points inwards: -1.990 still
    // holds and -1.980 clears.
    QTest::newRow("negative current below its limit")
        << a << "-2" << "" << "" << 0.0 << "0:-1.500 1:-2.500 2:-1.990 3:-1.980" << "+L@1=-2.500 -L@3=-1.980";
    QTest::newRow("state of charge below 20 %")
        << p << "20" << "" << "" << 0.0 << "0:20.50 1:19.99 2:20.19 3:20.20" << "+L@1=19.99 -L@3=20.20";
    // 1 % of 0 is 0, so a reading on the limit itself clears the alarm.
    QTest::newRow("a zero limit has no hysteresis")
        << t << "" << "0" << "" << 0.0 << "0:0.0 1:0.1 2:0.0" << "+H@1=0.1 -H@2=0.0";
    // The third request in a row without an answer raises the alarm, the fourth and fifth add
    // nothing, and one reading clears it.
    QTest::newRow("no answer after three requests")
        << v << "11.5" << "" << "" << 0.0 << "0:12.00 1:x 2:x 3:x 4:x 5:x 6:12.00 7:12.00" << "+N@3 -N@6";
    QTest::newRow("an answer between starts the count again")
        << v << "" << "" << "" << 0.0 << "0:12.00 1:x 2:x 3:12.00 4:x 5:x 6:12.00" << "";
    QTest::newRow("no answer with nothing read yet") << v << "" << "" << "" << 0.0 << "0:x 1:x 2:x 3:x" << "+N@2";
    // Silence leaves the voltage alarm raised. The reading that ends it clears the no-answer alarm
    // first, then the voltage alarm.
    QTest::newRow("no answer and a limit, both said")
        << v << "11.5" << "" << "" << 0.0 << "0:11.42 1:x 2:x 3:x 4:11.62" << "+L@0=11.42 +N@3 -N@4 -L@4=11.62";
}

void TestAlarmRules::sequences()
{
    QFETCH(int, quantity);
    QFETCH(QString, low);
    QFETCH(QString, high);
    QFETCH(QString, hysteresis);
    QFETCH(double, delay);
    QFETCH(QString, sequence);
    QFETCH(QString, events);

    const auto q = Quantity(quantity);
    Alarm::Rules rules;
    rules.of(q).low = optionalOf(low);
    rules.of(q).high = optionalOf(high);
    rules.of(q).hysteresis = optionalOf(hysteresis);
    rules.of(q).delaySeconds = delay;
    Alarm::Watch watch(7, rules);

    QStringList seen;
    for (const QString& step : sequence.split(QLatin1Char(' '))) {
        if (step == QLatin1String("gap")) {
            watch.onInterrupted();
            continue;
        }
        const QStringList parts = step.split(QLatin1Char(':'));
        const auto timeUs = std::int64_t(parts[0].toDouble() * 1e6);
        const std::vector<Alarm::Event> got = parts[1] == QLatin1String("x")
                                                  ? watch.onAnswerOverdue(timeUs)
                                                  : watch.onReading(timeUs, readingOf(q, parts[1]));
        for (const Alarm::Event& e : got) {
            QCOMPARE(e.deviceId, 7);
            seen << eventText(e);
        }
    }
    QCOMPARE(seen.join(QLatin1Char(' ')), events);
}

void TestAlarmRules::rulesOfTheCommandLine_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("quantity");
    QTest::addColumn<bool>("low");
    QTest::addColumn<double>("limit");

    QTest::newRow("voltage<11.5") << "voltage<11.5" << true << int(Quantity::Voltage) << true << 11.5;
    QTest::newRow("temperature>45") << "temperature>45" << true << int(Quantity::Temperature) << false << 45.0;
    QTest::newRow("current<-2.5") << "current<-2.5" << true << int(Quantity::Current) << true << -2.5;
    QTest::newRow("power>100") << "power>100" << true << int(Quantity::Power) << false << 100.0;
    QTest::newRow("capacity<1.5") << "capacity<1.5" << true << int(Quantity::CapacityAh) << true << 1.5;
    QTest::newRow("percent<20") << "percent<20" << true << int(Quantity::CapacityPercent) << true << 20.0;
    // Names are matched with their case, and nothing may stand before or after the number. Blanks,
    // a decimal comma, exponents, nan and inf are refused as well.
    for (const char* bad : {"voltage<", "voltage", "volt<11", "Voltage<11", "voltage=11", "voltage<11,5",
                            "voltage<11.5V", "<11", "voltage<<11", "voltage< 11", "voltage<1e3", "voltage<nan",
                            "voltage<inf", ""})
        QTest::newRow(bad) << bad << false << 0 << false << 0.0;
}

void TestAlarmRules::rulesOfTheCommandLine()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(int, quantity);
    QFETCH(bool, low);
    QFETCH(double, limit);

    Alarm::Rules rules;
    const std::string utf8 = text.toStdString();
    QCOMPARE(Alarm::addRule(rules, utf8), valid);
    if (!valid) {
        // A refused text must leave the rules as they were, not half filled.
        QVERIFY(rules.empty());
        return;
    }
    const Alarm::QuantityRule& rule = rules.of(Quantity(quantity));
    QCOMPARE(rule.low.has_value(), low);
    // The text sets one side and must leave the other empty; hysteresis and delay have no place in
    // it and keep their defaults.
    QCOMPARE(rule.high.has_value(), !low);
    QCOMPARE(low ? *rule.low : *rule.high, limit);
    QVERIFY(!rule.hysteresis);
    QCOMPARE(rule.delaySeconds, 0.0);
}

void TestAlarmRules::changedLimitClearsItsAlarm()
{
    const Alarm::Rules rules = lowVoltageHighTemperature();
    Alarm::Watch watch(1, rules);
    const auto reading = readingOf(QStringLiteral("11.42"), QStringLiteral("50.0"));
    // Both limits are crossed at once: 11.42 is below 11.5 and 50.0 is above 45.
    QCOMPARE(watch.onReading(0, reading).size(), 2u);

    // The voltage limit goes; the temperature limit only changes its delay.
    Alarm::Rules next = rules;
    next.of(Quantity::Voltage).low.reset();
    next.of(Quantity::Temperature).delaySeconds = 10;
    // setRules returns the clearing event itself, without waiting for a reading, so its caller has
    // to pass the result on. A changed delay leaves the temperature alarm raised.
    const std::vector<Alarm::Event> cleared = watch.setRules(next, 1000000);
    QCOMPARE(cleared.size(), 1u);
    QCOMPARE(cleared[0].quantity, Quantity::Voltage);
    QVERIFY(!cleared[0].raised);
    // No new reading belongs to this clearing, so the event shows the value read before.
    QCOMPARE(cleared[0].valueText(), std::string("11.42"));
    QVERIFY(watch.onReading(2000000, reading).empty());
    QCOMPARE(watch.active().size(), 1u);

    // A new voltage limit is a new alarm: raised at once by what is read.
    next.of(Quantity::Voltage).low = 12.0;
    // A new limit raises nothing by itself; the next reading does, as 11.42 is below 12.
    QVERIFY(watch.setRules(next, 3000000).empty());
    const std::vector<Alarm::Event> raised = watch.onReading(4000000, reading);
    QCOMPARE(raised.size(), 1u);
    QCOMPARE(raised[0].limitText(), std::string("12.00"));
}

void TestAlarmRules::activeAlarmsInTheOrderRaised()
{
    Alarm::Watch watch(1, lowVoltageHighTemperature());
    // Only the temperature is beyond its limit here. The voltage follows with the second reading
    // and the silence comes last, so the order of the alarms is known.
    const auto hot = readingOf(QStringLiteral("12.00"), QStringLiteral("50.0"));
    watch.onReading(0, hot);
    const auto both = readingOf(QStringLiteral("11.00"), QStringLiteral("50.0"));
    watch.onReading(1, both);
    for (int n = 0; n < Alarm::Watch::NoAnswerRequests; ++n)
        watch.onAnswerOverdue(2 + n);
    const std::vector<Alarm::Event> active = watch.active();
    QCOMPARE(active.size(), 3u);
    QCOMPARE(active[0].quantity, Quantity::Temperature);
    QCOMPARE(active[1].quantity, Quantity::Voltage);
    QCOMPARE(active[2].kind, Alarm::Kind::NoAnswer);
    // The reading ends the no-answer alarm, and 12.00 is past 11.615, so the temperature alarm
    // alone remains.
    watch.onReading(10, hot);
    QCOMPARE(watch.active().size(), 1u);
}

void TestAlarmRules::textsOfTheNumbers_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("text");
    QTest::newRow("11.5 with 2") << 11.5 << 2 << "11.50";
    QTest::newRow("45 with 1") << 45.0 << 1 << "45.0";
    QTest::newRow("-2 with 3") << -2.0 << 3 << "-2.000";
    QTest::newRow("20 with 2") << 20.0 << 2 << "20.00";
    // 1234.5 is exact in binary and lies halfway, and the expected text goes to the even digit,
    // 1234. 0.126 is no such tie and rounds up.
    QTest::newRow("1234.5 with 0") << 1234.5 << 0 << "1234";
    QTest::newRow("0.126 with 2") << 0.126 << 2 << "0.13";
}

void TestAlarmRules::textsOfTheNumbers()
{
    QFETCH(double, value);
    QFETCH(int, decimals);
    QFETCH(QString, text);
    // The decimal comma of this locale never reaches the texts.
    QVERIFY(std::setlocale(LC_ALL, commaLocaleName()) != nullptr);
    QCOMPARE(QString::fromStdString(Alarm::fixedText(value, decimals)), text);
    // The C locale holds for the whole process, so it is put back after the check.
    std::setlocale(LC_ALL, "C");
}

// The watch is called directly, with no event loop or timer, so no application object is needed.
QTEST_APPLESS_MAIN(TestAlarmRules)
#include "tst_alarmrules.moc"
