// meterhost-cli scan and ports against meter-sim on pseudo-terminals: what is
// found where, at which rate and address, what a port that cannot be opened
// and a silent line give, and the ports mapped in the settings.
#include "cliprocess.h"
#include "simprocess.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

#include <memory>

namespace {

// The serial number of meter-sim's start values (registers 38 to 40: 5385,
// 7171, 1234) as the table shows those registers.
const QString SimSerial = QStringLiteral("2021年9月 28日:3 01234");

// A find's line: port, baud, id, what answered, serial number.
QStringList findColumns(const QString& line)
{
    // Splitting only at two or more spaces keeps single spaces inside a column. The serial number
    // "2021年9月 28日:3 01234" and "COM3 → <device>" each stay one piece, so a find's line gives
    // exactly five.
    return line.split(QRegularExpression(QStringLiteral(" {2,}")));
}

} // namespace

// Runs the command-line program as a process of its own against simulated meters and judges it by
// exit code, stdout and stderr. A slot ending in _data fills the table of rows for the slot named
// without that ending, and QtTest runs the latter once per row.
class TestCliScan : public QObject {
    Q_OBJECT
private slots:
    // QtTest calls this before each test function and before each row of a data-driven one, so
    // rows can't see one another's port mappings.
    void init();
    void finds_data();
    void finds();
    void findAsJson();
    void allGoesOnAfterTheFirstFind();
    void portsAreScannedAtOnce();
    void defaultPortsAreTheMappedOnes();
    void nothingFound_data();
    void nothingFound();
    void badValues_data();
    void badValues();
    void progressOnlyOnATerminal();
    void portsListsTheMappedNumbers();

private:
    // Writes the whole settings file anew, so a second call in one case replaces the earlier
    // mapping. It must come before the runCli call that is to see it. A failed check inside
    // returns from this helper only: the case is marked failed, but its caller goes on.
    void mapPorts(const QStringList& lines);
    QString config() const { return config_->path(); }

    // Owns the settings folder of the running case. Putting a new one in its place deletes the old
    // folder with its contents.
    std::unique_ptr<QTemporaryDir> config_;
};

void TestCliScan::init()
{
    // A fresh settings folder each time: no mapping is left from another case.
    config_ = std::make_unique<QTemporaryDir>();
    // When a check fails in init, QtTest leaves out the test function, so no case runs without a
    // usable folder.
    QVERIFY(config_->isValid());
}

void TestCliScan::mapPorts(const QStringList& lines)
{
    QFile file(QDir(config()).filePath("QRVL_PM4.conf"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // {"COM5=a", "COM6=b"} becomes "[ports]", "COM5=a" and "COM6=b" on lines of their own. The
    // file is flushed and closed when it goes out of scope here, so a program started afterwards
    // reads it complete.
    file.write(("[ports]\n" + lines.join(u'\n') + u'\n').toUtf8());
}

void TestCliScan::finds_data()
{
    // The values of each row below must follow this order of columns and match their types, and
    // finds() fetches them by these names.
    QTest::addColumn<QStringList>("simArguments");
    QTest::addColumn<bool>("byComNumber"); // --ports 3 with COM3 mapped to the meter, else its path
    QTest::addColumn<QStringList>("scanArguments");
    QTest::addColumn<int>("baud");
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("serial");

    QTest::newRow("id 7 by its path") << QStringList{"--frozen", "--id", "7"} << false
                                      << QStringList{"--bauds", "9600", "--ids", "1-10"} << 9600 << 7 << "meter" << SimSerial;
    // Same meter and same scan as the row before; only the way the port is named differs, so a
    // failure here alone points to the COM mapping.
    QTest::newRow("id 7 by COM3") << QStringList{"--frozen", "--id", "7"} << true
                                  << QStringList{"--bauds", "9600", "--ids", "1-10"} << 9600 << 7 << "meter" << SimSerial;
    // The line takes 19200 only: the request at 9600 is garbage to it.
    QTest::newRow("19200 only") << QStringList{"--frozen", "--id", "2", "--baud", "19200", "--strict-baud"} << false
                                << QStringList{"--bauds", "9600,19200", "--ids", "1-3"} << 19200 << 2 << "meter" << SimSerial;
    QTest::newRow("one id given") << QStringList{"--frozen", "--id", "200"} << false
                                  << QStringList{"--bauds", "9600", "--ids", "200"} << 9600 << 200 << "meter" << SimSerial;
    // An exception reply still proves that a device is there: it counts as a find with exit code
    // 0. No registers were read, so the serial number column holds "-".
    QTest::newRow("exception reply") << QStringList{"--exception", "2", "--id", "4"} << false
                                     << QStringList{"--bauds", "9600", "--ids", "3-5"} << 9600 << 4
                                     << "exception reply, code 02" << "-";
    QTest::newRow("slow meter with --slow") << QStringList{"--frozen", "--id", "3", "--latency", "400"} << false
                                            << QStringList{"--bauds", "9600", "--ids", "3", "--slow"} << 9600 << 3
                                            << "meter" << SimSerial;
}

void TestCliScan::finds()
{
    QFETCH(QStringList, simArguments);
    QFETCH(bool, byComNumber);
    QFETCH(QStringList, scanArguments);
    QFETCH(int, baud);
    QFETCH(int, id);
    QFETCH(QString, answer);
    QFETCH(QString, serial);

    SimProcess sim;
    QVERIFY(sim.start(simArguments));
    // "port" is what goes on the command line, "shown" is what the first column must say. They
    // differ only for a COM number: given "3", the table shows "COM3 → " and the device path.
    QString port = sim.device();
    QString shown = sim.device();
    if (byComNumber) {
        mapPorts({"COM3=" + sim.device()});
        port = "3";
        shown = "COM3 → " + sim.device();
    }
    const CliResult scan = runCli(config(), QStringList{"scan", "--ports", port, "--format", "table"} + scanArguments);
    QVERIFY2(scan.finished && scan.exitCode == 0, qPrintable(scan.describe()));
    const QStringList lines = scan.out.split(u'\n', Qt::SkipEmptyParts);
    // One line in all: the table has no heading on stdout, and without --all the scan ends at its
    // first find.
    QCOMPARE(lines.size(), 1);
    QCOMPARE(findColumns(lines[0]), (QStringList{shown, QString::number(baud), QString::number(id), answer, serial}));
}

void TestCliScan::findAsJson()
{
    SimProcess sim;
    QVERIFY(sim.start({"--frozen", "--id", "9"}));
    mapPorts({"COM12=" + sim.device()});
    const CliResult scan = runCli(config(), {"scan", "--ports", "COM12", "--bauds", "2400,9600", "--ids", "8-9", "--format", "json"});
    QVERIFY2(scan.finished && scan.exitCode == 0, qPrintable(scan.describe()));
    // Text that isn't valid JSON parses to a null document, whose array is empty, so the size
    // check below catches broken output too.
    const QJsonArray finds = QJsonDocument::fromJson(scan.outBytes).array();
    QCOMPARE(finds.size(), 1);
    const QJsonObject find = finds[0].toObject();
    // The port was given as COM12, yet "port" holds the device path it is mapped to; the number
    // comes back separately in "com".
    QCOMPARE(find.value("port").toString(), sim.device());
    QCOMPARE(find.value("com").toInt(), 12);
    // 9600 goes first, whatever the order given.
    QCOMPARE(find.value("baud").toInt(), 9600);
    QCOMPARE(find.value("id").toInt(), 9);
    QCOMPARE(find.value("answer").toString(), QStringLiteral("meter"));
    QCOMPARE(find.value("serial").toString(), SimSerial);
}

void TestCliScan::allGoesOnAfterTheFirstFind()
{
    SimProcess first;
    SimProcess second;
    QVERIFY(first.start({"--frozen", "--id", "2"}));
    QVERIFY(second.start({"--frozen", "--id", "5"}));
    const QString ports = first.device() + u',' + second.device();
    // Both runs share these arguments, so --all is the only difference between them.
    const QStringList common{"scan", "--ports", ports, "--bauds", "9600", "--ids", "1-6", "--format", "json"};

    const CliResult once = runCli(config(), common);
    QVERIFY2(once.finished && once.exitCode == 0, qPrintable(once.describe()));
    const QJsonArray one = QJsonDocument::fromJson(once.outBytes).array();
    // Both ports are walked through the IDs together, so the meter at ID 2 answers three IDs ahead
    // of the one at ID 5. The distance between the IDs decides which find comes first; keep it
    // when changing them.
    QCOMPARE(one.size(), 1);
    QCOMPARE(one[0].toObject().value("port").toString(), first.device());
    QCOMPARE(one[0].toObject().value("id").toInt(), 2);

    const CliResult all = runCli(config(), common + QStringList{"--all"});
    QVERIFY2(all.finished && all.exitCode == 0, qPrintable(all.describe()));
    const QJsonArray both = QJsonDocument::fromJson(all.outBytes).array();
    // Finds are listed in the order they were made. Here that is also the order of the ports
    // given; portsAreScannedAtOnce has the case where the two orders differ.
    QCOMPARE(both.size(), 2);
    QCOMPARE(both[0].toObject().value("port").toString(), first.device());
    QCOMPARE(both[0].toObject().value("id").toInt(), 2);
    QCOMPARE(both[1].toObject().value("port").toString(), second.device());
    QCOMPARE(both[1].toObject().value("id").toInt(), 5);
    // The closing count goes to stderr, which leaves stdout as pure JSON for the parser.
    QVERIFY2(all.err.contains("2 found"), qPrintable(all.err));
}

// A meter at ID 1 on the second port is found before one at ID 9 on the
// first: both ports are asked ID by ID at the same time, not one after the other.
void TestCliScan::portsAreScannedAtOnce()
{
    SimProcess first;
    SimProcess second;
    QVERIFY(first.start({"--frozen", "--id", "9"}));
    QVERIFY(second.start({"--frozen", "--id", "1"}));
    const QString ports = first.device() + u',' + second.device();
    const QStringList common{"scan", "--ports", ports, "--bauds", "9600", "--ids", "1-10", "--format", "json"};

    const CliResult all = runCli(config(), common + QStringList{"--all"});
    QVERIFY2(all.finished && all.exitCode == 0, qPrintable(all.describe()));
    const QJsonArray both = QJsonDocument::fromJson(all.outBytes).array();
    QCOMPARE(both.size(), 2);
    // The second port given is listed first, as its meter answers at the first ID tried. A scan
    // port by port would have reported ID 9 on the first port before it.
    QCOMPARE(both[0].toObject().value("port").toString(), second.device());
    QCOMPARE(both[0].toObject().value("id").toInt(), 1);
    QCOMPARE(both[1].toObject().value("port").toString(), first.device());
    QCOMPARE(both[1].toObject().value("id").toInt(), 9);

    // Stopping at the first find stops the other port's scan too.
    const CliResult once = runCli(config(), common);
    QVERIFY2(once.finished && once.exitCode == 0, qPrintable(once.describe()));
    const QJsonArray one = QJsonDocument::fromJson(once.outBytes).array();
    QCOMPARE(one.size(), 1);
    QCOMPARE(one[0].toObject().value("port").toString(), second.device());
}

void TestCliScan::defaultPortsAreTheMappedOnes()
{
    // Without --ports: every port present, then each mapped COM number. A
    // pseudo-terminal is never among the present ones, so it is found by its number.
    SimProcess sim;
    QVERIFY(sim.start({"--frozen", "--id", "1"}));
    mapPorts({"COM4=" + sim.device()});
    // With --all the scan doesn't stop at a find on another port before it reaches the mapped one.
    // One rate and one ID keep the time spent on the machine's own ports short. The count of 1
    // below relies on none of those ports having a device that answers at ID 1.
    const CliResult scan = runCli(config(), {"scan", "--bauds", "9600", "--ids", "1", "--all", "--format", "json"});
    QVERIFY2(scan.finished && scan.exitCode == 0, qPrintable(scan.describe()));
    const QJsonArray finds = QJsonDocument::fromJson(scan.outBytes).array();
    QCOMPARE(finds.size(), 1);
    QCOMPARE(finds[0].toObject().value("port").toString(), sim.device());
    QCOMPARE(finds[0].toObject().value("com").toInt(), 4);
}

void TestCliScan::nothingFound_data()
{
    // The exit code tells two kinds of empty result apart: 3 when a port was scanned and no meter
    // found, 2 when no port given could be scanned. The row "missing and silent" shows that a
    // single port that opens is enough for 3.
    QTest::addColumn<QStringList>("simArguments"); // empty: only a missing port
    QTest::addColumn<bool>("withMissingPort");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("said");

    QTest::newRow("silent meter") << QStringList{"--silent"} << false << 3 << QStringList{"no meter found"};
    QTest::newRow("meter at another id") << QStringList{"--frozen", "--id", "9"} << false << 3
                                         << QStringList{"no meter found"};
    QTest::newRow("missing port only") << QStringList{} << true << 2 << QStringList{"no such device, skipped"};
    QTest::newRow("missing and silent") << QStringList{"--silent"} << true << 3
                                        << QStringList{"no such device, skipped", "no meter found"};
    // Bytes came, none an answer to the address asked.
    QTest::newRow("bad CRC only") << QStringList{"--frozen", "--corrupt-crc-every", "1"} << false << 3
                                  << QStringList{"no valid answer", "no meter found"};
}

void TestCliScan::nothingFound()
{
    QFETCH(QStringList, simArguments);
    QFETCH(bool, withMissingPort);
    QFETCH(int, exitCode);
    QFETCH(QStringList, said);

    SimProcess sim;
    QStringList ports;
    // The settings folder is new for each row, so nothing named "gone" exists in it. This port
    // goes first in the list, so the scan has to get past it to reach the simulator.
    if (withMissingPort)
        ports << QDir(config()).filePath("gone");
    if (!simArguments.isEmpty()) {
        QVERIFY(sim.start(simArguments));
        ports << sim.device();
    }
    // Exit code and messages must be the same in both formats. Only stdout differs: nothing at all
    // for the table, an array without elements for JSON.
    for (const QString& format : {QStringLiteral("table"), QStringLiteral("json")}) {
        const CliResult scan = runCli(config(), {"scan", "--ports", ports.join(u','), "--bauds", "9600", "--ids", "1-3", "--format", format});
        QVERIFY2(scan.finished && scan.exitCode == exitCode, qPrintable(scan.describe()));
        if (format == QLatin1String("table"))
            QVERIFY2(scan.out.isEmpty(), qPrintable(scan.describe()));
        else
            QCOMPARE(QJsonDocument::fromJson(scan.outBytes).array().size(), 0);
        for (const QString& part : said)
            QVERIFY2(scan.err.contains(part), qPrintable(part + "\n" + scan.describe()));
    }
}

void TestCliScan::badValues_data()
{
    // "said" must turn up in the message on stderr. It is the offending part alone where there is
    // one, such as "fast" out of "9600,fast", and the kind of value where the item is empty and
    // can't be quoted.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("said");
    // The four bad ID values: a range starting below 1, one running backwards, one ending too high
    // and one that is no number.
    QTest::newRow("--ids 0-5") << QStringList{"--ids", "0-5"} << "0-5";
    QTest::newRow("--ids 9-3") << QStringList{"--ids", "9-3"} << "9-3";
    QTest::newRow("--ids 1-248") << QStringList{"--ids", "1-248"} << "1-248";
    QTest::newRow("--ids x") << QStringList{"--ids", "x"} << "x";
    QTest::newRow("--bauds 9600,fast") << QStringList{"--bauds", "9600,fast"} << "fast";
    QTest::newRow("--bauds 0") << QStringList{"--bauds", "0"} << "0";
    QTest::newRow("--bauds empty") << QStringList{"--bauds", ""} << "baud";
    QTest::newRow("--ports with an empty item") << QStringList{"--ports", "COM1,,COM2"} << "port";
    QTest::newRow("--ports COM0") << QStringList{"--ports", "COM0"} << "COM0";
    QTest::newRow("--format xml") << QStringList{"--format", "xml"} << "xml";
    QTest::newRow("extra argument") << QStringList{"--ports", "1", "now"} << "now";
    QTest::newRow("unknown option") << QStringList{"--fast"} << "fast";
}

void TestCliScan::badValues()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, said);
    const CliResult scan = runCli(config(), QStringList{"scan"} + arguments);
    // Exit code 1 stands for a wrong command line, apart from the 2 and 3 of a scan that found
    // nothing. Rows without --ports would otherwise scan the default ports, so the refusal has to
    // come first.
    QVERIFY2(scan.finished && scan.exitCode == 1, qPrintable(scan.describe()));
    QVERIFY2(scan.out.isEmpty(), qPrintable(scan.describe()));
    QVERIFY2(scan.err.contains(said), qPrintable(scan.describe()));
}

void TestCliScan::progressOnlyOnATerminal()
{
    SimProcess sim;
    QVERIFY(sim.start({"--frozen", "--id", "3"}));
    const QStringList arguments{"scan", "--ports", sim.device(), "--bauds", "9600", "--ids", "1-3", "--format", "table"};

    const CliResult piped = runCli(config(), arguments);
    QVERIFY2(piped.finished && piped.exitCode == 0, qPrintable(piped.describe()));
    // A carriage return would be enough to spoil a log or a pipe, so it is looked for as well as
    // the text.
    QVERIFY2(!piped.err.contains(u'\r') && !piped.err.contains("Trying"), qPrintable(piped.err));

    // script(1) gives the program a terminal for stdout and stderr alike.
    const QString script = QStandardPaths::findExecutable("script");
    // Skips only the terminal half: the checks on piped output have already run by now.
    if (script.isEmpty())
        QSKIP("script (util-linux) is not installed");
    // script takes the command as one string for a shell, so each argument goes into single quotes
    // before they are joined with spaces. This holds as long as no argument contains a single
    // quote itself.
    QStringList quoted;
    for (const QString& argument : QStringList{QStringLiteral(METERHOST_CLI_PATH)} + arguments)
        quoted << u'\'' + argument + u'\'';
    QProcess terminal;
    // runCli isn't used for this run, so the environment that leads the program to this case's
    // settings folder has to be set by hand.
    terminal.setProcessEnvironment(cliEnvironment(config()));
    // -e passes on the exit code of the command, which makes the check for 0 below one of the scan
    // and not of script. -q keeps script's own start and end messages out of the output, and the
    // recording goes to /dev/null.
    terminal.start(script, {"-qec", quoted.join(u' '), "/dev/null"});
    QVERIFY(terminal.waitForFinished(60000));
    QCOMPARE(terminal.exitCode(), 0);
    // Holds all that reached the terminal, results and progress mixed. The count "(0/3)" looked
    // for next comes from one port, one rate and three IDs, with none of them done yet.
    const QString screen = QString::fromUtf8(terminal.readAllStandardOutput());
    // One line, replaced in place: carriage return and erase to the end of the line.
    QVERIFY2(screen.contains("Trying " + sim.device() + ", 9600 baud, device ID 1 (0/3)"), qPrintable(screen));
    QVERIFY2(screen.contains("\r\x1b[K"), qPrintable(screen));
    // The find comes on a line of its own, the progress line taken away before it.
    QVERIFY2(screen.contains(QRegularExpression("\r\x1b\\[K" + QRegularExpression::escape(sim.device()) + "  9600 +3 +meter")),
             qPrintable(screen));
}

void TestCliScan::portsListsTheMappedNumbers()
{
    SimProcess sim;
    QVERIFY(sim.start({"--frozen"}));
    const QString gone = QDir(config()).filePath("unplugged");
    // COM5 and COM7 lead to the same device with COM6 between them, so the numbers must be
    // gathered by device, not just from neighbouring lines.
    mapPorts({"COM5=" + sim.device(), "COM6=" + gone, "COM7=" + sim.device()});

    const CliResult json = runCli(config(), {"ports", "--format", "json"});
    QVERIFY2(json.finished && json.exitCode == 0, qPrintable(json.describe()));
    const QJsonArray ports = QJsonDocument::fromJson(json.outBytes).array();
    QJsonObject simEntry;
    QJsonObject goneEntry;
    // The list can also hold real ports of the machine, so the two entries are picked out by
    // device path, not by position. Each entry, the missing port's included, must have a device
    // and a stable path.
    for (const QJsonValue& value : ports) {
        const QJsonObject port = value.toObject();
        QVERIFY2(!port.value("device").toString().isEmpty(), qPrintable(json.out));
        QVERIFY2(!port.value("stablePath").toString().isEmpty(), qPrintable(json.out));
        if (port.value("device").toString() == sim.device())
            simEntry = port;
        if (port.value("device").toString() == gone)
            goneEntry = port;
    }
    // An object left empty means that no entry had that device path.
    QVERIFY2(!simEntry.isEmpty() && !goneEntry.isEmpty(), qPrintable(json.out));
    // Both numbers that lead to the terminal, on its one line.
    QCOMPARE(simEntry.value("com").toArray(), (QJsonArray{5, 7}));
    // A mapped pseudo-terminal counts as present here, as its path exists, although a scan without
    // --ports reaches it only by its COM number.
    QCOMPARE(simEntry.value("present").toBool(), true);
    QCOMPARE(goneEntry.value("com").toArray(), QJsonArray{6});
    QCOMPARE(goneEntry.value("present").toBool(), false);

    const CliResult table = runCli(config(), {"ports", "--format", "table"});
    QVERIFY2(table.finished && table.exitCode == 0, qPrintable(table.describe()));
    const QStringList lines = table.out.split(u'\n', Qt::SkipEmptyParts);
    // One line per JSON entry and no heading. The two runs list the ports separately, so this
    // expects the machine's ports to stay the same between them.
    QCOMPARE(lines.size(), ports.size());
    // contains() on a string list compares whole lines, so the spacing and the order of the COM
    // numbers are checked too, and a present port must carry no remark.
    QVERIFY2(lines.contains(sim.device() + "  ← COM5,COM7"), qPrintable(table.out));
    QVERIFY2(lines.contains(gone + "  not present  ← COM6"), qPrintable(table.out));
}

// Runs without a GUI application, so no display is needed. The moc file is included below because
// the Q_OBJECT class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestCliScan)
#include "tst_cliscan.moc"
