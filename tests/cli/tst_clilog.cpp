// meterhost-cli log, the built binary against meter-sim: the file's header
// and lines as the log's format states them, whichever the target; a program
// killed mid-run leaves only whole lines, each an answer the meter sent; a
// stop signal ends the run cleanly; and the exit codes of a run that cannot
// start or reads nothing.

#include "clilogrun.h"
#include "../peers/simprocess.h"

#include <QDateTime>
#include <QDir>
#include <QRegularExpression>
#include <QtTest>

#include <csignal>

namespace {

// The head of the header line as the README's format shows it.
const QByteArray HeaderStart =
    "time,elapsed_s,r00 raw,r01 raw,r02 raw,r03 voltage (V),r04 current (A),r05 temperature (\xc2\xb0" "C),r06 power (W),";

// The offset from UTC is required in the form +00:00; a time that ends in Z does not match.
const QRegularExpression IsoTime(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}[+-]\\d\\d:\\d\\d$"));
const QRegularExpression Seconds(QStringLiteral("^\\d+\\.\\d{3}$"));

// Every line ends CR LF and has 44 fields, the first a header; each data
// line's time and elapsed seconds are well formed, the seconds rise, and its
// registers are one of the meter's answers, in the order it sent them.
void checkLog(const QByteArray& bytes, const std::vector<Registers>& sent, qsizetype& dataLines)
{
    // The count goes out through a reference because QVERIFY returns without a value and so needs
    // a void function. A failed check leaves only checkLog, not the test that called it; callers
    // must ask currentTestFailed before they use the count.
    dataLines = 0;
    QVERIFY2(bytes.startsWith(HeaderStart), bytes.left(200).constData());
    const QList<QByteArray> lines = rawLines(bytes);
    QVERIFY(!lines.isEmpty());
    double lastElapsed = -1;
    // Index of the first answer not yet matched to a line. It only moves forward, which is what
    // proves the order.
    std::size_t next = 0;
    for (qsizetype n = 0; n < lines.size(); ++n) {
        const QByteArray& line = lines[n];
        QVERIFY2(line.endsWith("\r\n"), qPrintable(QStringLiteral("line %1 has no CR LF: %2").arg(n + 1).arg(QString::fromUtf8(line))));
        // One LF, and the first CR right before it: a stray or doubled CR inside the line fails
        // here.
        QVERIFY2(line.count('\n') == 1 && line.indexOf('\r') == line.size() - 2, qPrintable(QStringLiteral("line %1").arg(n + 1)));
        // The line end comes off first, or the last field would carry it. The 44 fields are the
        // time, the elapsed seconds and the 42 registers of one read.
        const QList<QByteArray> fields = line.chopped(2).split(',');
        QVERIFY2(fields.size() == 44, qPrintable(QStringLiteral("line %1 has %2 fields").arg(n + 1).arg(fields.size())));
        // The header has been compared by its beginning above and needs only the line end and
        // field count.
        if (n == 0)
            continue;
        QVERIFY2(IsoTime.match(QString::fromLatin1(fields[0])).hasMatch(), fields[0].constData());
        QVERIFY2(Seconds.match(QString::fromLatin1(fields[1])).hasMatch(), fields[1].constData());
        const double elapsed = fields[1].toDouble();
        // Equal times pass, as two quick reads may fall in the same millisecond. The start value
        // of -1 lets a first line at 0.000 through.
        QVERIFY2(elapsed >= lastElapsed, qPrintable(QStringLiteral("line %1 goes back in time").arg(n + 1)));
        lastElapsed = elapsed;
        Registers values{};
        QVERIFY2(rawOfLine(line, values), line.constData());
        // Answers without a line are skipped, not reported. With answers A, B, C and lines A, C,
        // the second line moves next from 1 past B to C. How many may be skipped is for the
        // callers to limit, by comparing sent.size() with the count.
        while (next < sent.size() && sent[next] != values)
            ++next;
        QVERIFY2(next < sent.size(), qPrintable(QStringLiteral("line %1 is no answer the meter sent").arg(n + 1)));
        // Steps past the matched answer, so a line written twice needs a second equal answer to
        // pass.
        ++next;
        ++dataLines;
    }
}

// Waits until path holds at least `lines` data lines.
bool waitForLines(const QString& path, qsizetype lines, CliProcess& cli, int timeoutMs = 30000)
{
    QDeadlineTimer deadline(timeoutMs);
    // A program that has ended gives false even if its file is long enough, because the callers go
    // on to send it a signal.
    while (!deadline.hasExpired() && cli.process().state() == QProcess::Running) {
        // Greater than, since the header has a line feed too: 200 data lines make 201. A line
        // still being written has none yet and does not count.
        if (fileBytes(path).count('\n') > lines)
            return true;
        // qWait runs the event loop, which QProcess needs to notice that the program has ended;
        // after a plain sleep the state above could stay Running.
        QTest::qWait(50);
    }
    return false;
}

// The only file in folder, empty when there is not exactly one.
QString onlyFile(const QString& folder)
{
    const QStringList names = QDir(folder).entryList(QDir::Files);
    // A folder that does not exist yet lists no names and gives an empty path as well, so this can
    // be polled while the program starts.
    return names.size() == 1 ? QDir(folder).filePath(names.first()) : QString();
}

} // namespace

// Apart from exitCodes, the tests take one path: meter-sim runs with `--dump`, the log is written,
// the simulator is stopped, and dumpedReads turns its output into the answers that checkLog holds
// the file against.
class TestCliLog : public QObject {
    Q_OBJECT

private slots:
    void writesTheLogFormat_data();
    void writesTheLogFormat();
    void killedLeavesWholeLines_data();
    void killedLeavesWholeLines();
    void stopSignalEndsCleanly_data();
    void stopSignalEndsCleanly();
    void exitCodes_data();
    void exitCodes();
};

void TestCliLog::writesTheLogFormat_data()
{
    QTest::addColumn<QString>("target");
    QTest::newRow("--output FILE") << QStringLiteral("file");
    QTest::newRow("--output -") << QStringLiteral("stdout");
    QTest::newRow("--folder DIR") << QStringLiteral("folder");
}

// Two seconds every 0.1 s: a read at once and one a period, so 21 at most.
void TestCliLog::writesTheLogFormat()
{
    QFETCH(QString, target);
    SimProcess sim;
    QVERIFY(sim.start({QStringLiteral("--dump")}));
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("out.csv"));
    // Neither level of this path exists, so the program has to make both.
    const QString folder = dir.filePath(QStringLiteral("logs/inner"));
    QStringList args{QStringLiteral("log"), QStringLiteral("--port"), sim.device(), QStringLiteral("--duration"),
                     QStringLiteral("2"), QStringLiteral("--period"), QStringLiteral("0.1")};
    if (target == QLatin1String("file"))
        args << QStringLiteral("--output") << file;
    else if (target == QLatin1String("stdout"))
        args << QStringLiteral("--output") << QStringLiteral("-");
    else
        args << QStringLiteral("--folder") << folder;

    CliProcess cli;
    // The file name carries whole seconds: a log begun at 10:00:00.7 is named 100000 and would
    // seem older than the clock read just before it. Cutting off the fraction only ever makes the
    // name earlier, so `after` needs no such margin.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    QCOMPARE(cli.run(args), 0);
    const QDateTime after = QDateTime::currentDateTime();
    QVERIFY2(!cli.err().contains("\r"), "a progress line although stderr is no terminal");

    QByteArray bytes;
    if (target == QLatin1String("file")) {
        bytes = fileBytes(file);
        // With a file as the target nothing of the log may leak to stdout.
        QVERIFY(cli.out().isEmpty());
    } else if (target == QLatin1String("stdout")) {
        bytes = cli.out();
    } else {
        const QString path = onlyFile(folder);
        QVERIFY2(!path.isEmpty(), "not exactly one file in the folder");
        const QString name = QFileInfo(path).fileName();
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("^QRVL_PM2-(\\d{8}-\\d{6})\\.csv$")).match(name);
        QVERIFY2(m.hasMatch(), qPrintable(name));
        // The name is parsed as local time, the same clock that before and after were read from.
        const QDateTime named = QDateTime::fromString(m.captured(1), QStringLiteral("yyyyMMdd-HHmmss"));
        QVERIFY2(named >= before && named <= after, qPrintable(name));
        // stderr has to name the file, since the user did not choose its name. encodeName gives
        // the path in the bytes the file system uses.
        QVERIFY2(cli.err().contains(QFile::encodeName(path)), cli.err().constData());
        bytes = fileBytes(path);
    }
    // Stopped before its output is read, so that no further answer can be added to the list.
    sim.stop(SIGTERM);
    const std::vector<Registers> sent = dumpedReads(sim.process().readAllStandardOutput());
    qsizetype lines = 0;
    checkLog(bytes, sent, lines);
    // checkLog may have returned early with a count that covers only part of the file; the
    // comparisons below would then mislead.
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(lines >= 5 && lines <= 21, qPrintable(QStringLiteral("%1 lines").arg(lines)));
    // A read answered as the run ended is the only one that may be missing.
    QVERIFY2(qsizetype(sent.size()) == lines || qsizetype(sent.size()) == lines + 1,
             qPrintable(QStringLiteral("%1 lines for %2 answers").arg(lines).arg(sent.size())));
}

void TestCliLog::killedLeavesWholeLines_data()
{
    QTest::addColumn<bool>("inFolder");
    QTest::newRow("--output FILE") << false;
    QTest::newRow("--folder DIR") << true;
}

void TestCliLog::killedLeavesWholeLines()
{
    QFETCH(bool, inFolder);
    SimProcess sim;
    QVERIFY(sim.start({QStringLiteral("--dump")}));
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("out.csv"));
    CliProcess cli;
    // No `--duration` is given, so the run lasts until the signal, and a period of 0 asks for
    // reads without a pause.
    QStringList args{QStringLiteral("log"), QStringLiteral("--port"), sim.device(), QStringLiteral("--period"), QStringLiteral("0")};
    args << (inFolder ? QStringList{QStringLiteral("--folder"), dir.path()} : QStringList{QStringLiteral("--output"), file});
    cli.start(args);
    QVERIFY(cli.started());
    QString path = file;
    if (inFolder) {
        QDeadlineTimer deadline(10000);
        // The file's name holds the start time and cannot be known beforehand, so the folder is
        // watched until the file appears.
        while ((path = onlyFile(dir.path())).isEmpty() && !deadline.hasExpired())
            QTest::qWait(20);
        QVERIFY(!path.isEmpty());
    }
    QVERIFY2(waitForLines(path, 200, cli), cli.err().constData());
    ::kill(pid_t(cli.process().processId()), SIGKILL);
    QVERIFY(cli.finish(10000));
    // QProcess reports death by a signal as CrashExit, which proves that SIGKILL ended the program
    // and no orderly close completed the file.
    QCOMPARE(cli.process().exitStatus(), QProcess::CrashExit);

    sim.stop(SIGTERM);
    const std::vector<Registers> sent = dumpedReads(sim.process().readAllStandardOutput());
    qsizetype lines = 0;
    checkLog(fileBytes(path), sent, lines);
    if (QTest::currentTestFailed())
        return;
    // The file held this many whole lines before the kill and may not have lost any by it.
    // checkLog lets gaps pass, so the next check limits them: 250 answers need at least 248 lines.
    QVERIFY2(lines >= 200, qPrintable(QStringLiteral("%1 lines").arg(lines)));
    // Only answers in flight at the kill are not in the file.
    QVERIFY2(qsizetype(sent.size()) <= lines + 2, qPrintable(QStringLiteral("%1 lines for %2 answers").arg(lines).arg(sent.size())));
}

void TestCliLog::stopSignalEndsCleanly_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
}

void TestCliLog::stopSignalEndsCleanly()
{
    QFETCH(int, signal);
    SimProcess sim;
    QVERIFY(sim.start({QStringLiteral("--dump")}));
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("out.csv"));
    CliProcess cli;
    cli.start({QStringLiteral("log"), QStringLiteral("--port"), sim.device(), QStringLiteral("--period"), QStringLiteral("0"),
               QStringLiteral("--output"), file});
    QVERIFY(cli.started());
    // Waiting for lines puts the signal in the middle of the logging, not in the start of the
    // program.
    QVERIFY2(waitForLines(file, 50, cli), cli.err().constData());
    ::kill(pid_t(cli.process().processId()), signal);
    QVERIFY(cli.finish(10000));
    // NormalExit means that the program handled the signal and returned by itself; dying from it
    // would be CrashExit, as after SIGKILL above.
    QCOMPARE(cli.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(cli.exitCode(), 0);

    sim.stop(SIGTERM);
    const std::vector<Registers> sent = dumpedReads(sim.process().readAllStandardOutput());
    const QByteArray bytes = fileBytes(file);
    QVERIFY(bytes.endsWith("\r\n"));
    qsizetype lines = 0;
    checkLog(bytes, sent, lines);
    if (QTest::currentTestFailed())
        return;
    // Every table read before the stop is in the file, so the count the
    // program says is the file's.
    QVERIFY2(cli.err().contains(QByteArray::number(lines) + " lines written"), cli.err().constData());
    // One answer less may be missing than after SIGKILL: only the read under way at the stop.
    QVERIFY2(qsizetype(sent.size()) <= lines + 1, qPrintable(QStringLiteral("%1 lines for %2 answers").arg(lines).arg(sent.size())));
}

void TestCliLog::exitCodes_data()
{
    QTest::addColumn<QStringList>("simOptions"); // empty: no meter at all
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    // Speaks of OUT alone, the file the test names when a row gives no target, and not of a target
    // the row chose itself.
    QTest::addColumn<bool>("fileMade");

    // With a timeout of 300 ms several requests can go unanswered within the two seconds, so a
    // silent meter is asked more than once.
    const QStringList twoSeconds{QStringLiteral("--duration"), QStringLiteral("2"), QStringLiteral("--period"), QStringLiteral("0.2"),
                                 QStringLiteral("--timeout"), QStringLiteral("300")};
    QTest::newRow("no such port") << QStringList() << (QStringList{QStringLiteral("--port"), QStringLiteral("/dev/no-such-tty")} + twoSeconds) << 2 << false;
    QTest::newRow("silent meter") << QStringList{QStringLiteral("--silent")} << twoSeconds << 3 << true;
    // A reply with a wrong CRC counts as no table, hence the same code as silence.
    QTest::newRow("every reply corrupt") << QStringList{QStringLiteral("--corrupt-crc-every"), QStringLiteral("1")} << twoSeconds << 3 << true;
    // One table is enough for exit 0, even if the meter is silent for the rest of the run.
    QTest::newRow("meter silent after 2 replies") << QStringList{QStringLiteral("--silent-after"), QStringLiteral("2")} << twoSeconds << 0 << true;
    QTest::newRow("output in a missing folder") << QStringList{QStringLiteral("--frozen")}
                                                << (twoSeconds + QStringList{QStringLiteral("--output"), QStringLiteral("/no-such-folder/x.csv")}) << 5 << false;
    // FILE is an ordinary file that the test makes, so no folder can be created beneath it.
    QTest::newRow("folder under a file") << QStringList{QStringLiteral("--frozen")}
                                         << (twoSeconds + QStringList{QStringLiteral("--folder"), QStringLiteral("FILE/logs")}) << 5 << false;
    // On Linux /dev/full can be opened but refuses every write for want of space, so here the
    // failure comes from writing and not from opening.
    QTest::newRow("output on a full disk") << QStringList{QStringLiteral("--frozen")}
                                           << (twoSeconds + QStringList{QStringLiteral("--output"), QStringLiteral("/dev/full")}) << 5 << false;
    QTest::newRow("--period abc") << QStringList{QStringLiteral("--frozen")} << QStringList{QStringLiteral("--period"), QStringLiteral("abc")} << 1 << false;
    // The limits of the two options differ: a period of 0 is accepted, as the tests above use it,
    // and only a negative one is refused, while a duration of 0 is refused too.
    QTest::newRow("--period -1") << QStringList{QStringLiteral("--frozen")} << QStringList{QStringLiteral("--period"), QStringLiteral("-1")} << 1 << false;
    QTest::newRow("--duration 0") << QStringList{QStringLiteral("--frozen")} << QStringList{QStringLiteral("--duration"), QStringLiteral("0")} << 1 << false;
    QTest::newRow("--output and --folder") << QStringList{QStringLiteral("--frozen")}
                                           << (twoSeconds + QStringList{QStringLiteral("--output"), QStringLiteral("OUT"), QStringLiteral("--folder"), QStringLiteral("DIR")}) << 1 << false;
}

// A run that reads no table in its duration is exit 3 and keeps the header;
// a port, folder or file that cannot be had is said at once and makes nothing.
void TestCliLog::exitCodes()
{
    QFETCH(QStringList, simOptions);
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(bool, fileMade);
    SimProcess sim;
    QStringList all{QStringLiteral("log")};
    // Without options the simulator is never started and the row brings its own `--port`.
    if (!simOptions.isEmpty()) {
        QVERIFY(sim.start(simOptions));
        all << QStringLiteral("--port") << sim.device();
    }
    QTemporaryDir dir;
    QFile plain(dir.filePath(QStringLiteral("FILE")));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.close();
    const QString out = dir.filePath(QStringLiteral("OUT"));
    for (QString arg : args) {
        // The rows are made before the temporary folder exists, so they hold placeholders that get
        // their full path here. Other arguments, /no-such-folder/x.csv among them, pass unchanged.
        if (arg == QLatin1String("FILE/logs") || arg == QLatin1String("OUT") || arg == QLatin1String("DIR"))
            arg = dir.filePath(arg);
        all << arg;
    }
    // Runs after the placeholders are replaced and looks only for the options, so a row with its
    // own target does not get a second one.
    if (!all.contains(QStringLiteral("--output")) && !all.contains(QStringLiteral("--folder")))
        all << QStringLiteral("--output") << out;

    CliProcess cli;
    QCOMPARE(cli.run(all), exitCode);
    QVERIFY2(exitCode == 0 || !cli.err().trimmed().isEmpty(), "a failure without a word on stderr");
    QCOMPARE(QFile::exists(out), fileMade);
    if (fileMade) {
        const QByteArray bytes = fileBytes(out);
        QVERIFY(bytes.startsWith(HeaderStart));
        // Ties the content to the code: more than the header's line feed exactly when the exit
        // code is 0. The silent meter leaves one line, the one that stops after two replies leaves
        // more.
        QCOMPARE(bytes.count('\n') > 1, exitCode == 0);
    }
}

QTEST_GUILESS_MAIN(TestCliLog)
#include "tst_clilog.moc"
