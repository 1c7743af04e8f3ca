// The example systemd unit's command as systemd would run it for one adapter:
// its ExecStart with the specifiers filled in (%f the instance's device, %L the
// logs folder, %E the configuration folder) and its Environment=, against
// meter-sim; stopped with the unit's KillSignal, it leaves a whole, synced log
// and exits 0, which systemd counts as a clean stop.
#include "../packaging/unitfile.h"
#include "cliprocess.h"
#include "simprocess.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QTest>
#include <QThread>

#include <csignal>

namespace {

int signalNamed(const QString& name)
{
    if (name == QLatin1String("SIGTERM"))
        return SIGTERM;
    if (name == QLatin1String("SIGINT"))
        return SIGINT;
    return 0;
}

} // namespace

class TestCliUnit : public QObject {
    Q_OBJECT
private slots:
    void stopsCleanlyWithAWholeLog();
    void failsWhenTheDeviceIsMissing();

private:
    // The ExecStart words for device, as systemd fills in the specifiers.
    QStringList command(const QMap<QString, QStringList>& keys, const QString& device) const;
    QProcessEnvironment environment(const QMap<QString, QStringList>& keys) const;

    QTemporaryDir root_;
};

QStringList TestCliUnit::command(const QMap<QString, QStringList>& keys, const QString& device) const
{
    QStringList words = keys.value("Service/ExecStart").value(0).split(u' ', Qt::SkipEmptyParts);
    if (words.isEmpty())
        return words;
    // The unit names the installed program; here the one just built.
    words[0] = QStringLiteral(METERHOST_CLI_PATH);
    for (QString& word : words) {
        word.replace("%f", device);
        word.replace("%L", root_.filePath("log"));
        word.replace("%E", root_.filePath("etc"));
    }
    return words;
}

QProcessEnvironment TestCliUnit::environment(const QMap<QString, QStringList>& keys) const
{
    QProcessEnvironment env = cliEnvironment(root_.filePath("etc/meterhost"));
    for (QString assignment : keys.value("Service/Environment")) {
        assignment.replace("%E", root_.filePath("etc"));
        env.insert(assignment.section(u'=', 0, 0), assignment.section(u'=', 1));
    }
    return env;
}

void TestCliUnit::stopsCleanlyWithAWholeLog()
{
    QVERIFY(root_.isValid());
    const QMap<QString, QStringList> keys = readUnit(QStringLiteral(METERHOST_UNIT_TEMPLATE));
    QVERIFY2(!keys.isEmpty(), METERHOST_UNIT_TEMPLATE);
    const int stopSignal = signalNamed(keys.value("Service/KillSignal").value(0, "SIGTERM"));
    QVERIFY(stopSignal != 0);
    // systemd waits this long before it kills.
    const int stopTimeoutMs = keys.value("Service/TimeoutStopSec").value(0, "90").toInt() * 1000;
    QVERIFY(stopTimeoutMs > 0);

    SimProcess sim;
    QVERIFY(sim.start({"--frozen"}));
    // systemd makes LogsDirectory= and ConfigurationDirectory= before it starts the command.
    QVERIFY(QDir(root_.path()).mkpath("log/" + keys.value("Service/LogsDirectory").value(0)));
    QVERIFY(QDir(root_.path()).mkpath("etc/" + keys.value("Service/ConfigurationDirectory").value(0)));
    const QStringList words = command(keys, sim.device());
    QVERIFY2(words.size() > 1 && words[1] == "log", qPrintable(words.join(u' ')));
    const qsizetype folderAt = words.indexOf("--folder");
    QVERIFY(folderAt > 0);
    const QDir folder(words.value(folderAt + 1));

    QProcess log;
    log.setProcessEnvironment(environment(keys));
    log.start(words[0], words.mid(1));
    QVERIFY(log.waitForStarted());
    // Three tables at the unit's period.
    QString path;
    QDeadlineTimer deadline(30000);
    while (!deadline.hasExpired()) {
        const QStringList files = folder.entryList({"QRVL_PM2-*.csv"}, QDir::Files);
        if (!files.isEmpty()) {
            path = folder.filePath(files.first());
            QFile file(path);
            if (file.open(QIODevice::ReadOnly) && file.readAll().count('\n') >= 4)
                break;
        }
        QThread::msleep(100);
    }
    QVERIFY2(!path.isEmpty(), qPrintable(QString::fromUtf8(log.readAllStandardError())));
    QCOMPARE(log.state(), QProcess::Running);

    ::kill(pid_t(log.processId()), stopSignal);
    QVERIFY2(log.waitForFinished(stopTimeoutMs), "the log did not end within the unit's TimeoutStopSec");
    QCOMPARE(log.exitStatus(), QProcess::NormalExit);
    QCOMPARE(log.exitCode(), 0);

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    QVERIFY(text.endsWith("\r\n"));
    const QList<QByteArray> lines = text.chopped(1).split('\n');
    QVERIFY(lines.size() >= 4);
    QVERIFY(lines[0].startsWith("time,elapsed_s,r00 raw,"));
    for (const QByteArray& line : lines) {
        QVERIFY2(line.endsWith('\r'), line.constData());
        QCOMPARE(line.count(',') + 1, 44);
    }
    // Register 3 of the frozen meter: 1248 with two decimals.
    QCOMPARE(lines.last().split(',').value(5), QByteArray("12.48"));
}

void TestCliUnit::failsWhenTheDeviceIsMissing()
{
    // Restart=on-failure restarts only a command that fails: a port that is
    // not there gives a non-zero exit, not a silent wait.
    QVERIFY(root_.isValid());
    const QMap<QString, QStringList> keys = readUnit(QStringLiteral(METERHOST_UNIT_TEMPLATE));
    QCOMPARE(keys.value("Service/Restart"), QStringList{"on-failure"});
    const QStringList words = command(keys, root_.filePath("unplugged"));
    QVERIFY(!words.isEmpty());
    QVERIFY(QDir(root_.path()).mkpath("log/meterhost"));
    QProcess log;
    log.setProcessEnvironment(environment(keys));
    log.start(words[0], words.mid(1));
    QVERIFY(log.waitForFinished(30000));
    QCOMPARE(log.exitStatus(), QProcess::NormalExit);
    QCOMPARE(log.exitCode(), 2);
}

QTEST_GUILESS_MAIN(TestCliUnit)
#include "tst_cliunit.moc"
