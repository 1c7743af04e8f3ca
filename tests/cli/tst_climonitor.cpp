// meterhost-cli monitor, the built binary against meter-sim: one line per
// frame on stdout, time, direction, device, bytes and meaning as the traffic monitor
// words them, requests and what came back in the order they were on the line.

#include "clilogrun.h"
#include "../peers/simprocess.h"

#include <QRegularExpression>
#include <QtTest>

#include <csignal>

namespace {

// Device 1, function 03, first register 0x0000, count 0x002A = 42, then the CRC with its low byte
// first, as Modbus RTU sends it.
const QByteArray ReadRequest = "01 03 00 00 00 2A C4 15";

// meter-sim's start values (its --help), register: raw value; the rest are 0.
Registers frozenValues()
{
    // The braces set every register to zero, so the table below needs only the others.
    Registers v{};
    const std::pair<int, std::uint16_t> start[] = {
        {0, 1}, {2, 515}, {3, 1248}, {4, 1500}, {5, 253}, {6, 187}, {7, 950}, {8, 123}, {9, 1000}, {10, 144},
        {11, 9500}, {12, 1460}, {13, 1050}, {14, 5000}, {16, 600}, {20, 10}, {21, 125}, {22, 50}, {23, 10240},
        {24, 1000}, {25, 100}, {27, 2}, {29, 1}, {33, 32768}, {34, 3}, {35, 49320}, {36, 356}, {37, 502},
        {38, 5385}, {39, 7171}, {40, 1234}};
    for (const auto& [r, value] : start)
        v[std::size_t(r)] = value;
    return v;
}

// "01 03 54 ..." in the monitor's hex: the header and the registers, big-endian.
QByteArray replyHexOf(const Registers& values)
{
    // 0x54 is 84, the two bytes of each of the 42 registers.
    QByteArray bytes("\x01\x03\x54", 3);
    for (const std::uint16_t v : values) {
        // High byte first: 1248 is 0x04E0 and becomes "04 E0" in the text.
        bytes.append(char(v >> 8));
        bytes.append(char(v & 0xff));
    }
    // Ends before the CRC, so the result is compared as the beginning of a reply and not as the
    // whole.
    return bytes.toHex(' ').toUpper();
}

// The five tab-separated columns of one output line, in their order. The hex stays a byte array
// because it is compared with byte literals.
struct Line {
    QString time;
    QString direction;
    QString device;
    QByteArray hex;
    QString meaning;
};

// A line without exactly five fields is put into wrong and the list comes back empty. An empty
// list alone may just mean no output, so callers check wrong first.
QList<Line> monitorLines(const QByteArray& out, QString& wrong)
{
    QList<Line> lines;
    for (const QByteArray& raw : out.split('\n')) {
        // The output ends with a line feed, so split yields an empty last piece that is no line.
        if (raw.isEmpty())
            continue;
        const QList<QByteArray> f = raw.split('\t');
        if (f.size() != 5) {
            wrong = QString::fromUtf8(raw);
            return {};
        }
        lines.append({QString::fromUtf8(f[0]), QString::fromUtf8(f[1]), QString::fromUtf8(f[2]), f[3], QString::fromUtf8(f[4])});
    }
    return lines;
}

} // namespace

class TestCliMonitor : public QObject {
    Q_OBJECT

private slots:
    void printsEveryFrame_data();
    void printsEveryFrame();
    void stopSignalEndsCleanly();
    void severalMetersEachLineItsDevice();
};

void TestCliMonitor::printsEveryFrame_data()
{
    QTest::addColumn<QStringList>("simOptions");
    QTest::addColumn<QString>("answerDirection");
    QTest::addColumn<QString>("answerMeaning"); // how each answer begins
    QTest::addColumn<QByteArray>("answerHex"); // how the bytes of each answer begin; "table" for the frozen table

    QTest::newRow("--frozen") << QStringList{QStringLiteral("--frozen")} << QStringLiteral("In")
                              << QStringLiteral("Read reply: device 1, 84 data bytes, CRC correct") << QByteArray("table");
    // A missing answer has a line of its own, with a dash for the direction. Its 300 ms are the
    // `--timeout` that the test passes, so the two must change together.
    QTest::newRow("--silent") << QStringList{QStringLiteral("--silent")} << QString::fromUtf8("\u2014")
                              << QStringLiteral("no answer within 300 ms") << QByteArray();
    QTest::newRow("--frozen --corrupt-crc-every 1")
        << QStringList{QStringLiteral("--frozen"), QStringLiteral("--corrupt-crc-every"), QStringLiteral("1")}
        << QStringLiteral("In") << QStringLiteral("CRC error") << QByteArray("01 03 54");
    // In an exception reply the function code has its top bit set, so 03 becomes 83, and the code
    // 02 follows.
    QTest::newRow("--frozen --exception 2")
        << QStringList{QStringLiteral("--frozen"), QStringLiteral("--exception"), QStringLiteral("2")} << QStringLiteral("In")
        << QStringLiteral("Exception reply: device 1, function 03, exception code 02 illegal data address")
        << QByteArray("01 83 02");
}

// Each read request is followed by its answer (or its absence) before the
// next request goes out.
void TestCliMonitor::printsEveryFrame()
{
    QFETCH(QStringList, simOptions);
    QFETCH(QString, answerDirection);
    QFETCH(QString, answerMeaning);
    QFETCH(QByteArray, answerHex);
    SimProcess sim;
    QVERIFY(sim.start(simOptions));
    CliProcess cli;
    // The period of 0.4 s is longer than the timeout of 300 ms, so a silent request is given up
    // before the next one is due.
    QCOMPARE(cli.run({QStringLiteral("monitor"), QStringLiteral("--port"), sim.device(), QStringLiteral("--duration"),
                      QStringLiteral("2"), QStringLiteral("--period"), QStringLiteral("0.4"), QStringLiteral("--timeout"),
                      QStringLiteral("300")}),
             0);
    QString wrong;
    const QList<Line> lines = monitorLines(cli.out(), wrong);
    QVERIFY2(wrong.isEmpty(), qPrintable(QStringLiteral("not five fields: ") + wrong));
    QVERIFY2(lines.size() >= 4, cli.out().constData());

    const QRegularExpression time(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\.\\d{3}$"));
    const QByteArray table = replyHexOf(frozenValues());
    int requests = 0;
    for (qsizetype n = 0; n < lines.size(); ++n) {
        const Line& line = lines[n];
        QVERIFY2(time.match(line.time).hasMatch(), qPrintable(line.time));
        // The one meter asked: every request, answer and missing answer is its.
        QCOMPARE(line.device, QStringLiteral("1"));
        // Even lines must be requests and odd ones answers. A line lost, added or swapped shifts
        // the rest and fails at once, which is how the order on the line is proved.
        if (n % 2 == 0) {
            QCOMPARE(line.direction, QStringLiteral("Out"));
            QCOMPARE(line.hex, ReadRequest);
            QCOMPARE(line.meaning, QStringLiteral("Read request: device 1, registers 0x0000 \u00d742"));
            ++requests;
            continue;
        }
        QCOMPARE(line.direction, answerDirection);
        QVERIFY2(line.meaning.startsWith(answerMeaning), qPrintable(line.meaning));
        if (answerHex == "table") {
            // The frame has 3 + 84 + 2 = 89 bytes. Each takes two digits and a space, except that
            // none follows the last: 89 * 3 - 1 = 266 characters.
            QCOMPARE(line.hex.size(), 89 * 3 - 1);
            // Header and registers must match exactly. The two CRC bytes after them are covered by
            // the length above and by the meaning, which says the CRC is correct.
            QVERIFY2(line.hex.startsWith(table), line.hex.constData());
        } else {
            QVERIFY2(line.hex.startsWith(answerHex), line.hex.constData());
        }
    }
    // Two seconds every 0.4 s: a read at once and one a period.
    QVERIFY2(requests >= 2 && requests <= 6, qPrintable(QStringLiteral("%1 requests").arg(requests)));
    // The run may end before the last request is answered, so 5 requests need at least 9 lines.
    QVERIFY2(lines.size() >= 2 * requests - 1, "a request without its answer before the next");
}

void TestCliMonitor::stopSignalEndsCleanly()
{
    SimProcess sim;
    QVERIFY(sim.start({QStringLiteral("--frozen")}));
    CliProcess cli;
    cli.start({QStringLiteral("monitor"), QStringLiteral("--port"), sim.device(), QStringLiteral("--period"), QStringLiteral("0.1")});
    QVERIFY(cli.started());
    QDeadlineTimer deadline(20000);
    QByteArray out;
    // Six lines are three requests with their answers. They are awaited before the signal is sent,
    // which shows that lines reach a pipe while the program runs and are not held back until its
    // end.
    while (out.count('\n') < 6 && !deadline.hasExpired()) {
        // A wait that times out is no failure; the deadline in the loop's condition decides.
        cli.process().waitForReadyRead(200);
        out += cli.process().readAllStandardOutput();
    }
    QVERIFY2(out.count('\n') >= 6, "the lines do not come while it runs");
    ::kill(pid_t(cli.process().processId()), SIGTERM);
    QVERIFY(cli.finish(10000));
    QCOMPARE(cli.exitCode(), 0);
    // What the loop has read is no longer in the process's buffer, so both parts are joined to
    // look at the true end, which must be a whole line.
    QVERIFY((out + cli.out()).endsWith('\n'));
}

// Two meters polled in turn: each request and each answer names its meter,
// the one asked and the one that answered.
void TestCliMonitor::severalMetersEachLineItsDevice()
{
    SimProcess sim;
    QVERIFY(sim.start({QStringLiteral("--id"), QStringLiteral("1,2"), QStringLiteral("--frozen")}));
    CliProcess cli;
    QCOMPARE(cli.run({QStringLiteral("monitor"), QStringLiteral("--port"), sim.device(), QStringLiteral("--id"),
                      QStringLiteral("1,2"), QStringLiteral("--duration"), QStringLiteral("2"), QStringLiteral("--period"),
                      QStringLiteral("0.4"), QStringLiteral("--timeout"), QStringLiteral("300")}),
             0);
    QString wrong;
    const QList<Line> lines = monitorLines(cli.out(), wrong);
    QVERIFY2(wrong.isEmpty(), qPrintable(QStringLiteral("not five fields: ") + wrong));
    // The requests with the CRCs pymodbus computes for devices 1 and 2.
    const QMap<QString, QByteArray> request{{QStringLiteral("1"), QByteArray("01 03 00 00 00 2A C4 15")},
                                            {QStringLiteral("2"), QByteArray("02 03 00 00 00 2A C4 26")}};
    // Collects the devices that answered, so that a run in which one meter is never heard fails at
    // the end.
    QSet<QString> answered;
    // The device of the latest request. An answer is held against it, so one credited to the other
    // meter fails, and so does one that comes before any request.
    QString asked;
    for (const Line& line : lines) {
        if (line.direction == QStringLiteral("Out")) {
            // Checked before value() is used, which would return an empty array for an unknown
            // device and make the next failure hard to read.
            QVERIFY2(request.contains(line.device), qPrintable(line.device));
            QCOMPARE(line.hex, request.value(line.device));
            asked = line.device;
            continue;
        }
        QCOMPARE(line.direction, QStringLiteral("In"));
        QCOMPARE(line.device, asked);
        // The first two hex digits of the request are the device's address, which the reply must
        // repeat: "02" gives "02 03 54" for device 2.
        QVERIFY2(line.hex.startsWith(request.value(asked).left(2) + " 03 54"), line.hex.constData());
        answered << line.device;
    }
    QCOMPARE(answered, (QSet<QString>{QStringLiteral("1"), QStringLiteral("2")}));
}

QTEST_GUILESS_MAIN(TestCliMonitor)
#include "tst_climonitor.moc"
