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
    QCOMPARE(registers.size(), 42);
    const auto expected = values();
    for (int r = 0; r < 42; ++r)
        QCOMPARE(registers[r].toObject().value("raw").toInt(), int(expected[std::size_t(r)]));
}

void TestCliNetwork::gatewayThatCannotBeOpened_data()
{
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("message");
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
    const int port = freePort();
    auto server = std::make_unique<Server>(Kind::PymodbusTcp, port);
    QVERIFY(server->start());
    QTemporaryDir folder;
    const QString output = folder.filePath(QStringLiteral("log.csv"));
    CliProcess cli;
    cli.start({"log", "--port", address(Kind::PymodbusTcp, port), "--period", "0.2", "--timeout", "300", "--duration",
               "10", "--output", output});
    QVERIFY(cli.started());
    QTRY_VERIFY_WITH_TIMEOUT(rawLines(fileBytes(output)).size() >= 4, 5000);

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
    QVERIFY2(err.indexOf(address(Kind::PymodbusTcp, port) + " connected again") > err.indexOf(down), qPrintable(err));
}

QTEST_GUILESS_MAIN(TestCliNetwork)
#include "tst_clinetwork.moc"
