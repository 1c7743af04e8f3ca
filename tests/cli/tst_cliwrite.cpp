/*
 * Runs the write command against a simulated meter and judges it by its exit code, by the "old"
 * and "new" lines it prints and by what the meter holds afterwards. Each test starts its own
 * meter, hands the device path to runCli() and, where the registers matter, reads them back
 * through TestModbus, independently of the program. The exit codes checked are 0 for a value
 * written and confirmed, 1 for input refused beforehand, 2 for a port that is missing, 3 for no
 * answer and 4 for a refusal or a read-back that differs. The simulator's dump lines are a shared
 * stream, so the order of a test's own reads and of nextDumpLine() matters.
 */
#include "clitestsupport.h"
#include "simprocess.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

// `meterhost-cli write` against meter-sim and a meter that refuses writes.
class TestCliWrite : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before each test and each data row, so no run sees configuration left by
    // an earlier one.
    void init();
    void writesAndReadsBack_data();
    void writesAndReadsBack();
    void refusedValueSendsNothing_data();
    void refusedValueSendsNothing();
    void deviceAddressIsFollowed();
    void meterRefusalIsExitFour();
    void readBackDifferingIsExitFour();
    void noAnswerAndMissingPort();
    void slowMeterWithinTheTimeout();

private:
    // A pointer, so that init() can replace the directory; replacing it deletes the previous one.
    std::unique_ptr<QTemporaryDir> config_;
};

namespace {

QString valueLine(const QString& out, const QString& which)
{
    // The blank after the word keeps longer words from matching, and simplified() folds the column
    // padding into single blanks. Without such a line the result is empty, which the refusal test
    // uses to show that no new value was printed.
    for (const QString& line : out.split(QLatin1Char('\n')))
        if (line.startsWith(which + QLatin1Char(' ')))
            return line.simplified();
    return {};
}

// The first line meter-sim prints from now on: what it answered next.
QString nextDumpLine(SimProcess& sim)
{
    return sim.nextLine(3000);
}

} // namespace

void TestCliWrite::init()
{
    config_ = std::make_unique<QTemporaryDir>();
    QVERIFY(config_->isValid());
}

void TestCliWrite::writesAndReadsBack_data()
{
    QTest::addColumn<int>("address");
    // The text as typed; "written" is the number that must reach the meter after blanks, digit
    // forms and limits have been dealt with.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("written");
    QTest::addColumn<QString>("oldLine");
    QTest::addColumn<QString>("newLine");
    QTest::addColumn<bool>("warned");

    // Register 12, the voltage upper limit: two decimals, write limit 10000.
    QTest::newRow("1500") << 12 << "1500" << 1500 << "old 1460 14.60V" << "new 1500 15.00V" << false;
    // Full-width digits count as ordinary ones and the surrounding blanks are ignored, without a
    // warning.
    QTest::newRow("full-width and blanks") << 12 << " １２００ " << 1200 << "old 1460 14.60V" << "new 1200 12.00V" << false;
    // Too large a value is lowered to the limit and written with a warning, not refused, even
    // though 99999 would not fit a 16-bit register.
    QTest::newRow("99999 above the limit") << 12 << "99999" << 10000 << "old 1460 14.60V" << "new 10000 100.00V" << true;
    // The same at the lower end: -5 is raised to 0.
    QTest::newRow("-5 below zero") << 13 << "-5" << 0 << "old 1050 10.50V" << "new 0 0.00V" << true;
    // Register 25, the current's zero threshold: two decimals, shown negative.
    QTest::newRow("register 25 = 9") << 25 << "9" << 9 << "old 100 -1.00A" << "new 9 -0.09A" << false;
}

void TestCliWrite::writesAndReadsBack()
{
    QFETCH(int, address);
    QFETCH(QString, typed);
    QFETCH(int, written);
    QFETCH(QString, oldLine);
    QFETCH(QString, newLine);
    QFETCH(bool, warned);

    SimProcess sim;
    QVERIFY(sim.start({QStringLiteral("--frozen"), QStringLiteral("--dump")}));
    // The "--" ends the options; without it "-5" would be taken for one.
    const CliRun run = runCli(*config_, {QStringLiteral("write"), QStringLiteral("--port"), sim.device(),
                                         QStringLiteral("--"), QString::number(address), typed});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(valueLine(run.out, QStringLiteral("old")), oldLine);
    QCOMPARE(valueLine(run.out, QStringLiteral("new")), newLine);
    // The warning must name the value really written, such as 10000 for a typed 99999. An
    // unchanged value must leave stderr empty.
    if (warned)
        QVERIFY2(run.err.contains(QString::number(written)) && run.err.contains(QLatin1String("arning")), qPrintable(run.err));
    else
        QVERIFY2(run.err.isEmpty(), qPrintable(run.err));

    // The meter got exactly one write, of that value, and holds it.
    QStringList writes;
    // Drains the dump before the test's own read below, so the lines collected come from the
    // program alone. Its reads are skipped and an empty line ends the loop.
    for (QString line = nextDumpLine(sim); !line.isEmpty(); line = nextDumpLine(sim))
        if (line.startsWith(QLatin1String("write ")))
            writes << line;
    QCOMPARE(writes, QStringList{QStringLiteral("write %1 %2").arg(address).arg(written)});
    const auto held = TestModbus::readMeter(sim.device());
    QVERIFY(held);
    // The whole register block is compared, with one register changed, so a write that also
    // touched another address would fail.
    auto expected = simStartValues();
    expected[std::size_t(address)] = std::uint16_t(written);
    QCOMPARE(*held, expected);
}

void TestCliWrite::refusedValueSendsNothing_data()
{
    // Text here, not a number, because "x" has to reach the program as typed.
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("typed");

    QTest::newRow("abc") << "12" << "abc";
    // The number typed is the raw register value, 1500 for 15.00 V, so a decimal point is refused
    // rather than scaled.
    QTest::newRow("12.5") << "12" << "12.5";
    QTest::newRow("1e3") << "12" << "1e3";
    QTest::newRow("empty") << "12" << "";
    // Register 0 is the device address, for which Modbus allows 1 to 247. Values outside that are
    // refused, while other registers clamp theirs.
    QTest::newRow("register 0 = 0") << "0" << "0";
    QTest::newRow("register 0 = 248") << "0" << "248";
    QTest::newRow("register 0 = -1") << "0" << "-1";
    // The meter has registers 0 to 41, so 42 is the first one beyond the end.
    QTest::newRow("register 42") << "42" << "1";
    QTest::newRow("register x") << "x" << "1";
}

void TestCliWrite::refusedValueSendsNothing()
{
    QFETCH(QString, address);
    QFETCH(QString, typed);

    SimProcess sim;
    QVERIFY(sim.start({QStringLiteral("--frozen"), QStringLiteral("--dump")}));
    const CliRun run = runCli(*config_, {QStringLiteral("write"), QStringLiteral("--port"), sim.device(), QStringLiteral("--"),
                                         address, typed});
    QCOMPARE(run.exitCode, 1);
    QVERIFY(!run.err.trimmed().isEmpty());
    // Not even an "old" line: the input is judged before the meter is read.
    QVERIFY2(run.out.isEmpty(), qPrintable(run.out));
    // Our own read is the first thing the meter ever answered: the program sent nothing.
    const auto held = TestModbus::readMeter(sim.device());
    QVERIFY(held);
    QCOMPARE(*held, simStartValues());
    QVERIFY(nextDumpLine(sim).startsWith(QLatin1String("read 1 ")));
}

void TestCliWrite::deviceAddressIsFollowed()
{
    SimProcess sim;
    QVERIFY(sim.start({QStringLiteral("--frozen"), QStringLiteral("--dump"), QStringLiteral("--id"), QStringLiteral("7")}));
    // Register 0's write limit is 50: 200 is an address, clamped to 50 and written.
    const CliRun run = runCli(*config_, {QStringLiteral("write"), QStringLiteral("--port"), sim.device(), QStringLiteral("--id"),
                                         QStringLiteral("7"), QStringLiteral("0"), QStringLiteral("200")});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(valueLine(run.out, QStringLiteral("old")), QStringLiteral("old 7 00007"));
    // Read back at the new address: the meter answers only there.
    QCOMPARE(valueLine(run.out, QStringLiteral("new")), QStringLiteral("new 50 00050"));
    // The user is told the address to use from now on, as the old one stops working.
    QVERIFY2(run.err.contains(QLatin1String("--id 50")), qPrintable(run.err));
    // No answer at 7 any more, and one at 50 below: the meter has moved.
    QVERIFY(!TestModbus::readMeter(sim.device(), 7));
    const auto held = TestModbus::readMeter(sim.device(), 50);
    QVERIFY(held);
    QCOMPARE((*held)[0], std::uint16_t(50));
}

void TestCliWrite::meterRefusalIsExitFour()
{
    // Answers a write to register 12 with exception 3 and keeps its value.
    RefusingMeter meter(simStartValues(), {12}, 3);
    QVERIFY(meter.isValid());
    const CliRun run = runCli(*config_, {QStringLiteral("write"), QStringLiteral("--port"), meter.device(),
                                         QStringLiteral("12"), QStringLiteral("1500")});
    QCOMPARE(run.exitCode, 4);
    QVERIFY2(run.err.contains(QLatin1String("03")), qPrintable(run.err));
    // The old value is read before the write, so it is printed even though the write fails; no
    // read-back follows a refusal.
    QCOMPARE(valueLine(run.out, QStringLiteral("old")), QStringLiteral("old 1460 14.60V"));
    QVERIFY(valueLine(run.out, QStringLiteral("new")).isEmpty());
    // Exactly one request: a refused write is not tried again.
    QCOMPARE(meter.writesAsked(), (std::vector<std::pair<int, int>>{{12, 1500}}));
    QCOMPARE(meter.registers()[12], std::uint16_t(1460));
}

void TestCliWrite::readBackDifferingIsExitFour()
{
    // Register 3 is the voltage the meter measures: a value written is
    // overwritten before the read-back.
    SimProcess sim;
    // Without --frozen, and with a tick at each read, register 3 has a fresh measurement by the
    // time it is read back.
    QVERIFY(sim.start({QStringLiteral("--tick-every-read"), QStringLiteral("--dump")}));
    const CliRun run = runCli(*config_, {QStringLiteral("write"), QStringLiteral("--port"), sim.device(),
                                         QStringLiteral("3"), QStringLiteral("7")});
    QCOMPARE(run.exitCode, 4);
    const QString newLine = valueLine(run.out, QStringLiteral("new"));
    // The blank after 7 matters: "new 7 " must not match a value that merely begins with 7.
    QVERIFY2(!newLine.isEmpty() && !newLine.startsWith(QLatin1String("new 7 ")), qPrintable(run.out));
    QVERIFY2(run.err.contains(QLatin1String("7")), qPrintable(run.err));
}

void TestCliWrite::noAnswerAndMissingPort()
{
    SimProcess sim;
    QVERIFY(sim.start({QStringLiteral("--silent")}));
    const CliRun silent = runCli(*config_, {QStringLiteral("write"), QStringLiteral("--port"), sim.device(),
                                            QStringLiteral("--timeout"), QStringLiteral("200"), QStringLiteral("12"),
                                            QStringLiteral("1500")});
    // A port that opens but stays silent gives 3; the path that does not exist gives 2 below.
    QCOMPARE(silent.exitCode, 3);
    QVERIFY(!silent.err.isEmpty());

    const CliRun missing = runCli(*config_, {QStringLiteral("write"), QStringLiteral("--port"),
                                             QStringLiteral("/dev/no-such-meter"), QStringLiteral("12"), QStringLiteral("1500")});
    QCOMPARE(missing.exitCode, 2);
    QVERIFY(missing.err.contains(QLatin1String("/dev/no-such-meter")));
}

void TestCliWrite::slowMeterWithinTheTimeout()
{
    // Every answer 2.5 s late: beyond the default timeout and beyond twice
    // it, within the 4 s asked for, for the reads and for the write's echo.
    SimProcess sim;
    QVERIFY(sim.start({QStringLiteral("--frozen"), QStringLiteral("--dump"), QStringLiteral("--latency"), QStringLiteral("2500")}));
    // The old value, the write and the read-back take 2.5 s each, at least 7.5 s together, so the
    // run gets a longer limit of its own.
    const CliRun run = runCli(*config_, {QStringLiteral("write"), QStringLiteral("--port"), sim.device(), QStringLiteral("--timeout"),
                                         QStringLiteral("4000"), QStringLiteral("12"), QStringLiteral("1500")},
                              60000);
    QVERIFY2(run.exitCode == 0, qPrintable(run.out + run.err));
    QCOMPARE(valueLine(run.out, QStringLiteral("old")), QStringLiteral("old 1460 14.60V"));
    QCOMPARE(valueLine(run.out, QStringLiteral("new")), QStringLiteral("new 1500 15.00V"));
}

QTEST_GUILESS_MAIN(TestCliWrite)
#include "tst_cliwrite.moc"
