#include "cliprocess.h"
#include "clilogrun.h"
#include "gatewaypeers.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QThread>

using namespace GatewayPeers;

// meterhost-cli on a gateway: --port tcp:// and rtu+tcp://, or a COM number
// the [ports] mapping leads to one, against independent servers.
class TestCliNetwork : public QObject {
    Q_OBJECT
private slots:
    void readsThroughAGateway_data();
    void readsThroughAGateway();
    void gatewayThatCannotBeOpened_data();
    void gatewayThatCannotBeOpened();
    void logReadsOnAcrossARestart();
    void monitorDecodesTheMbapHeader_data();
    void monitorDecodesTheMbapHeader();
};

namespace {

QString address(Kind kind, int port)
{
    return QStringLiteral("%1://127.0.0.1:%2").arg(kind == Kind::PymodbusRtu ? "rtu+tcp" : "tcp").arg(port);
}

} // namespace

void TestCliNetwork::readsThroughAGateway_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("mapped");
    QTest::newRow("tcp:// pymodbus") << int(Kind::PymodbusTcp) << false;
    QTest::newRow("rtu+tcp:// pymodbus RTU framer") << int(Kind::PymodbusRtu) << false;
    QTest::newRow("tcp:// libmodbus") << int(Kind::LibmodbusTcp) << false;
    QTest::newRow("COM7 mapped to tcp://") << int(Kind::PymodbusTcp) << true;
    QTest::newRow("COM7 mapped to rtu+tcp://") << int(Kind::PymodbusRtu) << true;
}

void TestCliNetwork::readsThroughAGateway()
{
    QFETCH(int, kind);
    QFETCH(bool, mapped);
    Server server(Kind(kind), freePort());
    QVERIFY(server.start());
    QTemporaryDir config;
    QString port = address(Kind(kind), server.port());
    // The gateway's address goes into the settings and the CLI is given COM7 alone, so the read
    // can succeed only through the mapping. The file is closed before the run so that its buffered
    // bytes are on disk.
    if (mapped) {
        QFile file(config.filePath(QStringLiteral("QRVL_PM4.conf")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[ports]\nCOM7=" + port.toUtf8() + "\n");
        file.close();
        port = QStringLiteral("COM7");
    }
    const CliResult read = runCli(config.path(), {"read", "--port", port, "--format", "json"});
    QVERIFY2(read.exitCode == 0, qPrintable(read.describe()));
    const QJsonArray registers = QJsonDocument::fromJson(read.outBytes).object().value("registers").toArray();
    // Output that is not JSON gives an empty array, so this check also stops the test before the
    // loop indexes registers that are not there.
    QCOMPARE(registers.size(), 42);
    const auto expected = values();
    for (int r = 0; r < 42; ++r)
        QCOMPARE(registers[r].toObject().value("raw").toInt(), int(expected[std::size_t(r)]));
}

void TestCliNetwork::gatewayThatCannotBeOpened_data()
{
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("message");
    // No server is started on this port, which is what makes the connection refused. The other
    // row's name ends in .invalid, a domain reserved for names that do not resolve.
    const QString refused = QStringLiteral("tcp://127.0.0.1:%1").arg(freePort());
    QTest::newRow("refused") << refused << refused + " cannot be opened: the gateway refused the connection";
    QTest::newRow("no such host") << QStringLiteral("rtu+tcp://no-such-gateway.invalid:4001")
                                  << QStringLiteral("rtu+tcp://no-such-gateway.invalid:4001 cannot be opened: host "
                                                    "no-such-gateway.invalid not found");
}

void TestCliNetwork::gatewayThatCannotBeOpened()
{
    QFETCH(QString, port);
    QFETCH(QString, message);
    QTemporaryDir config;
    const CliResult read = runCli(config.path(), {"read", "--port", port});
    QCOMPARE(read.exitCode, 2);
    QCOMPARE(read.err.trimmed(), message);
    QVERIFY(read.out.isEmpty());
}

void TestCliNetwork::logReadsOnAcrossARestart()
{
    // Both servers use this one port number, because the running CLI knows just the address it was
    // started with.
    const int port = freePort();
    auto server = std::make_unique<Server>(Kind::PymodbusTcp, port);
    QVERIFY(server->start());
    QTemporaryDir folder;
    const QString output = folder.filePath(QStringLiteral("log.csv"));
    CliProcess cli;
    cli.start({"log", "--port", address(Kind::PymodbusTcp, port), "--period", "0.2", "--timeout", "300", "--duration",
               "10", "--output", output});
    QVERIFY(cli.started());
    // Waits until the log is really running, so that the server is cut off in the middle of it and
    // not before the first connection.
    QTRY_VERIFY_WITH_TIMEOUT(rawLines(fileBytes(output)).size() >= 4, 5000);

    // The first server has to be gone before the second can listen on the same port. The 1.5 s
    // without one span about seven periods of 0.2 s.
    server.reset();
    QThread::msleep(1500);
    const qsizetype whileDown = rawLines(fileBytes(output)).size();
    server = std::make_unique<Server>(Kind::PymodbusTcp, port);
    QVERIFY(server->start());

    QVERIFY(cli.finish(20000));
    QCOMPARE(cli.exitCode(), 0);
    const QList<QByteArray> lines = rawLines(fileBytes(output));
    QVERIFY2(lines.size() >= whileDown + 5, qPrintable(QStringLiteral("%1 lines, %2 while down").arg(lines.size()).arg(whileDown)));
    Registers last{};
    QVERIFY(rawOfLine(lines.last(), last));
    QCOMPARE(last, values());

    // Why it was down and when it tried again, then that it is back.
    const QString err = QString::fromUtf8(cli.err());
    const QString down = address(Kind::PymodbusTcp, port) + ": the connection was closed, trying again at ";
    QVERIFY2(err.contains(down), qPrintable(err));
    // indexOf() gives -1 for a missing text, so this fails both when the reconnection is not
    // reported and when it is reported too early.
    QVERIFY2(err.indexOf(address(Kind::PymodbusTcp, port) + " connected again") > err.indexOf(down), qPrintable(err));
}

void TestCliNetwork::monitorDecodesTheMbapHeader_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("pymodbus") << int(Kind::PymodbusTcp);
    QTest::newRow("libmodbus") << int(Kind::LibmodbusTcp);
}

// Every frame as on the wire: the request's header as the Modbus TCP
// standard lays it out, the answer's as the server wrote it (its transaction
// id the request's), the registers it serves after it.
void TestCliNetwork::monitorDecodesTheMbapHeader()
{
    QFETCH(int, kind);
    Server server(Kind(kind), freePort());
    QVERIFY(server.start());
    QTemporaryDir config;
    const CliResult run = runCli(config.path(), {"monitor", "--port", address(Kind(kind), server.port()), "--period", "0.3",
                                                 "--timeout", "500", "--duration", "1.5"});
    QVERIFY2(run.exitCode == 0, qPrintable(run.describe()));

    // The reply's function code 3 and its byte count: 0x54 is 84, two bytes for each of 42
    // registers. The values follow with the high byte first.
    QByteArray registers("\x03\x54", 2);
    for (const std::uint16_t v : values()) {
        registers.append(char(v >> 8));
        registers.append(char(v & 0xff));
    }
    const QString registersHex = QString::fromLatin1(registers.toHex(' ').toUpper());
    int requests = 0;
    int answers = 0;
    // The transaction id of the latest request. A reply carries no id of its own choosing, so its
    // bytes are checked against this one.
    QString asked;
    for (const QString& line : run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList f = line.split(QLatin1Char('\t'));
        QCOMPARE(f.size(), 5);
        QCOMPARE(f[2], QStringLiteral("1"));
        const QString transaction = f[3].left(5);
        // The two hex bytes as one number, high byte first: "01 02" gives 1 * 256 + 2 = 258.
        const int number = transaction.mid(0, 2).toInt(nullptr, 16) * 256 + transaction.mid(3, 2).toInt(nullptr, 16);
        const QString header = QStringLiteral("MBAP transaction %1 protocol 0 ").arg(number);
        if (f[1] == QStringLiteral("Out")) {
            // Length 6 counts what follows the length field: unit, function, two bytes of start
            // address and two of register count, 0x2A being 42.
            QCOMPARE(f[3], transaction + QStringLiteral(" 00 00 00 06 01 03 00 00 00 2A"));
            QCOMPARE(f[4], header + QStringLiteral("length 6 unit 1 \u00b7 Read request: device 1, registers 0x0000 \u00d742"));
            asked = transaction;
            ++requests;
            continue;
        }
        QCOMPARE(f[1], QStringLiteral("In"));
        // 0x57 is 87: unit, function and byte count, then 84 bytes of registers.
        QCOMPARE(f[3], asked + QStringLiteral(" 00 00 00 57 01 ") + registersHex);
        QCOMPARE(f[4], header + QStringLiteral("length 87 unit 1 \u00b7 Read reply: device 1, 84 data bytes"));
        ++answers;
    }
    QVERIFY2(requests >= 3, qPrintable(run.describe()));
    // The run may end between the last request and its reply, so one reply may be missing.
    QVERIFY2(answers >= requests - 1, qPrintable(run.describe()));
}

QTEST_GUILESS_MAIN(TestCliNetwork)
#include "tst_clinetwork.moc"
