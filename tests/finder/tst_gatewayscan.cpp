/*
 * Runs a MeterScanner over loopback TCP and judges it by its signals and its list of finds. Both
 * tests pass it the plan from planFor and wait in the event loop for the finished signal. One test
 * uses a Server from GatewayPeers, the other a QTcpServer in its own thread, which can answer only
 * while that wait runs the loop. initTestCase registers the scanner's types beforehand because
 * signal spies keep arguments as QVariant.
 */
#include "gatewaypeers.h"

#include "finder/meterscanner.h"

#include <QHostAddress>
#include <QSettings>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

using namespace GatewayPeers;

// The finder on a gateway: device IDs only, no baud rates, against pymodbus
// servers holding one unit; a gateway's own exceptions are no find.
class TestGatewayScan : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void findsTheUnitBehindTheGateway_data();
    void findsTheUnitBehindTheGateway();
    void gatewayExceptionsAreNoFind();
};

namespace {

ScanPlan planFor(const QString& device)
{
    ScanPlan plan;
    plan.ports.push_back({device, 0});
    plan.deviceIds = {1, 2, 3, 4, 5};
    // Given so that the scanner has rates to ignore: used, they would turn five tries into 15.
    plan.bauds = {9600, 19200, 115200};
    // The unit sits at ID 3, so the scan has to carry on past the find for all five IDs to be
    // tried.
    plan.stopAtFirstFind = false;
    return plan;
}

} // namespace

void TestGatewayScan::initTestCase()
{
    qRegisterMetaType<MeterFind>();
    qRegisterMetaType<ScanPort>();
    qRegisterMetaType<MeterScanner::End>();
}

void TestGatewayScan::findsTheUnitBehindTheGateway_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("Modbus TCP") << int(Kind::PymodbusTcp);
    QTest::newRow("RTU over TCP") << int(Kind::PymodbusRtu);
}

void TestGatewayScan::findsTheUnitBehindTheGateway()
{
    QFETCH(int, kind);
    Server server(Kind(kind), freePort(), 3);
    QVERIFY(server.start());
    // The scheme picks the framing: rtu+tcp for RTU frames sent over a socket, tcp for Modbus TCP.
    const QString device = QStringLiteral("%1://127.0.0.1:%2")
                               .arg(Kind(kind) == Kind::PymodbusRtu ? "rtu+tcp" : "tcp")
                               .arg(server.port());
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("unused"));
    MeterScanner scanner(settings);
    QSignalSpy trying(&scanner, &MeterScanner::trying);
    QSignalSpy finished(&scanner, &MeterScanner::finished);
    QVERIFY(scanner.start(planFor(device)));
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 15000);
    QCOMPARE(finished.at(0).at(0).value<MeterScanner::End>(), MeterScanner::End::Completed);

    // Each ID once, with no rate.
    QCOMPARE(trying.count(), 5);
    for (const QList<QVariant>& args : trying)
        QCOMPARE(args.at(1).toInt(), 0);
    QCOMPARE(scanner.finds().size(), std::size_t(1));
    const MeterFind& find = scanner.finds().front();
    QCOMPARE(find.deviceId, 3);
    QCOMPARE(find.baud, 0);
    QCOMPARE(find.kind, AnswerKind::MeterReply);
    QCOMPARE(find.port.device, device);
    QCOMPARE(scanner.combinationsDone(), scanner.combinationCount());
}

void TestGatewayScan::gatewayExceptionsAreNoFind()
{
    // A Modbus TCP gateway with nothing behind it: "gateway target device
    // failed to respond" (0x0B) to every request, as the standard has it.
    QTcpServer gateway;
    QVERIFY(gateway.listen(QHostAddress::LocalHost, 0));
    QObject::connect(&gateway, &QTcpServer::newConnection, &gateway, [&] {
        QTcpSocket* client = gateway.nextPendingConnection();
        QObject::connect(client, &QTcpSocket::readyRead, client, [client] {
            QByteArray request = client->readAll();
            // A Modbus TCP read request is 12 bytes: a 7-byte header, then function, address and
            // quantity. The loop answers each one when several arrive in a single read.
            while (request.size() >= 12) {
                // Echoes the transaction number and the unit ID (byte 6), so the scanner can match
                // the answer to its request. Between them stand protocol 0 and length 3, counting
                // unit, function and code; 0x83 is function 3 with the exception bit set.
                QByteArray answer = request.left(2) + QByteArray::fromHex("00000003") + request.mid(6, 1)
                                    + QByteArray::fromHex("830B");
                client->write(answer);
                request.remove(0, 12);
            }
        });
    });
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("unused"));
    MeterScanner scanner(settings);
    QSignalSpy finished(&scanner, &MeterScanner::finished);
    QVERIFY(scanner.start(planFor(QStringLiteral("tcp://127.0.0.1:%1").arg(gateway.serverPort()))));
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 15000);
    QVERIFY(scanner.finds().empty());
}

QTEST_GUILESS_MAIN(TestGatewayScan)
#include "tst_gatewayscan.moc"
