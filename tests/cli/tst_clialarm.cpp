/*
 * Runs the built program's `log` command as a child process against a simulated meter and judges
 * it by its exit code, its lines on stderr and the events file it leaves. Each case makes its own
 * simulator and temporary folder, so cases share nothing and may run in any order. The two helpers
 * below turn stderr and the events file into string lists without times or unrelated text, so a
 * whole run is compared with one literal list in which order and repeats count. Two tests take
 * their cases from a table of rows, the others are written out.
 */
#include "clilogrun.h"
#include "../peers/simprocess.h"

#include <QDir>
#include <QTest>

#include <csignal>

// `log --alarm` and `--exit-on-alarm` through the built program against
// meter-sim, whose frozen start values are 12.48 V, 1.500 A, 25.3 °C, 18.7 W,
// 95.0 Ah and 95.00 %.
class TestCliAlarm : public QObject {
    Q_OBJECT
private slots:
    // Qt Test pairs a `_data` slot with the slot of the same name and runs the latter once for
    // each row, so the two must be renamed together.
    void alarmsOnStderrAndInTheEventsFile_data();
    void alarmsOnStderrAndInTheEventsFile();
    void noAnswerRaisedAndCleared();
    void eachMeterOfSeveral();
    void malformedRulesAreRefused_data();
    void malformedRulesAreRefused();
};

namespace {

// The CR LF is part of the constant, so startsWith also proves that the header is a line of its
// own.
const QByteArray EventsHeader("time,meter,quantity,limit,value,event\r\n");

// The fields of the events file's lines after the time: "1,voltage (V),<20.00,12.48,raised".
QStringList eventFields(const QByteArray& events)
{
    QStringList lines;
    const QList<QByteArray> all = rawLines(events);
    // Starts at 1 to leave out the header, so a file with nothing but its header gives an empty
    // list. The header's text is not looked at here; a caller that cares compares it with
    // EventsHeader.
    for (qsizetype n = 1; n < all.size(); ++n) {
        QByteArray line = all[n];
        // A line cut short replaces the whole result with one marked entry, which equals no
        // expected list, so the failed comparison prints the torn line.
        if (!line.endsWith("\r\n"))
            return {QStringLiteral("torn: ") + QString::fromUtf8(line)};
        line.chop(2);
        // The time differs from run to run, so everything up to the first comma goes and the rest
        // stays as written.
        lines << QString::fromUtf8(line.mid(line.indexOf(',') + 1));
    }
    return lines;
}

QStringList stderrLinesOf(const QByteArray& err, const QStringList& wanted)
{
    // Keeps the order and the repeats of the output: an alarm said twice or in the wrong order
    // makes the list differ. Text that is not in wanted, such as progress or file names, is
    // ignored.
    QStringList found;
    for (const QString& line : QString::fromUtf8(err).split(QLatin1Char('\n')))
        if (wanted.contains(line.trimmed()))
            found << line.trimmed();
    return found;
}

} // namespace

void TestCliAlarm::alarmsOnStderrAndInTheEventsFile_data()
{
    QTest::addColumn<QStringList>("rules");
    QTest::addColumn<bool>("exitOnAlarm");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("said");
    QTest::addColumn<QStringList>("events");

    // 12.48 is below 20 and 25.3 above 25. The limits come back in the decimals of their quantity:
    // the rule's 20 is said as 20.00 and its 25 as 25.0.
    QTest::newRow("true from the start, said once")
        << QStringList{"voltage<20", "temperature>25"} << false << 0
        << QStringList{"Voltage below 20.00V: 12.48V", "Temperature above 25.0℃: 25.3℃"}
        << QStringList{"1,voltage (V),<20.00,12.48,raised", "1,temperature (°C),>25.0,25.3,raised"};
    // One rule for each of six quantities, with every value on the quiet side: 12.48 is not below
    // 11.5, 1.5 not above 2, 18.7 not above 100.
    QTest::newRow("inside the limits, nothing")
        << QStringList{"voltage<11.5", "temperature>45", "percent<20", "current>2", "power>100", "capacity<5"} << false
        << 0 << QStringList{} << QStringList{};
    QTest::newRow("--exit-on-alarm ends at the first")
        << QStringList{"percent<95.5"} << true << 6 << QStringList{"State of charge below 95.50%: 95.00%"}
        << QStringList{"1,state of charge (%),<95.50,95.00,raised"};
    // The option alone does not change the exit code: 95.0 Ah is not below 5, so the run lasts its
    // full duration and ends with 0.
    QTest::newRow("--exit-on-alarm with nothing beyond") << QStringList{"capacity<5"} << true << 0 << QStringList{}
                                                         << QStringList{};
}

void TestCliAlarm::alarmsOnStderrAndInTheEventsFile()
{
    QFETCH(QStringList, rules);
    QFETCH(bool, exitOnAlarm);
    QFETCH(int, exitCode);
    QFETCH(QStringList, said);
    QFETCH(QStringList, events);

    SimProcess sim;
    QVERIFY(sim.start({QStringLiteral("--frozen")}));
    QTemporaryDir dir;
    // Three seconds at 0.1 s give up to some 30 tables with the same values, enough to show an
    // alarm that is repeated for each table.
    QStringList args{QStringLiteral("log"), QStringLiteral("--port"), sim.device(), QStringLiteral("--period"),
                     QStringLiteral("0.1"), QStringLiteral("--duration"), QStringLiteral("3"),
                     QStringLiteral("--folder"), dir.path()};
    for (const QString& rule : rules)
        args << QStringLiteral("--alarm") << rule;
    if (exitOnAlarm)
        args << QStringLiteral("--exit-on-alarm");
    CliProcess cli;
    QCOMPARE(cli.run(args), exitCode);
    // Holds the sentences of all the rows, not just this row's: one that should not have been said
    // is then found and makes the lists differ, where filtering by `said` would hide it.
    const QStringList allSaid{"Voltage below 20.00V: 12.48V", "Temperature above 25.0℃: 25.3℃",
                              "State of charge below 95.50%: 95.00%"};
    QCOMPARE(stderrLinesOf(cli.err(), allSaid), said);

    const QString eventsPath = dir.filePath(QStringLiteral("QRVL_PM2-events.csv"));
    // Without an event there must be no file at all, not one with only a header.
    if (events.isEmpty()) {
        QVERIFY2(!QFile::exists(eventsPath), cli.err().constData());
    } else {
        const QByteArray bytes = fileBytes(eventsPath);
        QVERIFY2(bytes.startsWith(EventsHeader), bytes.constData());
        QCOMPARE(eventFields(bytes), events);
    }
    // The log itself is beside it, with more lines than alarms: each was said once over many tables.
    const QStringList logs = QDir(dir.path()).entryList({QStringLiteral("QRVL_PM2-2*.csv")}, QDir::Files);
    // The 2 in the pattern is the first digit of the year in a log's name, which keeps
    // QRVL_PM2-events.csv out of the count. The check also guards logs.first() below, which needs
    // a list that is not empty.
    QCOMPARE(logs.size(), 1);
    const qsizetype logLines = rawLines(fileBytes(dir.filePath(logs.first()))).size();
    if (exitCode == 6)
        QCOMPARE(logLines, 2); // the header and the table that raised it: nothing is read after it
    else
        QVERIFY(logLines > 5);
}

void TestCliAlarm::noAnswerRaisedAndCleared()
{
    // Three replies, then silence for 2 s: three requests of 200 ms go unanswered.
    SimProcess sim;
    QVERIFY(sim.start({QStringLiteral("--frozen"), QStringLiteral("--silent-after"), QStringLiteral("3"),
                       QStringLiteral("--silent-for"), QStringLiteral("2000")}));
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("out.csv"));
    CliProcess cli;
    // Four seconds leave time for the three replies, the two silent seconds and the recovery. The
    // voltage rule stays false at 12.48 V, so the silence is the only source of events.
    QCOMPARE(cli.run({QStringLiteral("log"), QStringLiteral("--port"), sim.device(), QStringLiteral("--timeout"),
                      QStringLiteral("200"), QStringLiteral("--period"), QStringLiteral("0.1"),
                      QStringLiteral("--duration"), QStringLiteral("4"), QStringLiteral("--output"), log,
                      QStringLiteral("--alarm"), QStringLiteral("voltage<11.5")}),
             0);
    QCOMPARE(stderrLinesOf(cli.err(), {"No answer", "Answering again"}), (QStringList{"No answer", "Answering again"}));
    // With `--output` the events file lies in the folder of out.csv but keeps its own name.
    const QByteArray events = fileBytes(dir.filePath(QStringLiteral("QRVL_PM2-events.csv")));
    QCOMPARE(eventFields(events), (QStringList{"1,no answer,,,raised", "1,no answer,,,cleared"}));

    // With --exit-on-alarm the silence ends the run.
    SimProcess silent;
    QVERIFY(silent.start({QStringLiteral("--silent")}));
    CliProcess second;
    // No `--alarm` is given: silence counts as an alarm by itself. Code 6 also shows that the run
    // did not last its 20 seconds, since a silent meter then gives 3, as tst_clilog.cpp expects.
    QCOMPARE(second.run({QStringLiteral("log"), QStringLiteral("--port"), silent.device(), QStringLiteral("--timeout"),
                         QStringLiteral("200"), QStringLiteral("--period"), QStringLiteral("0.1"),
                         QStringLiteral("--duration"), QStringLiteral("20"), QStringLiteral("--folder"), dir.path(),
                         QStringLiteral("--exit-on-alarm")}),
             6);
    QCOMPARE(stderrLinesOf(second.err(), {"No answer"}), QStringList{"No answer"});
    const QByteArray both = fileBytes(dir.filePath(QStringLiteral("QRVL_PM2-events.csv")));
    // The second run used the same folder, so its line must come after the first run's two. A
    // second header would show up here as an extra entry, because only the first line is skipped.
    QCOMPARE(eventFields(both),
             (QStringList{"1,no answer,,,raised", "1,no answer,,,cleared", "1,no answer,,,raised"}));
}

void TestCliAlarm::eachMeterOfSeveral()
{
    // The second meter starts 0.5 V higher, shown with one decimal (its
    // register 2 is 0x0102): 13.0 V. The limit is said in its decimals.
    SimProcess sim;
    QVERIFY(sim.start({QStringLiteral("--frozen"), QStringLiteral("--id"), QStringLiteral("1,2")}));
    QTemporaryDir dir;
    CliProcess cli;
    QCOMPARE(cli.run({QStringLiteral("log"), QStringLiteral("--port"), sim.device(), QStringLiteral("--id"),
                      QStringLiteral("1,2"), QStringLiteral("--period"), QStringLiteral("0.2"),
                      QStringLiteral("--duration"), QStringLiteral("2"), QStringLiteral("--folder"), dir.path(),
                      QStringLiteral("--alarm"), QStringLiteral("voltage>12.7")}),
             0);
    // Both sentences are searched for so that a false alarm of device 1 would be seen: 12.48 is
    // not above 12.70, while 13.0 is above 12.7.
    QCOMPARE(stderrLinesOf(cli.err(), {"Device 1: Voltage above 12.70V: 12.48V", "Device 2: Voltage above 12.7V: 13.0V"}),
             QStringList{"Device 2: Voltage above 12.7V: 13.0V"});
    QCOMPARE(eventFields(fileBytes(dir.filePath(QStringLiteral("QRVL_PM2-events.csv")))),
             QStringList{"2,voltage (V),>12.7,13.0,raised"});
}

void TestCliAlarm::malformedRulesAreRefused_data()
{
    QTest::addColumn<QString>("rule");
    // Each text breaks the form in its own way, among them no operator, no limit, an unknown
    // quantity, a decimal comma and a unit after the number.
    for (const char* rule : {"voltage", "voltage<", "volts<11.5", "voltage=11.5", "voltage<11,5", "voltage<11.5V",
                             "temperature>>45", ""})
        QTest::newRow(rule) << QString::fromLatin1(rule);
}

void TestCliAlarm::malformedRulesAreRefused()
{
    QFETCH(QString, rule);
    QTemporaryDir dir;
    CliProcess cli;
    // Refused before the port is looked at: this one does not exist.
    QCOMPARE(cli.run({QStringLiteral("log"), QStringLiteral("--port"), dir.filePath(QStringLiteral("none")),
                      QStringLiteral("--folder"), dir.path(), QStringLiteral("--alarm"), rule}),
             1);
    QVERIFY2(cli.err().contains("Invalid alarm rule: " + rule.toUtf8()), cli.err().constData());
    // A refused rule must leave neither a log nor an events file behind.
    QVERIFY(QDir(dir.path()).isEmpty());
}

QTEST_GUILESS_MAIN(TestCliAlarm)
#include "tst_clialarm.moc"
