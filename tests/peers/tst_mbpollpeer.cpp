/*
 * Lets the external mbpoll command read and write the simulator's registers and compares its
 * output with the lines the simulator dumps. SimProcess supplies the device path, runMbpoll() runs
 * one command to its end, and dumpValues() turns a dumped line into numbers. Dump lines are
 * consumed in the order of the requests, so a test has to take the line of one request before it
 * looks at that of the next. Without mbpoll the whole suite is skipped.
 */
#include "simprocess.h"

#include <QRegularExpression>
#include <QStandardPaths>
#include <QtTest>

#include <csignal>

namespace {

// The start values that meter-sim --help documents.
const QList<int> StartValues = {1,    0,    515,  1248,  1500, 253,  187, 950,   123,  1000, 144,
                                9500, 1460, 1050, 5000,  0,    600,  0,   0,     0,    10,   125,
                                50,   10240, 1000, 100,  0,    2,    0,   1,     0,    0,    0,
                                32768, 3,   49320, 356,  502,  5385, 7171, 1234, 0};

// -1 polls once and exits; -t 4 selects 16-bit holding registers.
QStringList rtuArguments(const QString& device)
{
    return {"-m", "rtu", "-a", "1", "-b", "9600", "-P", "none", "-t", "4", "-1", device};
}

// Runs mbpoll; returns the values it printed, by reference number (from 1).
QMap<int, int> runMbpoll(const QStringList& arguments, int* exitCode)
{
    QProcess mbpoll;
    mbpoll.start(QStandardPaths::findExecutable(QStringLiteral("mbpoll")), arguments);
    QMap<int, int> values;
    if (!mbpoll.waitForFinished(15000)) {
        mbpoll.kill();
        mbpoll.waitForFinished();
        *exitCode = -1;
        return values;
    }
    *exitCode = mbpoll.exitCode();
    // Matches lines such as "[13]: 1200", giving 13 -> 1200; text after the digits is ignored.
    static const QRegularExpression line(QStringLiteral("^\\[(\\d+)\\]:\\s+(\\d+)"), QRegularExpression::MultilineOption);
    const QString out = QString::fromUtf8(mbpoll.readAllStandardOutput());
    for (auto it = line.globalMatch(out); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        values.insert(m.captured(1).toInt(), m.captured(2).toInt());
    }
    return values;
}

QList<int> dumpValues(const QString& line, const QString& kind)
{
    QStringList fields = line.split(QLatin1Char(' '));
    QList<int> values;
    // 44 fields are the kind, one more field and 42 values. Another shape gives an empty list,
    // which fails the caller's comparison.
    if (fields.size() != 44 || fields.at(0) != kind)
        return values;
    for (int i = 2; i < fields.size(); ++i)
        values.append(fields.at(i).toInt());
    return values;
}

} // namespace

// mbpoll is a real Modbus RTU master (on libmodbus): what it reads from
// meter-sim must be what the simulator says it holds.
class TestMbpollPeer : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void readsTheFortyTwoRegisters_data();
    void readsTheFortyTwoRegisters();
    void writesOneRegister();
};

void TestMbpollPeer::initTestCase()
{
    if (QStandardPaths::findExecutable(QStringLiteral("mbpoll")).isEmpty())
        QSKIP("mbpoll is not installed (scripts/deps.sh installs it)");
}

void TestMbpollPeer::readsTheFortyTwoRegisters_data()
{
    QTest::addColumn<bool>("frozen");
    QTest::newRow("--frozen") << true;
    QTest::newRow("moving values") << false;
}

void TestMbpollPeer::readsTheFortyTwoRegisters()
{
    QFETCH(bool, frozen);
    SimProcess sim;
    QVERIFY(sim.start(frozen ? QStringList{"--frozen", "--dump"} : QStringList{"--dump"}));

    int exitCode = 0;
    const QMap<int, int> read = runMbpoll(rtuArguments(sim.device()) + QStringList{"-r", "1", "-c", "42"}, &exitCode);
    QCOMPARE(exitCode, 0);
    QCOMPARE(read.size(), 42);
    const QList<int> held = dumpValues(sim.nextLine(), QStringLiteral("read"));
    QCOMPARE(held.size(), 42);
    // mbpoll counts from 1 and the dump from 0, so reference 1 is held[0]. A missing reference
    // gives -1, which no 16-bit register can hold.
    for (int r = 0; r < 42; ++r)
        QCOMPARE(read.value(r + 1, -1), held.at(r));
    // Moving values have no fixed expectation, so that row relies on the dump alone.
    if (frozen)
        QCOMPARE(held, StartValues);
    QCOMPARE(sim.stop(SIGTERM), 0);
}

void TestMbpollPeer::writesOneRegister()
{
    SimProcess sim;
    QVERIFY(sim.start({"--frozen", "--dump"}));

    int exitCode = 0;
    // Reference 13 is register 12, whose start value is 1460.
    runMbpoll(rtuArguments(sim.device()) + QStringList{"-r", "13", "1200"}, &exitCode);
    QCOMPARE(exitCode, 0);
    // Taking this line also clears the way for the read dump below.
    QCOMPARE(sim.nextLine(), QStringLiteral("write 12 1200"));

    const QMap<int, int> read = runMbpoll(rtuArguments(sim.device()) + QStringList{"-r", "1", "-c", "42"}, &exitCode);
    QCOMPARE(exitCode, 0);
    QList<int> expected = StartValues;
    expected[12] = 1200;
    QCOMPARE(dumpValues(sim.nextLine(), QStringLiteral("read")), expected);
    QCOMPARE(read.size(), 42);
    for (int r = 0; r < 42; ++r)
        QCOMPARE(read.value(r + 1, -1), expected.at(r));
}

QTEST_GUILESS_MAIN(TestMbpollPeer)
#include "tst_mbpollpeer.moc"
