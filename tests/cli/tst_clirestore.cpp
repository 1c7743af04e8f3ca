/*
 * Runs backup and restore as child processes and compares three views of the result: what the CLI
 * prints, which writes the meter reports, and what the meter holds when the test reads it without
 * the CLI. init() makes new folders, a test writes a settings file with settingsFile() and
 * writeFile() or lets backup make one, and then runs restore on it. Expected register contents
 * come from simStartValues() with changed() laid over it. writesSeen() uses up the simulator's
 * output as it reads, so a test calls it once, after the run.
 */
#include "clitestsupport.h"
#include "simprocess.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <map>

#include <unistd.h>

// `meterhost-cli backup` and `restore` against meter-sim and a meter that
// refuses writes. Settings files are written here by hand, in the format
// the README gives: a comment, a header, address, remark, raw, shown, limit.
class TestCliRestore : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before every test function and again for every data row. Replacing the
    // pointers removes the folders of the test before, so no settings or files carry over.
    void init();
    void backupThenRestoreHasNothingToWrite();
    void backupToStdoutAndUnwritableFile();
    void failedSaveKeepsTheOldFile();
    void planOnlyWithoutYes_data();
    void planOnlyWithoutYes();
    void writesTheDifferingTickedRegisters();
    void protectedOnlyWithInclude_data();
    void protectedOnlyWithInclude();
    void fileFailingTheCheck_data();
    void fileFailingTheCheck();
    void unreadableFile_data();
    void unreadableFile();
    void refusedWriteStopsTheRun();
    void answerAtThePrompt_data();
    void answerAtThePrompt();
    void slowMeterWithinTheTimeout();

private:
    // Returns the path, or an empty string when the file could not be written in full. The name is
    // fixed, so a second call within a test would replace the first file.
    QString writeFile(const QByteArray& bytes);
    std::unique_ptr<QTemporaryDir> config_;
    std::unique_ptr<QTemporaryDir> files_;
};

namespace {

using Registers = std::array<std::uint16_t, 42>;

// Builds a file that passes the check, with all 42 registers and register r on line r + 3. The
// shown column is a mere x and the limit column says 65535 throughout, so a test that sees a lower
// limit applied knows that it did not come from the file.
QByteArray settingsFile(const Registers& values)
{
    QByteArray text = "# test file\naddress,remark,raw,shown,limit\n";
    for (int r = 0; r < 42; ++r)
        text += QByteArray::number(r) + ",\"remark " + QByteArray::number(r) + "\"," + QByteArray::number(values[std::size_t(r)])
                + ",x,65535\n";
    return text;
}

// Works on a copy, so the values passed in stay as they were. {{12, 1400}} gives the same
// registers with 1400 in number 12.
Registers changed(Registers values, const std::map<int, int>& changes)
{
    for (const auto& [address, value] : changes)
        values[std::size_t(address)] = std::uint16_t(value);
    return values;
}

// The writes meter-sim reports from now until it goes quiet, as "write R V".
QStringList writesSeen(SimProcess& sim)
{
    // An empty line means that nothing came for 1.5 s, which ends the collection, so a call takes
    // at least that long. Lines other than writes are read and dropped.
    QStringList writes;
    for (QString line = sim.nextLine(1500); !line.isEmpty(); line = sim.nextLine(1500))
        if (line.startsWith(QLatin1String("write ")))
            writes << line;
    return writes;
}

// The tests compare the meter with simStartValues() after a run, which needs values that do not
// move by themselves; hence --frozen.
QStringList simArguments()
{
    return {QStringLiteral("--frozen"), QStringLiteral("--dump")};
}

// The plan's line for a register: its cells, blanks collapsed.
QString planLine(const QString& out, int address)
{
    // The blank after the number is part of the match, as register 1 would otherwise find the line
    // of register 12. Without a matching line the result is empty and the caller's comparison
    // fails.
    for (const QString& line : out.split(QLatin1Char('\n')))
        if (line.startsWith(QString::number(address) + QLatin1Char(' ')))
            return line.simplified();
    return {};
}

} // namespace

void TestCliRestore::init()
{
    config_ = std::make_unique<QTemporaryDir>();
    files_ = std::make_unique<QTemporaryDir>();
    QVERIFY(config_->isValid() && files_->isValid());
}

QString TestCliRestore::writeFile(const QByteArray& bytes)
{
    const QString path = files_->filePath(QStringLiteral("settings.csv"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        return {};
    return path;
}

// A round trip: the file that backup writes must pass restore's check, byte order mark included,
// and must lead to no write while the meter is unchanged.
void TestCliRestore::backupThenRestoreHasNothingToWrite()
{
    SimProcess sim;
    QVERIFY(sim.start(simArguments()));
    const QString path = files_->filePath(QStringLiteral("backup.csv"));
    const CliRun backup = runCli(*config_, {QStringLiteral("backup"), QStringLiteral("--port"), sim.device(), path});
    QCOMPARE(backup.exitCode, 0);
    QFile saved(path);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    const QByteArray bytes = saved.readAll();
    // UTF-8 with its mark, a comment, a header and one line per register.
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF#"));
    // One comment, one header and 42 registers make 44 lines, the last one ended as well.
    QCOMPARE(bytes.count('\n'), 44);
    QVERIFY(bytes.contains("\n12,"));
    QVERIFY(bytes.contains(",1460,"));

    // With --yes nothing but the lack of differences keeps restore from writing, which is what
    // makes the empty list of writes below mean something.
    const CliRun restore = runCli(*config_, {QStringLiteral("restore"), QStringLiteral("--yes"), QStringLiteral("--port"),
                                             sim.device(), path});
    QCOMPARE(restore.exitCode, 0);
    QVERIFY2(restore.err.contains(QLatin1String("Nothing to write")), qPrintable(restore.err));
    // The dash stands where the plan would give the value to write, so it has to be there for all
    // 42 registers.
    for (int r = 0; r < 42; ++r)
        QVERIFY2(planLine(restore.out, r).contains(QLatin1String(" - ")), qPrintable(planLine(restore.out, r)));
    QCOMPARE(writesSeen(sim), QStringList());
}

void TestCliRestore::backupToStdoutAndUnwritableFile()
{
    SimProcess sim;
    QVERIFY(sim.start(simArguments()));
    const CliRun toStdout = runCli(*config_, {QStringLiteral("backup"), QStringLiteral("--port"), sim.device(), QStringLiteral("-")});
    QCOMPARE(toStdout.exitCode, 0);
    QVERIFY(toStdout.out.contains(QLatin1String("\n40,")));
    QVERIFY(toStdout.out.contains(QLatin1String(",1234,")));

    // A missing folder is an error and is not created, so a mistyped path does not leave a new
    // folder behind.
    const QString inMissingFolder = files_->filePath(QStringLiteral("no-such-folder/backup.csv"));
    const CliRun missing = runCli(*config_, {QStringLiteral("backup"), QStringLiteral("--port"), sim.device(), inMissingFolder});
    QCOMPARE(missing.exitCode, 5);
    QVERIFY2(missing.err.contains(QLatin1String("folder")), qPrintable(missing.err));
    QVERIFY(!QFile::exists(inMissingFolder));

    // Under a regular file: not a folder at all.
    const QString underFile = writeFile("old contents") + QStringLiteral("/backup.csv");
    const CliRun notFolder = runCli(*config_, {QStringLiteral("backup"), QStringLiteral("--port"), sim.device(), underFile});
    QCOMPARE(notFolder.exitCode, 5);
}

// Takes away write permission from the folder but not from the old file. A save that opened the
// old file and emptied it would succeed here, so the test passes only if backup needs the folder
// to save and leaves the old file alone until then.
void TestCliRestore::failedSaveKeepsTheOldFile()
{
    // Root is not bound by the folder's permissions, so the save would succeed and the test could
    // not show anything.
    if (::geteuid() == 0)
        QSKIP("root writes into a folder without write permission");
    SimProcess sim;
    QVERIFY(sim.start(simArguments()));
    const QString kept = writeFile("old contents");
    QVERIFY(QFile::setPermissions(files_->path(), QFile::ReadOwner | QFile::ExeOwner));
    const CliRun run = runCli(*config_, {QStringLiteral("backup"), QStringLiteral("--port"), sim.device(), kept});
    // The permission comes back before the results are checked. A failing check returns at once,
    // and the temporary folder could then not be emptied.
    QVERIFY(QFile::setPermissions(files_->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QCOMPARE(run.exitCode, 5);
    QVERIFY2(run.err.contains(QLatin1String("permission")), qPrintable(run.err));
    QFile file(kept);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("old contents"));
}

void TestCliRestore::planOnlyWithoutYes_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("exitCode");

    // Without --yes the plan is printed and the run ends with 1, since the writes asked for did
    // not take place. With --dry-run the plan is all that was asked for, hence 0.
    QTest::newRow("neither --yes nor --dry-run") << QStringList{} << 1;
    QTest::newRow("--dry-run") << QStringList{QStringLiteral("--dry-run")} << 0;
    // --dry-run has to win when both are given, whatever --yes would allow.
    QTest::newRow("--dry-run --yes") << QStringList{QStringLiteral("--dry-run"), QStringLiteral("--yes")} << 0;
}

// The plan has to be complete in all three rows, and the meter has to stay untouched: no write
// reported, and the start values still there in a separate read.
void TestCliRestore::planOnlyWithoutYes()
{
    QFETCH(QStringList, options);
    QFETCH(int, exitCode);

    SimProcess sim;
    QVERIFY(sim.start(simArguments()));
    const QString path = writeFile(settingsFile(changed(simStartValues(), {{12, 1400}, {13, 1100}})));
    const CliRun run = runCli(*config_, QStringList{QStringLiteral("restore"), QStringLiteral("--port"), sim.device()} + options
                                            + QStringList{path});
    QCOMPARE(run.exitCode, exitCode);
    // The plan: the value now, the file's, and what would be written.
    QCOMPARE(planLine(run.out, 12), QStringLiteral("12 1460 14.60V 1400 14.00V 1400 14.00V"));
    QCOMPARE(planLine(run.out, 13), QStringLiteral("13 1050 10.50V 1100 11.00V 1100 11.00V"));
    QCOMPARE(writesSeen(sim), QStringList());
    // Reads the meter without the CLI, so that a wrong statement by restore about its own writes
    // would show.
    const auto held = TestModbus::readMeter(sim.device());
    QVERIFY(held);
    QCOMPARE(*held, simStartValues());
}

// Restores without --include. The file differs in eight registers, and three of them may be
// written.
void TestCliRestore::writesTheDifferingTickedRegisters()
{
    SimProcess sim;
    QVERIFY(sim.start(simArguments()));
    // 12 and 13 differ and are written; 14 above its limit of 10000 is written
    // as the limit; 0, 3, 23, 27 and 38 differ but are left as they are.
    const std::map<int, int> file{{0, 5}, {3, 1000}, {12, 1400}, {13, 1100}, {14, 20000}, {23, 10000}, {27, 1}, {38, 1}};
    const QString path = writeFile(settingsFile(changed(simStartValues(), file)));
    const CliRun run = runCli(*config_, {QStringLiteral("restore"), QStringLiteral("--yes"), QStringLiteral("--port"),
                                         sim.device(), path});
    QCOMPARE(run.exitCode, 0);
    // The list is compared as a whole, so an extra write, a repeated one or another order fails.
    // Register 14 shows 10000 in place of the 20000 in the file.
    QCOMPARE(writesSeen(sim), (QStringList{QStringLiteral("write 12 1400"), QStringLiteral("write 13 1100"),
                                           QStringLiteral("write 14 10000")}));
    // The line has to start with these words, hence the ^ and the option that lets it match after
    // any line break and not just at the start of the output.
    for (int address : {12, 13, 14})
        QVERIFY2(run.out.contains(QRegularExpression(QStringLiteral("^register %1: written and verified").arg(address),
                                                     QRegularExpression::MultilineOption)),
                 qPrintable(run.out));
    // A register left out has to say how to include it, with its own number in the hint.
    for (int address : {0, 3, 23, 27, 38})
        QVERIFY2(planLine(run.out, address).contains(QStringLiteral("--include %1").arg(address)),
                 qPrintable(planLine(run.out, address)));
    // A file from another meter is said.
    QVERIFY2(run.err.contains(QLatin1String("another meter")), qPrintable(run.err));

    const auto held = TestModbus::readMeter(sim.device());
    QVERIFY(held);
    QCOMPARE(*held, changed(simStartValues(), {{12, 1400}, {13, 1100}, {14, 10000}}));
}

// The option takes a list with commas or can be given more than once. The writes go by ascending
// address whatever the order on the command line, so 33 then 23 still writes 23 first; register 0
// is the exception.
void TestCliRestore::protectedOnlyWithInclude_data()
{
    QTest::addColumn<QStringList>("includes");
    QTest::addColumn<QStringList>("writes");
    QTest::addColumn<int>("deviceAfter");

    QTest::newRow("23") << QStringList{QStringLiteral("--include"), QStringLiteral("23")}
                        << QStringList{QStringLiteral("write 12 1400"), QStringLiteral("write 23 10000")} << 1;
    QTest::newRow("23,33") << QStringList{QStringLiteral("--include"), QStringLiteral("23,33")}
                           << QStringList{QStringLiteral("write 12 1400"), QStringLiteral("write 23 10000"),
                                          QStringLiteral("write 33 30000")}
                           << 1;
    QTest::newRow("33 then 23") << QStringList{QStringLiteral("--include"), QStringLiteral("33"), QStringLiteral("--include"),
                                               QStringLiteral("23")}
                                << QStringList{QStringLiteral("write 12 1400"), QStringLiteral("write 23 10000"),
                                               QStringLiteral("write 33 30000")}
                                << 1;
    // The address goes last, and the read-back follows it.
    QTest::newRow("0 and 23") << QStringList{QStringLiteral("--include"), QStringLiteral("0,23")}
                              << QStringList{QStringLiteral("write 12 1400"), QStringLiteral("write 23 10000"),
                                             QStringLiteral("write 0 5")}
                              << 5;
}

// The same file serves all rows and differs in registers 0, 12, 23 and 33. Only 12 is written
// without being named; the others need their number in --include.
void TestCliRestore::protectedOnlyWithInclude()
{
    QFETCH(QStringList, includes);
    QFETCH(QStringList, writes);
    QFETCH(int, deviceAfter);

    SimProcess sim;
    QVERIFY(sim.start(simArguments()));
    const Registers file = changed(simStartValues(), {{0, 5}, {12, 1400}, {23, 10000}, {33, 30000}});
    const QString path = writeFile(settingsFile(file));
    const CliRun run = runCli(*config_, QStringList{QStringLiteral("restore"), QStringLiteral("--yes"), QStringLiteral("--port"),
                                                    sim.device()}
                                            + includes + QStringList{path});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(writesSeen(sim), writes);
    // The meter is asked at the address it should have now. Where register 0 was not included that
    // is still 1, although the file says 5.
    const auto held = TestModbus::readMeter(sim.device(), deviceAfter);
    QVERIFY(held);
    Registers expected = simStartValues(deviceAfter);
    // The expected contents are worked out from the list of writes: "write 23 10000" sets register
    // 23 to 10000.
    for (const QString& write : writes) {
        const QStringList parts = write.split(QLatin1Char(' '));
        expected[std::size_t(parts[1].toInt())] = std::uint16_t(parts[2].toInt());
    }
    QCOMPARE(*held, expected);
}

void TestCliRestore::fileFailingTheCheck_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("line");

    const QByteArray head = "# test\naddress,remark,raw,shown,limit\n12,r,1400,x,1\n";
    QTest::newRow("missing column") << head + "13,r,1100\n" << 4;
    QTest::newRow("raw not a number") << head + "13,r,abc,x,1\n" << 4;
    QTest::newRow("raw above 65535") << head + "13,r,65536,x,1\n" << 4;
    // The registers run from 0 to 41, so 42 is the first address outside.
    QTest::newRow("address 42") << head + "42,r,1,x,1\n" << 4;
    QTest::newRow("address twice") << head + "14,r,1,x,1\n12,r,1,x,1\n" << 5;
    QTest::newRow("no header") << QByteArray("12,r,1400,x,1\n") << 1;
    // The open quote swallows the line after it as well. The line reported is the one where the
    // quote begins.
    QTest::newRow("quote never closed") << head + "13,\"r,1100,x,1\n14,r,1,x,1\n" << 4;
    // The length is given because the text contains zero bytes, at the first of which a plain C
    // string would end.
    QTest::newRow("UTF-16") << QByteArray("\xFF\xFE#\0 \0t\0\n\0", 10) << 1;
}

// The whole file has to be checked before the port is used. Hence no plan on stdout, and no trace
// of the CLI in what the meter reports.
void TestCliRestore::fileFailingTheCheck()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, line);

    SimProcess sim;
    QVERIFY(sim.start(simArguments()));
    const QString path = writeFile(bytes);
    const CliRun run = runCli(*config_, {QStringLiteral("restore"), QStringLiteral("--yes"), QStringLiteral("--port"),
                                         sim.device(), path});
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains(QStringLiteral("line %1:").arg(line)), qPrintable(run.err));
    QVERIFY(run.out.isEmpty());
    // Our own read is the first thing the meter answered: it was not even read.
    QVERIFY(TestModbus::readMeter(sim.device()));
    QVERIFY(sim.nextLine(3000).startsWith(QLatin1String("read 1 ")));
}

void TestCliRestore::unreadableFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("missing") << "no-such-file.csv";
    QTest::newRow("folder") << ".";
}

// A file that cannot be read gives 5, while one that is read but fails the check gives 1. The name
// "." leads to the temporary folder itself, which exists but is not a file.
void TestCliRestore::unreadableFile()
{
    QFETCH(QString, name);
    SimProcess sim;
    QVERIFY(sim.start(simArguments()));
    const CliRun run = runCli(*config_, {QStringLiteral("restore"), QStringLiteral("--yes"), QStringLiteral("--port"),
                                         sim.device(), QDir(files_->path()).filePath(name)});
    QCOMPARE(run.exitCode, 5);
    QVERIFY(!run.err.isEmpty());
    QVERIFY(TestModbus::readMeter(sim.device()));
    QVERIFY(sim.nextLine(3000).startsWith(QLatin1String("read 1 ")));
}

// The meter refuses register 13 with exception 3, in the middle of three writes. Register 12 keeps
// its new value, as nothing is rolled back, and 14 is reported as not tried.
void TestCliRestore::refusedWriteStopsTheRun()
{
    RefusingMeter meter(simStartValues(), {13}, 3);
    QVERIFY(meter.isValid());
    const QString path = writeFile(settingsFile(changed(simStartValues(), {{12, 1400}, {13, 1100}, {14, 4000}})));
    const CliRun run = runCli(*config_, {QStringLiteral("restore"), QStringLiteral("--yes"), QStringLiteral("--port"),
                                         meter.device(), path});
    QCOMPARE(run.exitCode, 4);
    // Exact equality shows two things: the refused write was not sent again, and 14 was not sent
    // at all.
    QCOMPARE(meter.writesAsked(), (std::vector<std::pair<int, int>>{{12, 1400}, {13, 1100}}));
    QVERIFY2(run.out.contains(QRegularExpression(QStringLiteral("^register 12: written and verified"),
                                                 QRegularExpression::MultilineOption)),
             qPrintable(run.out));
    QVERIFY2(run.out.contains(QRegularExpression(QStringLiteral("^register 13: .*03"), QRegularExpression::MultilineOption)),
             qPrintable(run.out));
    QVERIFY2(run.out.contains(QRegularExpression(QStringLiteral("^register 14: not tried"), QRegularExpression::MultilineOption)),
             qPrintable(run.out));
    QCOMPARE(meter.registers(), changed(simStartValues(), {{12, 1400}}));
}

void TestCliRestore::answerAtThePrompt_data()
{
    QTest::addColumn<QByteArray>("typed");
    QTest::addColumn<bool>("written");

    // Just y and yes lead to writes. Return alone counts as no, in line with the capital N of the
    // prompt, and so does the end of input, typed here as Ctrl-D.
    QTest::newRow("y") << QByteArray("y\n") << true;
    QTest::newRow("yes") << QByteArray("yes\n") << true;
    QTest::newRow("n") << QByteArray("n\n") << false;
    QTest::newRow("Return alone") << QByteArray("\n") << false;
    QTest::newRow("end of input") << QByteArray("\x04") << false;
}

// Runs restore without --yes and types the answer at its prompt. Declining ends with 1, like the
// run without --yes in planOnlyWithoutYes, and leaves the meter as it was.
void TestCliRestore::answerAtThePrompt()
{
    QFETCH(QByteArray, typed);
    QFETCH(bool, written);

    SimProcess sim;
    QVERIFY(sim.start(simArguments()));
    const QString path = writeFile(settingsFile(changed(simStartValues(), {{12, 1400}, {13, 1100}})));
    const CliRun run = runCliTyping(*config_, {QStringLiteral("restore"), QStringLiteral("--port"), sim.device(), path}, typed);
    QVERIFY2(run.err.contains(QLatin1String("[y/N]")), qPrintable(run.err));
    QCOMPARE(run.exitCode, written ? 0 : 1);
    const QStringList expected =
        written ? QStringList{QStringLiteral("write 12 1400"), QStringLiteral("write 13 1100")} : QStringList{};
    QCOMPARE(writesSeen(sim), expected);
    const auto held = TestModbus::readMeter(sim.device());
    QVERIFY(held);
    QCOMPARE(*held, written ? changed(simStartValues(), {{12, 1400}, {13, 1100}}) : simStartValues());
}

void TestCliRestore::slowMeterWithinTheTimeout()
{
    // Every answer 2.5 s late: beyond the default timeout and beyond twice
    // it, within the 4 s asked for, for the reads and for the writes' echoes.
    SimProcess sim;
    // The latency holds for each answer, so the read for the plan, the echo of the write and the
    // read-back take at least 3 * 2.5 = 7.5 s together. The run is therefore given 60000 as its
    // own limit, apart from the 4000 ms for a single answer.
    QVERIFY(sim.start({QStringLiteral("--frozen"), QStringLiteral("--dump"), QStringLiteral("--latency"), QStringLiteral("2500")}));
    const QString path = writeFile(settingsFile(changed(simStartValues(), {{12, 1400}})));
    const CliRun run = runCli(*config_, {QStringLiteral("restore"), QStringLiteral("--yes"), QStringLiteral("--timeout"),
                                         QStringLiteral("4000"), QStringLiteral("--port"), sim.device(), path},
                              60000);
    QVERIFY2(run.exitCode == 0, qPrintable(run.out + run.err));
    QVERIFY2(run.out.contains(QRegularExpression(QStringLiteral("^register 12: written and verified"),
                                                 QRegularExpression::MultilineOption)),
             qPrintable(run.out));
    // One write and no more: an echo that comes late but within the timeout must not lead to a
    // second one.
    QCOMPARE(writesSeen(sim), QStringList{QStringLiteral("write 12 1400")});
}

// Runs the tests with a QCoreApplication, so they need no display. The class is declared in this
// source file, which is why the moc output is included below it.
QTEST_GUILESS_MAIN(TestCliRestore)
#include "tst_clirestore.moc"
