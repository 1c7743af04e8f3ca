// The log against the simulated meter: the program killed with SIGKILL while
// it reads every 10 ms loses no rendered table, and a log that fails leaves
// reading alone.
//
// The killed program is this executable started again as a child: it builds
// the real window (the same code as the program; only main() differs, as the
// program has no way to start connected and logging), connects to meter-sim,
// ticks the log and reads every 10 ms. After each table it reports the frame
// on stdout (its slot runs after the log's, so the table's line is on its way
// to the file), and after each line the log wrote, the count of lines.

#include "faultrig.h"
#include "lineregisters.h"
#include "logtest.h"
#include "record/logcontrols.h"
#include "record/measurementlog.h"
#include "windowrig.h"

#include "settings/settingsstore.h"
#include "modbus/replyassembly.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QProcess>
#include <QSettings>
#include <QToolButton>
#include <QtTest>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

const char* const ChildDevice = "LOGCRASH_CHILD_DEVICE";
const char* const ChildFolder = "LOGCRASH_CHILD_FOLDER";

void report(const QByteArray& line)
{
    const QByteArray out = line + '\n';
    qsizetype done = 0;
    while (done < out.size()) {
        const ssize_t n = ::write(1, out.constData() + done, size_t(out.size() - done));
        if (n <= 0)
            return;
        done += n;
    }
}

int runChild(int argc, char** argv)
{
    QApplication app(argc, argv);
    WindowRig rig(qEnvironmentVariable(ChildDevice));
    rig.window->settingsStore().settings().setValue(QStringLiteral("logFolder"), qEnvironmentVariable(ChildFolder));
    if (!rig.connectMeter()) {
        report("no connection");
        return 1;
    }
    LogControls& log = *rig.window->logControls;
    log.check->setChecked(true);
    if (!log.log().isRunning()) {
        report("no log: " + log.label->accessibleName().toUtf8());
        return 1;
    }
    QObject::connect(rig.window.get(), &MainWindow::tableRendered, [](const QByteArray& frame, qint64) {
        report("rendered " + frame.toHex());
    });
    QObject::connect(&log.log(), &MeasurementLog::lineWritten, [](std::uint64_t lines) {
        report("written " + QByteArray::number(qulonglong(lines)));
    });
    report("logging " + log.log().filePath().toUtf8());
    rig.startAutoRead(QStringLiteral("0.01"));
    return app.exec();
}

// The registers of a reply frame, big-endian from offset 3.
RegisterValues registersOfHex(const QByteArray& hex)
{
    const QByteArray frame = QByteArray::fromHex(hex);
    RegisterValues values{};
    for (int r = 0; r < 42 && 4 + 2 * r < frame.size(); ++r)
        values[std::size_t(r)] = std::uint16_t(std::uint8_t(frame[3 + 2 * r]) << 8 | std::uint8_t(frame[4 + 2 * r]));
    return values;
}

// The window reading every 0.02 s into a log in folder, with 10 lines
// written; fd is the log file's descriptor.
bool logEveryTwentyMs(WindowRig& rig, const QTemporaryDir& folder, int& fd)
{
    rig.window->settingsStore().settings().setValue(QStringLiteral("logFolder"), folder.path());
    if (!rig.connectMeter())
        return false;
    LogControls& log = *rig.window->logControls;
    log.check->setChecked(true);
    const QString path = log.log().filePath();
    rig.startAutoRead(QStringLiteral("0.02"));
    if (!QTest::qWaitFor([&log] { return log.log().lineCount() >= 10; }, 20000))
        return false;
    fd = descriptorOf(path);
    return fd >= 0;
}

} // namespace

class TestLogCrash : public QObject {
    Q_OBJECT

private slots:
    void killedProgramLosesNoTable();
    void failedLogLeavesReadingAlone();
    void stalledDiskLeavesReadingAlone();
};

void TestLogCrash::killedProgramLosesNoTable()
{
    MeterSim sim({QStringLiteral("--dump")});
    QVERIFY(sim.started());
    QTemporaryDir folder;
    QVERIFY(folder.isValid());

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(ChildDevice), sim.device());
    env.insert(QString::fromLatin1(ChildFolder), folder.path());
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(child.waitForStarted(10000));

    QString path;
    QList<QByteArray> reported;
    qsizetype written = 0;
    QDeadlineTimer deadline(60000);
    while (reported.size() < 300 && !deadline.hasExpired() && child.state() == QProcess::Running) {
        child.waitForReadyRead(100);
        while (child.canReadLine()) {
            const QByteArray line = child.readLine().trimmed();
            if (line.startsWith("logging "))
                path = QString::fromUtf8(line.mid(8));
            else if (line.startsWith("rendered "))
                reported << line.mid(9);
            else if (line.startsWith("written "))
                written = line.mid(8).toLongLong();
            else
                QFAIL(line.constData());
        }
    }
    QVERIFY2(child.state() == QProcess::Running, "the child ended before it was killed");
    QVERIFY(!path.isEmpty());
    ::kill(pid_t(child.processId()), SIGKILL);
    QVERIFY(child.waitForFinished(10000));
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);
    while (child.canReadLine()) {
        const QByteArray line = child.readLine().trimmed();
        if (line.startsWith("rendered "))
            reported << line.mid(9);
        else if (line.startsWith("written "))
            written = line.mid(8).toLongLong();
    }
    QVERIFY2(reported.size() >= 300, qPrintable(QStringLiteral("only %1 tables in 60 s").arg(reported.size())));

    // Every table the killed program rendered is a whole line of the file, in
    // order: the file's thread takes a line within microseconds, long before
    // the report of its table reaches this process.
    const QByteArray bytes = fileBytes(path);
    QVERIFY(bytes.startsWith("time,elapsed_s,r00 raw,"));
    QVERIFY2(bytes.endsWith("\r\n"), "the file ends inside a line");
    const QList<QByteArray> lines = fileLines(path);
    const qsizetype dataLines = lines.size() - 1;
    QVERIFY2(dataLines >= written, qPrintable(QStringLiteral("%1 lines, %2 counted").arg(dataLines).arg(written)));
    // At most the one table whose report the kill cut off is beyond the reports.
    QVERIFY2(dataLines == reported.size() || dataLines == reported.size() + 1,
             qPrintable(QStringLiteral("%1 lines for %2 tables").arg(dataLines).arg(reported.size())));
    std::vector<RegisterValues> logged;
    for (qsizetype n = 1; n < lines.size(); ++n) {
        RegisterValues values{};
        QVERIFY2(rawOfLine(lines[n], values), lines[n].constData());
        logged.push_back(values);
    }
    for (qsizetype n = 0; n < reported.size(); ++n)
        QVERIFY2(logged[std::size_t(n)] == registersOfHex(reported[n]), qPrintable(QStringLiteral("line %1").arg(n + 2)));
    qInfo("killed after %lld tables: %lld lines in the file, %lld counted written", qlonglong(reported.size()),
          qlonglong(dataLines), qlonglong(written));

    // And each line is one of the meter's answers, in the order it sent them.
    sim.takeLines(500);
    const std::vector<RegisterValues> sent = sim.dumpedReads();
    std::size_t next = 0;
    for (std::size_t n = 0; n < logged.size(); ++n) {
        while (next < sent.size() && sent[next] != logged[n])
            ++next;
        QVERIFY2(next < sent.size(), qPrintable(QStringLiteral("line %1 is no answer the meter sent").arg(n + 2)));
        ++next;
    }
}

void TestLogCrash::failedLogLeavesReadingAlone()
{
    MeterSim sim({});
    QVERIFY(sim.started());
    QTemporaryDir folder;
    WindowRig rig(sim.device());
    LogControls& log = *rig.window->logControls;
    int fd = -1;
    QVERIFY(logEveryTwentyMs(rig, folder, fd));
    const int full = ::open("/dev/full", O_WRONLY);
    QVERIFY(::dup2(full, fd) == fd);
    ::close(full);
    QTRY_VERIFY_WITH_TIMEOUT(!log.check->isChecked(), 10000);
    QCOMPARE(log.label->accessibleName(), QStringLiteral("无法写入记录文件：磁盘已满"));

    const std::uint64_t rendered = rig.window->assembly().renderedReplies;
    QTRY_VERIFY_WITH_TIMEOUT(rig.window->assembly().renderedReplies >= rendered + 20, 20000);
    QVERIFY(QApplication::activeModalWidget() == nullptr);
}

// The disk stops taking lines (a pipe no one reads behind the file): reading
// and the window go on, and every table rendered meanwhile reaches the file
// once the disk answers again.
void TestLogCrash::stalledDiskLeavesReadingAlone()
{
    MeterSim sim({});
    QVERIFY(sim.started());
    QTemporaryDir folder;
    WindowRig rig(sim.device());
    LogControls& log = *rig.window->logControls;
    int fd = -1;
    QVERIFY(logEveryTwentyMs(rig, folder, fd));
    StalledDisk disk(fd);
    QVERIFY(disk.stalled());
    const std::uint64_t linesBefore = log.log().lineCount();
    std::uint64_t rendered = 0;
    QObject::connect(rig.window.get(), &MainWindow::tableRendered, &log, [&rendered] { ++rendered; });
    QElapsedTimer stall;
    stall.start();
    QTRY_VERIFY_WITH_TIMEOUT(rendered >= 100, 30000);
    // One line may have been on its way to the file when the pipe took its place.
    QVERIFY(log.log().lineCount() <= linesBefore + 1);
    QVERIFY(log.check->isChecked());
    QVERIFY(QApplication::activeModalWidget() == nullptr);

    const qint64 stalledMs = stall.elapsed();
    disk.drain();
    const std::uint64_t stalledTables = rendered;
    QTRY_VERIFY_WITH_TIMEOUT(log.log().lineCount() >= linesBefore + stalledTables, 20000);
    QCOMPARE(log.log().droppedLines(), std::uint64_t(0));
    log.check->setChecked(false);
    QVERIFY(log.log().failure().isEmpty());
    const QList<QByteArray> lines = disk.lines();
    QVERIFY(disk.endsWithWholeLine());
    QVERIFY(std::uint64_t(lines.size()) + 1 >= rendered);
    for (const QByteArray& line : lines)
        QCOMPARE(line.split(',').size(), 44);
    qInfo("disk stalled for %lld ms: %llu tables rendered meanwhile, %lld lines reached the pipe after it",
          qlonglong(stalledMs), qulonglong(stalledTables), qlonglong(lines.size()));
}

int main(int argc, char** argv)
{
    WindowRig::useTemporaryConfig();
    if (qEnvironmentVariableIsSet(ChildDevice))
        return runChild(argc, argv);
    QApplication app(argc, argv);
    TestLogCrash test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_logcrash.moc"
