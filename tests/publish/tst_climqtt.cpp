/*
 * Runs the command line program as a child process between a simulated meter and a real broker,
 * and judges it from outside: by the messages a Subscriber receives, the text on its error output,
 * its exit code and the log file. The tests set up the broker first, then a subscriber that is
 * ready, then the simulator, and the program last, so that no early message is missed. They cover
 * how the meter is reported offline when the program ends, how a password reaches the broker, and
 * what happens to readings while the broker is gone.
 */
#include "testbroker.h"

#include "../cli/clilogrun.h"
#include "../peers/simprocess.h"

#include <QTest>

#include <csignal>
#include <sys/stat.h>

namespace {

const QByteArray Meter = QByteArrayLiteral("20210928-3-01234"); // meter-sim's serial number

QByteArray topicOf(const char* prefix, const char* leaf)
{
    // For example topicOf("end", "state") gives "end/20210928-3-01234/state".
    return QByteArray(prefix) + '/' + Meter + '/' + leaf;
}

QStringList logArguments(const SimProcess& sim, const QString& file, const TestBroker& broker, const QString& prefix)
{
    // The short period of 0.1 s gives about ten readings a second, which the counts and time
    // limits in the tests build on.
    return {QStringLiteral("log"), QStringLiteral("--port"), sim.device(), QStringLiteral("--period"), QStringLiteral("0.1"),
            QStringLiteral("--output"), file, QStringLiteral("--mqtt"), QStringLiteral("mqtt://127.0.0.1:%1").arg(broker.port()),
            QStringLiteral("--mqtt-prefix"), prefix};
}

int dataLines(const QString& file)
{
    return int(rawLines(fileBytes(file)).size()) - 1;
}

} // namespace

// `meterhost-cli log --mqtt` against meter-sim and a real mosquitto.
class TestCliMqtt : public QObject {
    Q_OBJECT
private slots:
    void offlineAtTheEnd_data();
    void offlineAtTheEnd();
    void password_data();
    void password();
    void brokerDownReadingGoesOn();
};

void TestCliMqtt::offlineAtTheEnd_data()
{
    QTest::addColumn<int>("signal");
    // SIGTERM: the program says "offline" itself, since a clean disconnect
    // does not fire the last will; SIGKILL: only the broker's last will can.
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGKILL") << int(SIGKILL);
}

void TestCliMqtt::offlineAtTheEnd()
{
    QFETCH(int, signal);
    TestBroker broker;
    QVERIFY(broker.start());
    // Each test has its own prefix, and the subscriber listens to that branch alone.
    Subscriber sub(broker, QStringLiteral("end/#"));
    QVERIFY(sub.ready(broker));
    SimProcess sim;
    QVERIFY(sim.start({QStringLiteral("--frozen")}));
    QTemporaryDir dir;
    CliProcess cli;
    cli.start(logArguments(sim, dir.filePath(QStringLiteral("log.csv")), broker, QStringLiteral("end")));
    QVERIFY(cli.started());
    // Three states show that the program is connected and publishing before the signal hits it.
    // The next check also needs an availability message to have come by then, because constLast()
    // must not be called on an empty list.
    QVERIFY(sub.waitFor(topicOf("end", "state"), 3));
    QCOMPARE(sub.on(topicOf("end", "availability")).constLast().payload, QByteArray("online"));
    ::kill(pid_t(cli.process().processId()), signal);
    QVERIFY(cli.finish(20000));
    // A process ended by SIGKILL has no exit code of its own to compare.
    if (signal == SIGTERM)
        QCOMPARE(cli.exitCode(), 0);
    // After SIGKILL the broker speaks up once it sees the connection drop, so the last message is
    // awaited for up to 10 s instead of being compared at once.
    QVERIFY(QTest::qWaitFor([&] { return sub.on(topicOf("end", "availability")).constLast().payload == "offline"; }, 10000));
    QVERIFY2(cli.err().contains("MQTT"), cli.err().constData());
}

void TestCliMqtt::password_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QByteArray>("secret");
    QTest::addColumn<bool>("viaEnvironment");
    // Also chooses the path through the test: 0 or more means that the program must end by itself
    // with this code, -1 that it runs until SIGTERM.
    QTest::addColumn<int>("exitCode"); // -1: runs and publishes
    QTest::addColumn<QByteArray>("said");
    QTest::newRow("file 0600") << 0600 << QByteArray("right horse") << false << -1 << QByteArray("MQTT");
    // One read bit for the group, or for others in the next row, is enough for a refusal with code
    // 5 and advice on the error output.
    QTest::newRow("file 0640 refused") << 0640 << QByteArray("right horse") << false << 5 << QByteArray("chmod 600");
    QTest::newRow("file 0604 refused") << 0604 << QByteArray("right horse") << false << 5 << QByteArray("chmod 600");
    // The mode is not used here, since no file is written.
    QTest::newRow("environment") << 0 << QByteArray("right horse") << true << -1 << QByteArray("MQTT");
    QTest::newRow("wrong password") << 0600 << QByteArray("wrong horse") << false << -1 << QByteArray("MQTT: ");
}

void TestCliMqtt::password()
{
    QFETCH(int, mode);
    QFETCH(QByteArray, secret);
    QFETCH(bool, viaEnvironment);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, said);
    QTemporaryDir dir;
    TestBroker broker;
    // Has to come before start(), which writes the password file's line into the configuration.
    QVERIFY(broker.requirePassword(QStringLiteral("meter"), QStringLiteral("right horse")));
    QVERIFY(broker.start());
    Subscriber sub(broker, QStringLiteral("pw/#"));
    QVERIFY(sub.ready(broker));
    SimProcess sim;
    QVERIFY(sim.start({QStringLiteral("--frozen")}));

    const QString secretFile = dir.filePath(QStringLiteral("secret"));
    QStringList args = logArguments(sim, dir.filePath(QStringLiteral("log.csv")), broker, QStringLiteral("pw"));
    args << QStringLiteral("--mqtt-user") << QStringLiteral("meter");
    CliProcess cli;
    if (viaEnvironment) {
        QProcessEnvironment env = cli.process().processEnvironment();
        env.insert(QStringLiteral("TEST_MQTT_SECRET"), QString::fromUtf8(secret));
        cli.process().setProcessEnvironment(env);
        // The command line carries only the name of the variable, not the password.
        args << QStringLiteral("--mqtt-password-env") << QStringLiteral("TEST_MQTT_SECRET");
    } else {
        QFile file(secretFile);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The line end is not part of the password: the row "file 0600" can log in only if the
        // program strips it.
        file.write(secret + '\n');
        file.close();
        // Set explicitly after writing, because the mode of a newly created file depends on the
        // umask.
        QVERIFY(::chmod(QFile::encodeName(secretFile).constData(), mode_t(mode)) == 0);
        args << QStringLiteral("--mqtt-password-file") << secretFile;
    }
    if (exitCode >= 0) {
        QCOMPARE(cli.run(args, 20000), exitCode);
        // The message has to name the file as well, so that the user knows which one to change.
        QVERIFY2(cli.err().contains(said) && cli.err().contains(secretFile.toUtf8()), cli.err().constData());
        // The refusal comes before any logging starts, so not even an empty log is left behind.
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("log.csv"))));
        return;
    }
    cli.start(args);
    QVERIFY(cli.started());
    const bool right = secret == "right horse";
    if (right) {
        // The broker turns away anonymous clients, so states that arrive prove that the login
        // worked.
        QVERIFY(sub.waitFor(topicOf("pw", "state"), 2));
    } else {
        QVERIFY(QTest::qWaitFor([&] { cli.finish(0); return cli.err().contains("MQTT: "); }, 10000));
        // Retried after 1 s and 2 s: the same refusal is said once.
        QTest::qWait(3500);
    }
    ::kill(pid_t(cli.process().processId()), SIGTERM);
    QVERIFY(cli.finish(20000));
    QCOMPARE(cli.exitCode(), 0);
    QVERIFY2(cli.err().contains(said), cli.err().constData());
    // Holds for the accepted and the rejected password alike: neither may show up in the error
    // output.
    QVERIFY(!cli.err().contains(secret));
    if (!right) {
        QCOMPARE(cli.err().count("MQTT: "), 1);
        // The subscriber itself is logged in with the right password, so an empty list means that
        // nothing was published.
        QVERIFY(sub.on(topicOf("pw", "state")).isEmpty());
        // The log went on meanwhile.
        QVERIFY(dataLines(dir.filePath(QStringLiteral("log.csv"))) > 10);
    }
}

void TestCliMqtt::brokerDownReadingGoesOn()
{
    TestBroker broker;
    QVERIFY(broker.start());
    Subscriber sub(broker, QStringLiteral("down/#"));
    QVERIFY(sub.ready(broker));
    SimProcess sim;
    QVERIFY(sim.start({QStringLiteral("--tick-every-read")}));
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("log.csv"));
    CliProcess cli;
    cli.start(logArguments(sim, file, broker, QStringLiteral("down")));
    QVERIFY(cli.started());
    QVERIFY(sub.waitFor(topicOf("down", "state"), 2));
    broker.kill();
    // Counted after the broker is gone, so the 20 further lines, about 2 s of readings, are all
    // written without it.
    const int before = dataLines(file);
    // Ten periods of 0.1 s and more with the broker gone: lines keep coming.
    QVERIFY(QTest::qWaitFor([&] { return dataLines(file) >= before + 20; }, 10000));
    // Same port as before, so the address given to the running program is still right.
    QVERIFY(broker.start());
    // A new subscriber begins with an empty list; what it counts has all arrived after the
    // restart. It should be ready before the program's next retry succeeds, or it could miss the
    // first of the held readings.
    Subscriber back(broker, QStringLiteral("down/#"));
    QVERIFY(back.ready(broker));
    // Once back (retries at 1, 2, 4 s), the readings of the outage arrive too.
    QVERIFY(back.waitFor(topicOf("down", "state"), 20, 20000));
    ::kill(pid_t(cli.process().processId()), SIGTERM);
    QVERIFY(cli.finish(20000));
    QCOMPARE(cli.exitCode(), 0);
    QVERIFY2(cli.err().contains("MQTT: "), cli.err().constData());
}

// Nothing here opens a window, so the test runs without a display.
QTEST_GUILESS_MAIN(TestCliMqtt)
#include "tst_climqtt.moc"
