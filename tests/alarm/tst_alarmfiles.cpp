/*
 * Checks alarm texts, the lines and files of EventLog, and the storing, loading and parsing of
 * limits. The tables of texts and lines share their first columns: addEventColumns declares them,
 * the rows fill them, and fetchedEvent turns a row into an event through eventOf, while the test
 * fetches its own extra columns. The file tests work in temporary folders and look at the bytes on
 * disk. initTestCase has to succeed first, since it sets the locale under which the expected
 * decimal points must still appear.
 */
#include "alarm/alarmsettings.h"
#include "../commalocale.h"
#include "alarm/alarmtexts.h"
#include "alarm/eventlog.h"

#include <QFile>
#include <QLocale>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <clocale>

// What an alarm says and where it is kept: its text, its line in the events
// file and its limits in the settings, all under a locale with a decimal comma.
class TestAlarmFiles : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void texts_data();
    void texts();
    void eventLines_data();
    void eventLines();
    void eventsFileGrowsAcrossStarts();
    void eventsFileAfterATornLine();
    void eventsFileInAFolderThatCannotBe();
    void limitsInTheSettings();
    void typedNumbers_data();
    void typedNumbers();
};

namespace {

// Builds an event of meter 3, the number the expected lines carry. It does not set timeUs: the
// tests give the log its wall-clock time as a separate argument.
Alarm::Event eventOf(Alarm::Kind kind, Alarm::Quantity q, double limit, bool negative, std::uint32_t magnitude,
                     int decimals, bool raised)
{
    Alarm::Event e;
    e.deviceId = 3;
    e.kind = kind;
    e.quantity = q;
    e.limit = limit;
    // A no-answer event has no number to show, so its value is marked as not scaled.
    e.value.scaled = kind != Alarm::Kind::NoAnswer;
    e.value.negative = negative;
    // Sign, digits and decimals stay apart: false, 1142 and 2 make 11.42, while true, 2500 and 3
    // make -2.500.
    e.value.magnitude = magnitude;
    e.value.decimals = decimals;
    e.raised = raised;
    return e;
}

// The columns of one event, first in the tables of texts and of lines: its
// kind and quantity, the limit, and the value as sign, digits and decimals.
void addEventColumns()
{
    // QTest fills a row's cells in column order and insists on the column's type. So a row gives
    // these seven first, enums cast to int and the magnitude with a u suffix.
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("quantity");
    QTest::addColumn<double>("limit");
    QTest::addColumn<bool>("negative");
    QTest::addColumn<uint>("magnitude");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<bool>("raised");
}

// QFETCH finds cells by name in the current row, so this works only in a test whose data function
// called addEventColumns.
Alarm::Event fetchedEvent()
{
    QFETCH(int, kind);
    QFETCH(int, quantity);
    QFETCH(double, limit);
    QFETCH(bool, negative);
    QFETCH(uint, magnitude);
    QFETCH(int, decimals);
    QFETCH(bool, raised);
    return eventOf(Alarm::Kind(kind), Alarm::Quantity(quantity), limit, negative, magnitude, decimals, raised);
}

// A file that cannot be opened gives "(missing)", so a failed comparison tells a missing file from
// an empty one.
QByteArray contentsOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

// 2026-12-22T14:03:05.123 UTC
constexpr std::int64_t SomeMs = 1797948185123;

} // namespace

void TestAlarmFiles::initTestCase()
{
    // When this fails, QTest runs none of the test functions, so they cannot pass by running under
    // a locale with a decimal point.
    QVERIFY2(std::setlocale(LC_ALL, commaLocaleName()) != nullptr,
             "the decimal-comma locale is missing; scripts/deps.sh generates it");
    // setlocale governs the C functions, while QLocale keeps a default of its own, so both are
    // set.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
}

void TestAlarmFiles::texts_data()
{
    using Alarm::Kind;
    using Alarm::Quantity;
    addEventColumns();
    QTest::addColumn<QString>("text");

    // The limit is shown with the decimals of the value: 11.5 beside 11.42 reads 11.50, and 14.6
    // beside 14.712 reads 14.600.
    QTest::newRow("voltage low") << int(Kind::Low) << int(Quantity::Voltage) << 11.5 << false << 1142u << 2 << true
                                 << "电压低于 11.50V：11.42V";
    QTest::newRow("voltage low cleared") << int(Kind::Low) << int(Quantity::Voltage) << 11.5 << false << 1162u << 2
                                         << false << "电压不再低于 11.50V：11.62V";
    QTest::newRow("voltage with three decimals") << int(Kind::High) << int(Quantity::Voltage) << 14.6 << false
                                                 << 14712u << 3 << true << "电压高于 14.600V：14.712V";
    QTest::newRow("temperature high") << int(Kind::High) << int(Quantity::Temperature) << 45.0 << false << 451u << 1
                                      << true << "温度高于 45.0℃：45.1℃";
    QTest::newRow("temperature below zero") << int(Kind::Low) << int(Quantity::Temperature) << -10.0 << true << 105u
                                            << 1 << true << "温度低于 -10.0℃：-10.5℃";
    QTest::newRow("current negative") << int(Kind::Low) << int(Quantity::Current) << -2.0 << true << 2500u << 3
                                      << true << "电流低于 -2.000A：-2.500A";
    QTest::newRow("power high cleared") << int(Kind::High) << int(Quantity::Power) << 100.0 << false << 985u << 1
                                        << false << "功率不再高于 100.0W：98.5W";
    QTest::newRow("capacity Ah") << int(Kind::Low) << int(Quantity::CapacityAh) << 5.0 << false << 49u << 1 << true
                                 << "剩余容量低于 5.0Ah：4.9Ah";
    QTest::newRow("capacity %") << int(Kind::Low) << int(Quantity::CapacityPercent) << 20.0 << false << 1999u << 2
                                << true << "剩余电量低于 20.00%：19.99%";
    // Quantity, limit and value are fillers in the two no-answer rows; the expected texts use none
    // of them.
    QTest::newRow("no answer") << int(Kind::NoAnswer) << 0 << 0.0 << false << 0u << 0 << true << "无应答";
    QTest::newRow("answering again") << int(Kind::NoAnswer) << 0 << 0.0 << false << 0u << 0 << false << "恢复应答";
}

void TestAlarmFiles::texts()
{
    QFETCH(QString, text);
    QCOMPARE(AlarmTexts::text(fetchedEvent()), text);
}

void TestAlarmFiles::eventLines_data()
{
    using Alarm::Kind;
    using Alarm::Quantity;
    addEventColumns();
    QTest::addColumn<int>("offsetSeconds");
    QTest::addColumn<QByteArray>("line");

    // The time is local time with its offset: 14:03:05.123 UTC plus 8 * 3600 s gives
    // 22:03:05.123+08:00.
    QTest::newRow("voltage raised") << int(Kind::Low) << int(Quantity::Voltage) << 11.5 << false << 1142u << 2 << true
                                    << 8 * 3600 << QByteArray("2026-12-22T22:03:05.123+08:00,3,voltage (V),<11.50,11.42,raised\r\n");
    // The limit column names the side too, > for a high limit and < for a low one.
    QTest::newRow("temperature cleared") << int(Kind::High) << int(Quantity::Temperature) << 45.0 << false << 445u << 1
                                         << false << 3600
                                         << QByteArray("2026-12-22T15:03:05.123+01:00,3,temperature (°C),>45.0,44.5,cleared\r\n");
    QTest::newRow("current below zero") << int(Kind::Low) << int(Quantity::Current) << -2.0 << true << 2500u << 3
                                        << true << -5 * 3600
                                        << QByteArray("2026-12-22T09:03:05.123-05:00,3,current (A),<-2.000,-2.500,raised\r\n");
    QTest::newRow("state of charge") << int(Kind::Low) << int(Quantity::CapacityPercent) << 20.0 << false << 1999u
                                     << 2 << true << 0
                                     << QByteArray("2026-12-22T14:03:05.123+00:00,3,state of charge (%),<20.00,19.99,raised\r\n");
    // Limit and value are empty but keep their commas, so the line still has six fields.
    QTest::newRow("no answer") << int(Kind::NoAnswer) << 0 << 0.0 << false << 0u << 0 << true << 0
                               << QByteArray("2026-12-22T14:03:05.123+00:00,3,no answer,,,raised\r\n");
}

void TestAlarmFiles::eventLines()
{
    QFETCH(int, offsetSeconds);
    QFETCH(QByteArray, line);
    QCOMPARE(QByteArray::fromStdString(EventLog::line(fetchedEvent(), SomeMs, offsetSeconds)), line);
}

void TestAlarmFiles::eventsFileGrowsAcrossStarts()
{
    QTemporaryDir dir;
    // Neither of the two folders exists yet, so start has to create the whole path.
    const QString folder = dir.filePath(QStringLiteral("made/here"));
    const Alarm::Event low = eventOf(Alarm::Kind::Low, Alarm::Quantity::Voltage, 11.5, false, 1142, 2, true);
    const QByteArray header("time,meter,quantity,limit,value,event\r\n");
    const QByteArray first("2026-12-22T14:03:05.123+00:00,3,voltage (V),<11.50,11.42,raised\r\n");
    {
        // The scope destroys the first log before the second opens the same file, as between two
        // runs of the program.
        EventLog log;
        QVERIFY(log.start(folder));
        QCOMPARE(log.path(), folder + QStringLiteral("/QRVL_PM2-events.csv"));
        log.write(low, SomeMs, 0);
        QVERIFY(log.waitUntilWritten(5000));
        // Whole and on the disk before the file closes.
        QCOMPARE(contentsOf(log.path()), header + first);
        // The header is not counted: the file has two lines, the count is 1.
        QCOMPARE(log.lineCount(), 1u);
    }
    EventLog again;
    QVERIFY(again.start(folder));
    again.write(low, SomeMs + 1000, 0);
    // There is no waitUntilWritten here, so stop itself must leave the line in the file.
    again.stop();
    // The header is expected once. The second event is 1000 ms later, so its line differs only in
    // 06.123 for 05.123; replace works on a copy because first is const.
    QCOMPARE(contentsOf(again.path()), header + first + QByteArray(first).replace("05.123", "06.123"));
    QVERIFY(again.failure().isEmpty());
}

void TestAlarmFiles::eventsFileAfterATornLine()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("QRVL_PM2-events.csv"));
    // Ends inside a field and without a line end, as a write cut short would leave it.
    const QByteArray before("time,meter,quantity,limit,value,event\r\n2026-12-22T14:03:05.123+00:00,3,volt");
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(before);
    }
    EventLog log;
    QVERIFY(log.start(dir.path()));
    log.write(eventOf(Alarm::Kind::NoAnswer, Alarm::Quantity::Voltage, 0, false, 0, 0, true), SomeMs, 0);
    log.stop();
    // The torn text stays and gets a line end, so the new event starts on its own line. No second
    // header is written.
    QCOMPARE(contentsOf(path), before + "\r\n2026-12-22T14:03:05.123+00:00,3,no answer,,,raised\r\n");
}

void TestAlarmFiles::eventsFileInAFolderThatCannotBe()
{
    QTemporaryDir dir;
    const QString plainFile = dir.filePath(QStringLiteral("file"));
    {
        // A plain file stands where the path needs a folder, so creating the folder fails whatever
        // rights the user has.
        QFile file(plainFile);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    EventLog log;
    QVERIFY(!log.start(plainFile + QStringLiteral("/below")));
    QCOMPARE(log.failure(), QStringLiteral("无法创建报警记录文件夹"));
    QVERIFY(!log.isRunning());
}

void TestAlarmFiles::limitsInTheSettings()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("QRVL_PM4.conf"));
    Alarm::Rules rules;
    rules.of(Alarm::Quantity::Voltage).low = 11.5;
    rules.of(Alarm::Quantity::Voltage).high = 14.6;
    rules.of(Alarm::Quantity::Voltage).hysteresis = 0.25;
    rules.of(Alarm::Quantity::Temperature).high = 45;
    rules.of(Alarm::Quantity::Temperature).delaySeconds = 2.5;
    {
        // Destroying the QSettings at the end of the scope writes its changes out, so the file can
        // be read next.
        QSettings settings(path, QSettings::IniFormat);
        AlarmSettings::store(settings, 3, rules);
        // Another meter keeps its own.
        Alarm::Rules other;
        other.of(Alarm::Quantity::CapacityPercent).low = 20;
        AlarmSettings::store(settings, 4, other);
    }
    const QByteArray text = contentsOf(path);
    // The INI format writes the slash of a nested key as a backslash, so the keys of meter 3 begin
    // with 3\. Numbers keep a decimal point and get no padding: 11.5 and 45.
    for (const char* line : {"3\\voltageLow=11.5", "3\\voltageHigh=14.6", "3\\voltageHysteresis=0.25",
                             "3\\temperatureHigh=45", "3\\temperatureDelay=2.5", "4\\percentLow=20"})
        QVERIFY2(text.contains(line), text.constData());
    QVERIFY(!text.contains("currentLow"));

    QSettings settings(path, QSettings::IniFormat);
    const Alarm::Rules loaded = AlarmSettings::load(settings, 3);
    QCOMPARE(loaded.of(Alarm::Quantity::Voltage).low, std::optional<double>(11.5));
    QCOMPARE(loaded.of(Alarm::Quantity::Voltage).high, std::optional<double>(14.6));
    QCOMPARE(loaded.of(Alarm::Quantity::Voltage).hysteresis, std::optional<double>(0.25));
    QCOMPARE(loaded.of(Alarm::Quantity::Temperature).high, std::optional<double>(45));
    // A hysteresis that was not set comes back empty rather than as 0, since empty stands for the
    // default.
    QVERIFY(!loaded.of(Alarm::Quantity::Temperature).hysteresis);
    QCOMPARE(loaded.of(Alarm::Quantity::Temperature).delaySeconds, 2.5);
    // The percent limit belongs to meter 4 and must not appear under 3; meter 5 has no keys at
    // all.
    QVERIFY(loaded.of(Alarm::Quantity::CapacityPercent).empty());
    QVERIFY(AlarmSettings::load(settings, 5).empty());

    // A limit removed leaves no key behind.
    Alarm::Rules fewer = loaded;
    fewer.of(Alarm::Quantity::Voltage).high.reset();
    AlarmSettings::store(settings, 3, fewer);
    // The settings object lives on here, so sync is needed to bring the change to disk before the
    // file is read.
    settings.sync();
    QVERIFY(!contentsOf(path).contains("voltageHigh"));
}

void TestAlarmFiles::typedNumbers_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<double>("value");
    QTest::newRow("11.5") << "11.5" << true << 11.5;
    QTest::newRow("11,5") << "11,5" << true << 11.5;
    QTest::newRow(" 45 ") << " 45 " << true << 45.0;
    QTest::newRow("-2.5") << "-2.5" << true << -2.5;
    // The value in a refused row is a filler that typedNumbers does not compare.
    QTest::newRow("empty") << "" << false << 0.0;
    QTest::newRow("11.5V") << "11.5V" << false << 0.0;
    QTest::newRow("abc") << "abc" << false << 0.0;
    // An exponent is refused, though common number parsers would read this as 1000.
    QTest::newRow("1e3") << "1e3" << false << 0.0;
    QTest::newRow("1.2.3") << "1.2.3" << false << 0.0;
}

void TestAlarmFiles::typedNumbers()
{
    QFETCH(QString, typed);
    QFETCH(bool, valid);
    QFETCH(double, value);
    const std::optional<double> number = AlarmSettings::numberOf(typed);
    QCOMPARE(number.has_value(), valid);
    if (valid)
        QCOMPARE(*number, value);
}

// A QCoreApplication is enough for these tests, so they run without a display.
QTEST_GUILESS_MAIN(TestAlarmFiles)
#include "tst_alarmfiles.moc"
