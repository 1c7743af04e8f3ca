// meterhost-cli with several device IDs on one line: read's JSON array, table
// and CSV, log's device column, against meter-sim --id and against pymodbus
// serving several slave contexts on one pseudo-terminal.
#include "cliprocess.h"
#include "pymodbusline.h"
#include "simprocess.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QTest>
#include <QThread>

namespace {

// One meter of the array as a line of text, to compare rows at once:
// "1 12.48 V 1.5 A" or "7 no answer" or "1 refused 2".
QString summary(const QJsonObject& meter)
{
    // An absent key reads as 0 or an empty text instead of failing, so an incomplete meter object
    // shows up as a differing row in the caller's comparison.
    const QString device = QString::number(meter.value("device").toInt());
    if (meter.contains("fault")) {
        QString text = device + ' ' + meter.value("fault").toString();
        // Of the faults expected below, only a refusal carries an exception code; "no answer" and
        // "invalid reply" end after their text.
        if (meter.contains("exception"))
            text += ' ' + QString::number(meter.value("exception").toInt());
        return text;
    }
    const QJsonObject numbers = meter.value("numbers").toObject();
    const QJsonObject volts = numbers.value("voltage").toObject();
    const QJsonObject amps = numbers.value("current").toObject();
    // arg() with a double writes at most six significant digits and drops trailing zeros: 13.0
    // becomes "13" and 1.500 becomes "1.5". How many decimals are printed is therefore checked by
    // the CSV and table tests, not here.
    return QStringLiteral("%1 %2 %3 %4 %5")
        .arg(device)
        .arg(volts.value("value").toDouble())
        .arg(volts.value("unit").toString())
        .arg(amps.value("value").toDouble())
        .arg(amps.value("unit").toString());
}

} // namespace

class TestCliSeveral : public QObject {
    Q_OBJECT
private slots:
    // If this fails, Qt Test skips the remaining tests, so no run starts without a configuration
    // directory.
    void initTestCase() { QVERIFY(config_.isValid()); }
    void readJsonArray_data();
    void readJsonArray();
    void readCsvHasTheDeviceColumn();
    void readTableUnderEachDevice();
    void onlyReadLogAndMonitorTakeSeveral();
    void logWritesEveryMeterWithItsDevice_data();
    void logWritesEveryMeterWithItsDevice();
    void pymodbusMetersOnOneLine();

private:
    // Shared by all runs of the suite and deleted with the test object.
    QTemporaryDir config_;
};

void TestCliSeveral::readJsonArray_data()
{
    QTest::addColumn<QStringList>("sim");
    QTest::addColumn<QString>("ids");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("meters");

    // The values meter-sim --help gives: the k-th meter k x 0.5 V higher and
    // k x 0.25 A more, odd ones with 1 voltage decimal and 2 current ones.
    QTest::newRow("all answer") << QStringList{"--id", "1,2"} << "1,2" << 0
                                << QStringList{"1 12.48 V 1.5 A", "2 13 V 1.75 A"};
    // k counts from 0 by place in --id, not by the ID: 5 is k = 0, and 7 is k = 2 with 12.48 + 1.0
    // V and 1.5 + 0.5 A. Device 6 is k = 1, so its 12.98 V is rounded to one decimal, 13.0.
    QTest::newRow("a range") << QStringList{"--id", "5-7"} << "5-7" << 0
                             << QStringList{"5 12.48 V 1.5 A", "6 13 V 1.75 A", "7 13.48 V 2 A"};
    QTest::newRow("one silent") << QStringList{"--id", "1,2,7", "--for", "7", "--silent"} << "1,2,7" << 3
                                << QStringList{"1 12.48 V 1.5 A", "2 13 V 1.75 A", "7 no answer"};
    // A refusal exits with 4 where silence exits with 3, and the meter after the refusing one is
    // still read.
    QTest::newRow("one refusing") << QStringList{"--id", "1,2", "--for", "1", "--exception", "2"} << "1,2" << 4
                                  << QStringList{"1 refused 2", "2 13 V 1.75 A"};
    // Entries follow the order typed in --id: 9 comes first although it is absent and has the
    // higher number.
    QTest::newRow("one not on the line") << QStringList{"--id", "1"} << "9,1" << 3
                                         << QStringList{"9 no answer", "1 12.48 V 1.5 A"};
    // A period of 1 spoils each reply of device 2. The exit code is the same as for silence, so
    // only the fault text tells the two apart.
    QTest::newRow("one with bad CRCs") << QStringList{"--id", "1,2", "--for", "2", "--corrupt-crc-every", "1"} << "1,2"
                                       << 3 << QStringList{"1 12.48 V 1.5 A", "2 invalid reply"};
}

void TestCliSeveral::readJsonArray()
{
    QFETCH(QStringList, sim);
    QFETCH(QString, ids);
    QFETCH(int, exitCode);
    QFETCH(QStringList, meters);
    SimProcess meter;
    QVERIFY(meter.start(QStringList{"--frozen"} + sim));
    // The IDs go through as one argument, just as typed, so the program itself has to take the
    // list or the range apart.
    const CliResult read = runCli(config_.path(), {"read", "--port", meter.device(), "--id", ids, "--timeout", "300",
                                                   "--format", "json"});
    QVERIFY2(read.finished && read.exitCode == exitCode, qPrintable(read.describe()));
    QJsonParseError error{};
    // fromJson() reports an error for anything after the closing bracket, so a stray message on
    // stdout fails here too.
    const QJsonDocument document = QJsonDocument::fromJson(read.outBytes, &error);
    QVERIFY2(error.error == QJsonParseError::NoError && document.isArray(), qPrintable(read.describe()));
    QStringList got;
    for (const QJsonValue& one : document.array())
        got << summary(one.toObject());
    // Comparing the whole list checks the number of meters, their order and their values at once.
    QCOMPARE(got, meters);
    for (const QJsonValue& one : document.array()) {
        const QJsonObject object = one.toObject();
        if (object.contains("fault")) {
            QVERIFY(!object.value("message").toString().isEmpty());
            // Said on stderr too, naming the meter.
            QVERIFY2(read.err.contains(QStringLiteral("Device %1").arg(object.value("device").toInt())),
                     qPrintable(read.describe()));
        } else {
            QCOMPARE(object.value("registers").toArray().size(), 42);
            // Register 0 holds the meter's own address, so a reply filed under the wrong device is
            // caught here.
            QCOMPARE(object.value("registers").toArray()[0].toObject().value("raw").toInt(),
                     object.value("device").toInt());
        }
    }
}

void TestCliSeveral::readCsvHasTheDeviceColumn()
{
    SimProcess meter;
    // The silent meter is the middle one, so its missing row must neither leave a gap nor shift
    // the row of device 7.
    QVERIFY(meter.start({"--frozen", "--id", "1,2,7", "--for", "2", "--silent"}));
    const CliResult read = runCli(config_.path(), {"read", "--port", meter.device(), "--id", "1,2,7", "--timeout",
                                                   "300", "--format", "csv"});
    QVERIFY2(read.finished && read.exitCode == 3, qPrintable(read.describe()));
    const QList<QByteArray> lines = read.outBytes.split('\n');
    // The header and a line for each meter that answered, each ended by CR LF.
    QCOMPARE(lines.size(), 4);
    QVERIFY(lines[0].startsWith("time,elapsed_s,device,r00 raw,r01 raw,r02 raw,r03 voltage (V),"));
    QVERIFY(lines[3].isEmpty());
    // Splitting at LF leaves the CR on each line; chopped(1) removes it so that it does not stick
    // to the last field.
    const QList<QByteArray> first = lines[1].chopped(1).split(',');
    const QList<QByteArray> third = lines[2].chopped(1).split(',');
    // 45 fields are time, elapsed_s and device, then the 42 registers. Register n is thus field 3
    // + n: r03, the voltage, is field 6.
    QCOMPARE(first.size(), 45);
    QCOMPARE(third.size(), 45);
    // device, r00, r02, r03, r04
    QCOMPARE((QList<QByteArray>{first[2], first[3], first[5], first[6], first[7]}),
             (QList<QByteArray>{"1", "1", "515", "12.48", "1.500"}));
    // Device 7 is the third meter, k = 2: 12.48 + 2 x 0.5 = 13.48 V and 1.5 + 2 x 0.25 = 2 A. Its
    // register 2 is 515, or 0x0203, which means two voltage decimals and three for the current,
    // hence "2.000".
    QCOMPARE((QList<QByteArray>{third[2], third[3], third[5], third[6], third[7]}),
             (QList<QByteArray>{"7", "7", "515", "13.48", "2.000"}));
}

void TestCliSeveral::readTableUnderEachDevice()
{
    SimProcess meter;
    QVERIFY(meter.start({"--frozen", "--id", "1,2"}));
    const CliResult read = runCli(config_.path(), {"read", "--port", meter.device(), "--id", "1,2", "--format", "table"});
    QVERIFY2(read.finished && read.exitCode == 0, qPrintable(read.describe()));
    // A blank line separates the devices. Trimming first keeps the line end after the last table
    // out of the line count below.
    const QStringList blocks = read.out.trimmed().split(QStringLiteral("\n\n"));
    QCOMPARE(blocks.size(), 2);
    for (int i = 0; i < 2; ++i) {
        const QStringList lines = blocks[i].split(u'\n');
        // The "Device" title and one line for each of the 42 registers. The title shifts the rows
        // by one, so register 3 is lines[4].
        QCOMPARE(lines.size(), 43);
        QCOMPARE(lines[0], QStringLiteral("Device %1").arg(i + 1));
        QVERIFY2(lines[4].startsWith(QStringLiteral("0x0003  ")), qPrintable(lines[4]));
    }
    QVERIFY2(blocks[0].split(u'\n')[4].contains("12.48V"), qPrintable(blocks[0]));
    QVERIFY2(blocks[1].split(u'\n')[4].contains("13.0V"), qPrintable(blocks[1]));
}

void TestCliSeveral::onlyReadLogAndMonitorTakeSeveral()
{
    SimProcess meter;
    QVERIFY(meter.start({"--frozen", "--id", "1,2"}));
    // write takes a single device: a list is refused with exit code 1, the one for wrong
    // arguments.
    const CliResult write = runCli(config_.path(), {"write", "--port", meter.device(), "--id", "1,2", "12", "1400"});
    QVERIFY2(write.finished && write.exitCode == 1, qPrintable(write.describe()));
    // One ID out of range refuses the whole list. The empty stdout shows that device 1, valid by
    // itself, was not reported either.
    const CliResult bad = runCli(config_.path(), {"read", "--port", meter.device(), "--id", "1,0"});
    QVERIFY2(bad.finished && bad.exitCode == 1 && bad.out.isEmpty(), qPrintable(bad.describe()));
}

void TestCliSeveral::logWritesEveryMeterWithItsDevice_data()
{
    QTest::addColumn<QString>("ids");
    QTest::addColumn<QString>("header"); // how the header begins
    QTest::addColumn<int>("fields");
    // The field count also selects the checks in the test: 45 has the device column, while 44 is
    // the layout without it that a single ID keeps.
    QTest::newRow("three meters") << "1,2,9" << "time,elapsed_s,device,r00 raw," << 45;
    QTest::newRow("one meter keeps the header") << "2" << "time,elapsed_s,r00 raw," << 44;
}

void TestCliSeveral::logWritesEveryMeterWithItsDevice()
{
    QFETCH(QString, ids);
    QFETCH(QString, header);
    QFETCH(int, fields);
    // 9 is silent: the others go on being read, every round.
    SimProcess meter;
    QVERIFY(meter.start({"--frozen", "--id", "1,2,9", "--for", "9", "--silent"}));
    // A silent meter does not change the exit code of log, whereas read would end with 3. The run
    // ends by itself after the 3 s of --duration.
    const CliResult log = runCli(config_.path(), {"log", "--port", meter.device(), "--id", ids, "--period", "0",
                                                  "--timeout", "200", "--duration", "3", "--output", "-"});
    QVERIFY2(log.finished && log.exitCode == 0, qPrintable(log.describe()));
    QList<QByteArray> lines = log.outBytes.split('\n');
    QVERIFY(lines.size() > 10);
    QVERIFY2(lines[0].startsWith(header.toUtf8()), lines[0].constData());
    // The piece after the final LF must be empty, which shows that the last row was not cut short.
    // It has to go before the loop, where it would fail the field count.
    QVERIFY(lines.takeLast().isEmpty());
    QMap<QByteArray, int> perDevice;
    for (int i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> f = lines[i].chopped(1).split(',');
        QCOMPARE(int(f.size()), fields);
        if (fields == 45) {
            // The device column and register 0 agree.
            QCOMPARE(f[2], f[3]);
            ++perDevice[f[2]];
        }
    }
    if (fields == 45) {
        // QMap keeps its keys sorted, so the order is fixed whichever meter was logged first.
        // Device 9 must not appear, since no row is written for a meter that did not answer.
        QCOMPARE(perDevice.keys(), (QList<QByteArray>{"1", "2"}));
        // Asked in turn: never more than a round apart.
        QVERIFY(qAbs(perDevice["1"] - perDevice["2"]) <= 1);
        // Three misses of 200 ms cost the first 0.6 s; later 9 is asked only every 10 s.
        QVERIFY2(perDevice["1"] > 20, qPrintable(QString::number(perDevice["1"])));
    }
}

void TestCliSeveral::pymodbusMetersOnOneLine()
{
    // Two meters with a different register 2: 0x0203 (voltage 2 decimals,
    // current 3) and 0x0112 (voltage 1 decimal, current negative with 2).
    const auto values = [](int id, int reg2, int salt) {
        QStringList v;
        // Registers 0, 2, 3 and 4 get set values; the others follow from r and the salt, so they
        // differ between the two meters. Register 5 is 5 x 977 + 11 = 4896 with salt 11 and 4914
        // with salt 29.
        for (int r = 0; r < 42; ++r)
            v << QString::number(r == 0 ? id : r == 2 ? reg2 : r == 3 ? 1248 : r == 4 ? 1500 : (r * 977 + salt) % 65536);
        // Gives the script one argument for each meter, such as "3=3,988,515,1248,1500,4896,...".
        return QStringLiteral("%1=%2").arg(id).arg(v.join(u','));
    };
    PymodbusLine line;
    // start() returns the reason it failed; an empty text means the line is up.
    const QString failed = line.start(QStringLiteral(METERHOST_CLI_TEST_DIR "/pymodbus_meters.py"),
                                      {values(3, 0x0203, 11), values(17, 0x0112, 29)});
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
    const QString hostSide = line.hostSide();

    // Nobody serves 200. It stands between the two real meters, so its timeout must not spoil the
    // reading of 17 that follows.
    const CliResult read = runCli(config_.path(), {"read", "--port", hostSide, "--id", "3,200,17", "--timeout", "300",
                                                   "--format", "json"});
    QVERIFY2(read.finished && read.exitCode == 3, qPrintable(read.describe()));
    // Output that is not JSON gives an empty array, which fails the comparison below before
    // array[i] is used.
    const QJsonArray array = QJsonDocument::fromJson(read.outBytes).array();
    QStringList got;
    for (const QJsonValue& one : array)
        got << summary(one.toObject());
    // Both meters hold the same 1248 and 1500; register 2 alone makes them 12.48 V and 1.5 A on
    // one, 124.8 V and -15 A on the other.
    QCOMPARE(got, (QStringList{"3 12.48 V 1.5 A", "200 no answer", "17 124.8 V -15 A"}));
    // Entry 1 is the unanswered 200, which is left out of the register check.
    for (const int i : {0, 2}) {
        const QJsonArray registers = array[i].toObject().value("registers").toArray();
        const int salt = i == 0 ? 11 : 29;
        for (int r = 5; r < 42; ++r)
            QCOMPARE(registers[r].toObject().value("raw").toInt(), (r * 977 + salt) % 65536);
    }
}

// Runs on QCoreApplication, so the suite needs no display.
QTEST_GUILESS_MAIN(TestCliSeveral)
#include "tst_cliseveral.moc"
