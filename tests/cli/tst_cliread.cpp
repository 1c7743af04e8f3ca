// meterhost-cli read against meter-sim --frozen (whose start values its --help
// lists) and against a meter made of pymodbus alone: the table and the JSON as
// the register map renders them, the CSV as the window's log writes the same
// frame, and the exit code of each failure.
#include "cliprocess.h"
#include "pymodbusline.h"
#include "simprocess.h"

#include "link/linetime.h"
#include "record/measurementlog.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>
#include <QThread>

#include <csignal>

namespace {

// meter-sim's start values (meter-sim --help), register 0 being its --id.
const int StartValues[42] = {1,    0,     515, 1248, 1500, 253, 187, 950,  123,   1000, 144,   9500, 1460, 1050,
                             5000, 0,     600, 0,    0,    0,   10,  125,  50,    10240, 1000, 100,  0,    2,
                             0,    1,     0,   0,    0,    32768, 3, 49320, 356, 502,  5385,  7171, 1234, 0};

// The reply to a read of those values from address 1, written out by hand
// (the CRC computed with pymodbus's computeCRC).
const char* const FrozenReply =
    "01035400010000020304E005DC00FD00BB03B6007B03E80090251C05B4041A13880000025800000000"
    "0000000A007D0032280003E80064000000020000000100000000000080000003C0A8016401F615091C"
    "0304D200008259";

// The 42 number fields of the log's line for those values, by the log's rules:
// registers 3 to 17, 22, 24 to 26 and 34 as the table shows them without unit
// or leading zeros (register 2 = 0x0203: voltage 2 decimals, current 3; the
// map's decimals for the others; register 25's raw 100 is -1.00), every other
// register its raw value.
const QStringList FrozenNumbers = QStringLiteral(
    "1,0,515,12.48,1.500,25.3,18.7,95.0,123,100.0,14.4,95.00,14.60,10.50,50.00,0.00,60.0,0.0,0,0,10,125,0.50,"
    "10240,100.0,-1.00,0.00,2,0,1,0,0,0,32768,3,49320,356,502,5385,7171,1234,0")
                                      .split(u',');

// Asks for exactly three digits of milliseconds and for a zone, either Z or an offset such as
// +02:00; a local time without a zone does not match. The JSON time and the first CSV field are
// both held to it.
const QRegularExpression IsoTime(QStringLiteral(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}(Z|[+-]\d\d:\d\d)$)"));

} // namespace

// Runs the CLI as a child process against meters started inside the tests. config_ is the settings
// folder the tests share, and no test writes a settings file into it; speaksTheLanguageAsked,
// which needs a language setting, makes a folder of its own so that the setting cannot reach the
// others. tableText_ is filled once by initTestCase and only read after that.
class TestCliRead : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void tableRendersTheRegisterMap_data();
    void tableRendersTheRegisterMap();
    void jsonHoldsEveryRegister();
    void csvIsTheLogsHeaderAndLine();
    void exitCodes_data();
    void exitCodes();
    void helpListsTheExitCodes_data();
    void helpListsTheExitCodes();
    void noQtGuiAndNoDisplay();
    void pymodbusMetersValues();
    void speaksTheLanguageAsked_data();
    void speaksTheLanguageAsked();

private:
    QString config() const { return config_.path(); }
    bool startFrozen(SimProcess& sim, const QStringList& more = {});

    QTemporaryDir config_;
    QString tableText_;
};

// The caller owns sim and has to keep it alive while a CLI run uses its device. The extra
// arguments follow --frozen, so {"--silent"} starts the meter with both options.
bool TestCliRead::startFrozen(SimProcess& sim, const QStringList& more)
{
    return sim.start(QStringList{QStringLiteral("--frozen")} + more);
}

// Qt Test calls this once before the test functions and skips them when it fails. One table is
// enough for the thirteen rows of tableRendersTheRegisterMap, as the meter's values stand still;
// the text outlives the simulator, which ends with this function.
void TestCliRead::initTestCase()
{
    QVERIFY(config_.isValid());
    SimProcess sim;
    QVERIFY(startFrozen(sim));
    const CliResult read = runCli(config(), {"read", "--port", sim.device(), "--format", "table"});
    QVERIFY2(read.finished && read.exitCode == 0, qPrintable(read.describe()));
    tableText_ = read.out;
}

void TestCliRead::tableRendersTheRegisterMap_data()
{
    QTest::addColumn<int>("reg");
    QTest::addColumn<QString>("raw");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("hex");
    // What each register's map entry makes of its start value.
    QTest::newRow("r00 address") << 0 << "00001" << "00001" << "0x00 0x01";
    QTest::newRow("r03 voltage, 2 decimals from r02") << 3 << "01248" << "12.48V" << "0x04 0xE0";
    QTest::newRow("r04 current, 3 decimals from r02") << 4 << "01500" << "1.500A" << "0x05 0xDC";
    // 253 with one decimal is 25.3, and the plus sign is part of the expected text because this
    // register is shown as a signed value.
    QTest::newRow("r05 temperature, signed") << 5 << "00253" << "+25.3℃" << "0x00 0xFD";
    QTest::newRow("r06 power") << 6 << "00187" << "18.7W" << "0x00 0xBB";
    QTest::newRow("r08 energy, whole Wh") << 8 << "00123" << "00123Wh" << "0x00 0x7B";
    QTest::newRow("r11 percent") << 11 << "09500" << "95.00%" << "0x25 0x1C";
    QTest::newRow("r20 minutes and seconds") << 20 << "00010" << "0分10秒" << "0x00 0x0A";
    // The raw value is in seconds: 125 = 2 * 60 + 5. The units in this column are Chinese even
    // though the remark beside them is in English, so the language of the run does not change
    // them.
    QTest::newRow("r21 minutes and seconds") << 21 << "00125" << "2分5秒" << "0x00 0x7D";
    QTest::newRow("r24 shunt") << 24 << "01000" << "75mV100.0A" << "0x03 0xE8";
    QTest::newRow("r25 zero cut, 100 is -1.00") << 25 << "00100" << "-1.00A" << "0x00 0x64";
    // 32768 is 0x8000, the first value with the top bit set. Shown as a signed number it would
    // become -32768.
    QTest::newRow("r33 calibration, no unit") << 33 << "32768" << "32768" << "0x80 0x00";
    QTest::newRow("r34 cycles") << 34 << "00003" << "00003次" << "0x00 0x03";
}

// Finds a register's line by its position, so the table has to list the registers in address order
// with no heading above them. The count of 42 is checked first, which also keeps lines[reg] within
// the list.
void TestCliRead::tableRendersTheRegisterMap()
{
    QFETCH(int, reg);
    QFETCH(QString, raw);
    QFETCH(QString, text);
    QFETCH(QString, hex);
    const QStringList lines = tableText_.split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 42);
    // Columns are set apart by two blanks or more; none of them holds two.
    const QStringList columns = lines[reg].split(QRegularExpression(QStringLiteral(" {2,}")));
    QVERIFY2(columns.size() == 5, qPrintable(lines[reg]));
    // Four hex digits in capitals: register 11 gives 000B and register 33 gives 0021. The 0x is
    // put in front after toUpper() so that its x stays small.
    const QString address = QStringLiteral("%1").arg(reg, 4, 16, QLatin1Char('0')).toUpper();
    QCOMPARE(columns[0], "0x" + address);
    QCOMPARE(columns[1], raw);
    QCOMPARE(columns[2], text);
    QCOMPARE(columns[3], hex);
    // The remark in English, with its address.
    QVERIFY2(columns[4].startsWith("Address:" + address + "H"), qPrintable(columns[4]));
}

// Checks the JSON in three steps: the device and a time that falls within the run, then address,
// raw value and remark for all 42 registers, then the scaled fields for a chosen few.
void TestCliRead::jsonHoldsEveryRegister()
{
    SimProcess sim;
    QVERIFY(startFrozen(sim));
    // A second of slack is left on both sides of the run, so that rounding of the reported time
    // does not fail the comparison.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    const CliResult read = runCli(config(), {"read", "--port", sim.device(), "--format", "json"});
    QVERIFY2(read.finished && read.exitCode == 0, qPrintable(read.describe()));
    QJsonParseError error{};
    const QJsonObject object = QJsonDocument::fromJson(read.outBytes, &error).object();
    // A document that fails to parse gives an empty object, so the error is checked before any
    // value is taken from it; otherwise a syntax error would show up as a wrong device number.
    QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString()));
    QCOMPARE(object.value("device").toInt(), 1);
    const QDateTime time = QDateTime::fromString(object.value("time").toString(), Qt::ISODateWithMs);
    QVERIFY2(IsoTime.match(object.value("time").toString()).hasMatch(), qPrintable(object.value("time").toString()));
    QVERIFY(time >= before && time <= QDateTime::currentDateTime().addSecs(1));

    const QJsonArray registers = object.value("registers").toArray();
    QCOMPARE(registers.size(), 42);
    for (int r = 0; r < 42; ++r) {
        const QJsonObject one = registers[r].toObject();
        QCOMPARE(one.value("address").toInt(), r);
        QCOMPARE(one.value("raw").toInt(), StartValues[r]);
        QVERIFY2(one.value("remark").toString().startsWith("Address:"), qPrintable(one.value("remark").toString()));
    }
    // Scaled registers carry the log's number and unit; the others none.
    const auto expectScaled = [&](int r, double value, const char* unit, const char* text) {
        const QJsonObject one = registers[r].toObject();
        // QCOMPARE allows a small relative difference between doubles, so 12.48 need not come back
        // with exactly the same bits.
        QCOMPARE(one.value("value").toDouble(), value);
        QCOMPARE(one.value("unit").toString(), QString::fromUtf8(unit));
        QCOMPARE(one.value("text").toString(), QString::fromUtf8(text));
    };
    expectScaled(3, 12.48, "V", "12.48V");
    expectScaled(4, 1.5, "A", "1.500A");
    // The unit is the degree sign followed by C, two characters, while the text holds the single
    // character ℃. The two strings are meant to differ.
    expectScaled(5, 25.3, "°C", "+25.3℃");
    expectScaled(25, -1.0, "A", "-1.00A");
    // Here too unit and text differ: the unit field says count, while the text keeps leading zeros
    // and the Chinese counter.
    expectScaled(34, 3, "count", "00003次");
    // These registers must have no value key at all, not a zero or a null. Register 20 is among
    // them although its text is formatted as minutes and seconds.
    for (int r : {0, 2, 20, 27, 33, 38})
        QVERIFY2(!registers[r].toObject().contains("value"), qPrintable(QString::number(r)));
    // The numbers object offers the same reading under a name, so a program can ask for voltage
    // without knowing that it is register 3.
    const QJsonObject voltage = object.value("numbers").toObject().value("voltage").toObject();
    QCOMPARE(voltage.value("value").toDouble(), 12.48);
    QCOMPARE(voltage.value("unit").toString(), QStringLiteral("V"));
}

// Gets one CSV from the CLI and one from MeasurementLog, which is fed the same frame as
// FrozenReply, and compares the two. The times of the two runs cannot agree, so these are checked
// by pattern and then taken out of the comparison.
void TestCliRead::csvIsTheLogsHeaderAndLine()
{
    SimProcess sim;
    QVERIFY(startFrozen(sim));
    const CliResult read = runCli(config(), {"read", "--port", sim.device(), "--format", "csv"});
    QVERIFY2(read.finished && read.exitCode == 0, qPrintable(read.describe()));

    // The window's log of the same frame.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    MeasurementLog log;
    QVERIFY2(log.start(folder.path()), qPrintable(log.failure()));
    // writeTable() is given the whole reply, with meter address and CRC. The line has to be on
    // disk before the file is read back, hence the wait and the stop() ahead of opening it.
    log.writeTable(QByteArray::fromHex(FrozenReply), lineTimeNowUs());
    QVERIFY(log.waitUntilWritten());
    const QString path = log.filePath();
    log.stop();
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray logged = file.readAll();

    // Splitting at the line feed leaves the CR on each piece and an empty third piece after the
    // last line. A missing final line feed or an extra line would change the count of 3.
    const QList<QByteArray> cliLines = read.outBytes.split('\n');
    const QList<QByteArray> logLines = logged.split('\n');
    // Two lines, each ended by CR LF, and nothing after.
    QCOMPARE(cliLines.size(), 3);
    QCOMPARE(logLines.size(), 3);
    QVERIFY(cliLines[2].isEmpty() && logLines[2].isEmpty());
    // The header is compared as bytes, so a different line ending or a byte order mark on just one
    // side fails here as well.
    QCOMPARE(cliLines[0], logLines[0]);
    QVERIFY(cliLines[1].endsWith('\r'));

    const QStringList cliFields = QString::fromUtf8(cliLines[1].chopped(1)).split(u',');
    const QStringList logFields = QString::fromUtf8(logLines[1].chopped(1)).split(u',');
    // Two time fields and 42 registers make 44.
    QCOMPARE(cliFields.size(), 44);
    QVERIFY2(IsoTime.match(cliFields[0]).hasMatch(), qPrintable(cliFields[0]));
    QVERIFY2(QRegularExpression(QStringLiteral(R"(^\d+\.\d{3}$)")).match(cliFields[1]).hasMatch(), qPrintable(cliFields[1]));
    // Byte for byte the log's line once its two time fields are the CLI's.
    QStringList logWithCliTimes = logFields;
    logWithCliTimes[0] = cliFields[0];
    logWithCliTimes[1] = cliFields[1];
    QCOMPARE(cliLines[1], (logWithCliTimes.join(u',') + u'\r').toUtf8());
    // The comparison with the log would pass if both sides made the same mistake; the numbers
    // written out by hand catch that.
    QCOMPARE(cliFields.mid(2), FrozenNumbers);
}

// One row per way a read can end. The text in said is looked for without regard to case, and an
// empty one matches any output, so the rows that succeed check just the exit code.
void TestCliRead::exitCodes_data()
{
    QTest::addColumn<QStringList>("simArguments"); // empty: no meter at all
    QTest::addColumn<bool>("portHeld");            // another meterhost-cli holds the port
    QTest::addColumn<QStringList>("readArguments"); // after read --port DEVICE
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("said"); // on stderr

    QTest::newRow("no such port") << QStringList{} << false << QStringList{} << 2 << "no such device";
    // The meter is silent so that the first CLI's scan finds nothing and goes on holding the port
    // while the second tries to open it.
    QTest::newRow("busy port") << QStringList{"--silent"} << true << QStringList{} << 2 << "busy";
    QTest::newRow("silent meter") << QStringList{"--silent"} << false << QStringList{"--timeout", "300"} << 3
                                  << "No answer";
    // The meter is there but has another address, so a request for address 6 gets no reply. This
    // has to end like a silent meter, with exit code 3.
    QTest::newRow("meter at another id") << QStringList{"--id", "5"} << false
                                         << QStringList{"--id", "6", "--timeout", "300"} << 3 << "No answer";
    // A read is 101 ms on a 9600-baud line and is handed over whole: a shorter timeout still waits for it.
    QTest::newRow("9600 baud, --timeout 50") << QStringList{"--frozen", "--baud", "9600"} << false
                                             << QStringList{"--baud", "9600", "--timeout", "50", "--format", "json"} << 0
                                             << "";
    // The message gives the wait that was kept: 97 characters of 10 bits at 9600 baud (101.0 ms), twice the
    // 3.5 characters of silence (7.3 ms) and 10 ms of hand-over, rounded up.
    QTest::newRow("9600 baud, --timeout 50, silent meter") << QStringList{"--silent", "--baud", "9600"} << false
                                                           << QStringList{"--baud", "9600", "--timeout", "50"} << 3
                                                           << "No answer from the meter (119 ms)";
    // Every reply is damaged, so no retry can help. The exit code is the same as for silence, and
    // it is the message that tells the two apart.
    QTest::newRow("bad CRC only") << QStringList{"--corrupt-crc-every", "1"} << false << QStringList{} << 3 << "CRC";
    // An exception is a valid reply in which the meter refuses, hence 4 and not 3.
    QTest::newRow("exception 02") << QStringList{"--exception", "2"} << false << QStringList{} << 4
                                  << "exception code 02";
    // The usage errors run against a meter that would answer, so exit code 1 can come only from
    // the argument. 0 and 248 lie just outside the accepted range on either side.
    QTest::newRow("--id 0") << QStringList{"--frozen"} << false << QStringList{"--id", "0"} << 1 << "1 to 247";
    QTest::newRow("--id 248") << QStringList{"--frozen"} << false << QStringList{"--id", "248"} << 1 << "1 to 247";
    QTest::newRow("--baud x") << QStringList{"--frozen"} << false << QStringList{"--baud", "x"} << 1 << "baud";
    QTest::newRow("--timeout 0") << QStringList{"--frozen"} << false << QStringList{"--timeout", "0"} << 1 << "timeout";
    QTest::newRow("--format xml") << QStringList{"--frozen"} << false << QStringList{"--format", "xml"} << 1 << "xml";
    QTest::newRow("unknown option") << QStringList{"--frozen"} << false << QStringList{"--colour"} << 1 << "colour";
    QTest::newRow("good read") << QStringList{"--frozen"} << false << QStringList{"--format", "json"} << 0 << "";
}

// Starts the meter the row asks for, lets a second CLI hold the port if the row says so, and then
// runs the read. Whatever fails, stdout has to stay empty so that a script never takes part of an
// output for a reading.
void TestCliRead::exitCodes()
{
    QFETCH(QStringList, simArguments);
    QFETCH(bool, portHeld);
    QFETCH(QStringList, readArguments);
    QFETCH(int, exitCode);
    QFETCH(QString, said);

    SimProcess sim;
    // With no simulator arguments the device stays this path inside the settings folder, where
    // nothing exists.
    QString device = QDir(config()).filePath("no-such-tty");
    if (!simArguments.isEmpty()) {
        QVERIFY(sim.start(simArguments));
        device = sim.device();
    }
    QProcess holder;
    // A failing QVERIFY returns from the function at once, so the holder is stopped by a guard and
    // not by code at the end. The guard is declared after holder and therefore runs before the
    // QProcess is destroyed; when the holder has already ended it does nothing.
    const auto stopHolder = qScopeGuard([&] {
        if (holder.state() != QProcess::NotRunning) {
            ::kill(pid_t(holder.processId()), SIGTERM);
            // SIGTERM lets the scan close its port in order. If it has not ended after ten seconds
            // it is killed, and the second wait collects it.
            if (!holder.waitForFinished(10000))
                holder.kill();
            holder.waitForFinished();
        }
    });
    if (portHeld) {
        // A scan of a silent meter keeps its port open for minutes.
        startCli(holder, config(), {"scan", "--ports", device, "--bauds", "9600", "--ids", "1-247", "--slow", "--format", "json"});
        QVERIFY(holder.waitForStarted());
        // The process being started does not mean that its port is open, so it gets a second to
        // open it. The state is checked afterwards, as a scan that had ended early would leave the
        // port free and the row would test nothing.
        QThread::msleep(1000);
        QCOMPARE(holder.state(), QProcess::Running);
    }
    const CliResult read = runCli(config(), QStringList{"read", "--port", device} + readArguments);
    QVERIFY2(read.finished, qPrintable(read.describe()));
    QVERIFY2(read.exitCode == exitCode, qPrintable(read.describe()));
    QVERIFY2(read.err.contains(said, Qt::CaseInsensitive), qPrintable(read.describe()));
    if (exitCode != 0)
        QVERIFY2(read.out.isEmpty(), qPrintable(read.describe()));
    if (portHeld) {
        // The holder gets a clean stop: Ctrl-C or SIGTERM ends its scan, which says it found nothing.
        ::kill(pid_t(holder.processId()), SIGTERM);
        QVERIFY(holder.waitForFinished(10000));
        QCOMPARE(holder.exitStatus(), QProcess::NormalExit);
        // A scan without a find ends with 3, and its output is still a complete JSON array,
        // although an empty one.
        QCOMPARE(holder.exitCode(), 3);
        QCOMPARE(QString::fromUtf8(holder.readAllStandardOutput()).trimmed(), QStringLiteral("[\n]"));
    }
}

// The overview and the eight commands have to print the same list, so a new command belongs in
// this loop.
void TestCliRead::helpListsTheExitCodes_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("meterhost-cli --help") << QStringList{"--help"};
    for (const char* command : {"read", "log", "write", "scan", "ports", "backup", "restore", "monitor"})
        QTest::newRow(command) << QStringList{QString::fromLatin1(command), "--help"};
}

// Finds the heading and compares the eight lines from there on as one block, so that a missing,
// reordered or reworded code fails. What stands before or after the block is left open.
void TestCliRead::helpListsTheExitCodes()
{
    QFETCH(QStringList, arguments);
    const CliResult help = runCli(config(), arguments);
    QVERIFY2(help.finished && help.exitCode == 0, qPrintable(help.describe()));
    const QStringList expected{"Exit codes:",
                               "  0  success",
                               "  1  bad usage or a refused value",
                               "  2  the port cannot be opened (missing, busy or not allowed)",
                               "  3  no answer from the meter, or only invalid answers",
                               "  4  the meter refused (exception reply) or a value read back differed",
                               "  5  a file could not be read or written",
                               "  6  log --exit-on-alarm: an alarm was raised"};
    const QStringList lines = help.out.split(u'\n');
    const qsizetype at = lines.indexOf(expected.first());
    QVERIFY2(at >= 0, qPrintable(help.out));
    QCOMPARE(lines.mid(at, expected.size()), expected);
}

// Checks in two ways that the CLI runs on a machine without a desktop: by the libraries it is
// linked to, and by a read with the display variables taken away.
void TestCliRead::noQtGuiAndNoDisplay()
{
    QProcess ldd;
    ldd.start(QStringLiteral("ldd"), {QStringLiteral(METERHOST_CLI_PATH)});
    QVERIFY(ldd.waitForFinished(30000));
    QCOMPARE(ldd.exitCode(), 0);
    const QString libraries = QString::fromUtf8(ldd.readAllStandardOutput());
    // The two libraries that must be there show that ldd really listed a dynamically linked
    // program. Without them an empty list would pass the loop below.
    QVERIFY2(libraries.contains("libQt6Core.so"), qPrintable(libraries));
    QVERIFY2(libraries.contains("libQt6SerialPort.so"), qPrintable(libraries));
    // ldd also lists the libraries that other libraries pull in, so a GUI library that comes in
    // indirectly is found too. The names are matched as parts of the text, libxcb covering
    // libxcb-render as well.
    for (const char* forbidden : {"libQt6Gui", "libQt6Widgets", "libQt6Charts", "libQt6OpenGL", "libxcb", "libX11", "libGL"})
        QVERIFY2(!libraries.contains(QLatin1String(forbidden)), qPrintable(QString::fromLatin1(forbidden) + "\n" + libraries));

    // cliEnvironment() takes DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM away.
    const QProcessEnvironment env = cliEnvironment(config());
    QVERIFY(!env.contains("DISPLAY") && !env.contains("QT_QPA_PLATFORM") && !env.contains("WAYLAND_DISPLAY"));
    SimProcess sim;
    QVERIFY(startFrozen(sim));
    const CliResult read = runCli(config(), {"read", "--port", sim.device(), "--format", "json"});
    QVERIFY2(read.finished && read.exitCode == 0, qPrintable(read.describe()));
}

void TestCliRead::pymodbusMetersValues()
{
    // pymodbus's serial server on one end of a socat pair of pseudo-terminals, the CLI on the other.
    // Values that no rule of ours could make up: every register different,
    // beyond 32767 too, and an address other than 1.
    const int id = 17;
    QStringList arguments{QString::number(id)};
    std::vector<int> values;
    for (int r = 0; r < 42; ++r) {
        // Register 0 gets 211 + 32768 = 32979 and register 1 gets 1543 + 211 = 1754. The remainder
        // keeps the sum within 16 bits: register 24 comes to 37032 + 211 + 32768 = 70011 and is
        // sent as 4475.
        values.push_back((r * 1543 + 211 + (r % 3 == 0 ? 32768 : 0)) % 65536);
        arguments << QString::number(values.back());
    }
    PymodbusLine line;
    // The script gets the meter address first and then the 42 values in register order. start()
    // returns the reason for a failure, so an empty string means that the line is up; line has to
    // live until the read is done.
    const QString failed = line.start(QStringLiteral(METERHOST_CLI_TEST_DIR "/pymodbus_meter.py"), arguments);
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
    const QString hostSide = line.hostSide();

    const CliResult read = runCli(config(), {"read", "--port", hostSide, "--id", QString::number(id), "--format", "json"});
    QVERIFY2(read.finished && read.exitCode == 0, qPrintable(read.describe()));
    const QJsonObject object = QJsonDocument::fromJson(read.outBytes).object();
    QCOMPARE(object.value("device").toInt(), id);
    const QJsonArray registers = object.value("registers").toArray();
    QCOMPARE(registers.size(), 42);
    for (int r = 0; r < 42; ++r)
        QCOMPARE(registers[r].toObject().value("raw").toInt(), values[std::size_t(r)]);
}

// The two rows with a setting pair it with the opposite locale, so they show that the setting wins
// over LANG. The other two show that LANG decides when there is no setting.
void TestCliRead::speaksTheLanguageAsked_data()
{
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QString>("setting"); // the language key of the settings; empty: none
    QTest::addColumn<bool>("chinese");

    QTest::newRow("C locale") << "C.UTF-8" << "" << false;
    QTest::newRow("Chinese locale") << "zh_CN.UTF-8" << "" << true;
    QTest::newRow("C locale, setting zh") << "C.UTF-8" << "zh" << true;
    QTest::newRow("Chinese locale, setting en") << "zh_CN.UTF-8" << "en" << false;
}

void TestCliRead::speaksTheLanguageAsked()
{
    QFETCH(QString, lang);
    QFETCH(QString, setting);
    QFETCH(bool, chinese);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // The file closes at the end of this block, which puts its bytes on disk before the first run
    // reads them.
    if (!setting.isEmpty()) {
        QFile conf(folder.filePath("QRVL_PM4.conf"));
        QVERIFY(conf.open(QIODevice::WriteOnly));
        conf.write("[General]\nlanguage=" + setting.toLatin1() + "\n");
    }
    // Starts the CLI with LANG set on top of the usual test environment and returns stdout and
    // stderr as a pair. The result of the wait is not returned: a run that hangs shows as missing
    // text in the checks that follow.
    const auto run = [&](const QStringList& arguments) {
        QProcess process;
        QProcessEnvironment env = cliEnvironment(folder.path());
        env.insert(QStringLiteral("LANG"), lang);
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(METERHOST_CLI_PATH), arguments);
        process.waitForFinished(30000);
        return std::make_pair(QString::fromUtf8(process.readAllStandardOutput()),
                              QString::fromUtf8(process.readAllStandardError()));
    };

    // The overview's exit codes, a message on stderr and a remark in the table.
    const auto [help, helpErr] = run({"--help"});
    // The line breaks on both sides make sure that the words stand alone as the heading and are
    // not part of another sentence.
    QVERIFY2(help.contains(chinese ? "\n退出码：\n" : "\nExit codes:\n"), qPrintable(help));
    SimProcess sim;
    // A silent meter is the easiest way to get a translated message on stderr; the table needs a
    // second meter that does answer.
    QVERIFY(startFrozen(sim, {"--silent"}));
    const auto [silentOut, silentErr] = run({"read", "--port", sim.device(), "--timeout", "200"});
    QVERIFY2(silentErr.contains(chinese ? "仪表无应答（200 ms）" : "No answer from the meter (200 ms)"), qPrintable(silentErr));
    SimProcess frozen;
    QVERIFY(startFrozen(frozen));
    const auto [table, tableErr] = run({"read", "--port", frozen.device(), "--format", "table"});
    // The first line belongs to register 0, whose remark starts with the word for address in the
    // language of the run.
    const QString first = table.section(u'\n', 0, 0);
    QVERIFY2(first.contains(chinese ? "地址:0000H" : "Address:0000H"), qPrintable(table + tableErr));
}

QTEST_GUILESS_MAIN(TestCliRead)
#include "tst_cliread.moc"
