/*
 * Drives TcpLink, alone or under a LineSession, against Modbus servers, the misbehaving proxy and
 * plain TCP servers on the local host. A read goes from the session through the link to the peer,
 * and the answer comes back as a reading signal that a spy counts. Around this the tests check
 * connection states, retry waits and the bytes on the wire. Links, proxy and spies share one event
 * loop, so results are awaited with the QTRY macros, which keep it turning; a plain sleep would
 * stall the proxy too.
 */
#include "gatewaypeers.h"

#include "app/appstate.h"
#include "link/tcplink.h"
#include "registers/registermap.h"
#include "session/linesession.h"

#include <QHostAddress>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

#include <memory>
#include <optional>

using namespace GatewayPeers;

namespace {

// A session on a link to a gateway, read on a refresh timer as the window does.
struct Line {
    // The order of the members matters: the session works on the link and the state, and being
    // declared after them it is destroyed before them.
    AppState state;
    TcpLink link;
    std::unique_ptr<LineSession> session;
    QTimer refresh;

    Line(TcpLink::Framing framing, int port, int timeoutMs = 300)
        : link(framing, QStringLiteral("127.0.0.1"), port)
    {
        buildRegisterMap(state);
        session = std::make_unique<LineSession>(link, state);
        session->setResponseTimeoutMs(timeoutMs);
        // The timer stands still until a test starts it; tests that need exact control call read()
        // themselves.
        QObject::connect(&refresh, &QTimer::timeout, session.get(), &LineSession::tick);
    }
};

// Compares all 42 registers with the table the server was started with, so an answer put together
// from wrong pieces does not pass.
bool holdsTheValues(const MeterReading& reading)
{
    const auto expected = values();
    for (int r = 0; r < 42; ++r)
        if (reading.raw(r) != expected[std::size_t(r)])
            return false;
    return true;
}

// Only the pymodbus RTU peer expects RTU frames; the other two speak Modbus TCP with its MBAP
// header.
TcpLink::Framing framingOf(Kind kind)
{
    return kind == Kind::PymodbusRtu ? TcpLink::Framing::Rtu : TcpLink::Framing::Mbap;
}

// The waits before each attempt, taken as the link schedules them.
struct Waits {
    QList<qint64> ms;
    explicit Waits(TcpLink& link)
    {
        // Adds an entry at each connection change that leaves an attempt scheduled. It is the time
        // still remaining, so a wait of 1000 ms may read a few ms less. Create it before the
        // connection drops, or the first wait is missed.
        QObject::connect(&link, &TcpLink::connectionChanged, &link, [this, &link] {
            if (link.nextAttempt().isValid())
                ms << QDateTime::currentDateTime().msecsTo(link.nextAttempt());
        });
    }
};

// A server that records what arrives and answers nothing.
struct Recorder {
    QTcpServer server;
    // The bytes of all clients, joined in the order they are read.
    QByteArray received;
    QList<QTcpSocket*> clients;
    Recorder()
    {
        server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server, &QTcpServer::newConnection, &server, [this] {
            while (QTcpSocket* c = server.nextPendingConnection()) {
                clients << c;
                QObject::connect(c, &QTcpSocket::readyRead, c, [this, c] { received += c->readAll(); });
            }
        });
    }
};

} // namespace

// Qt Test runs these slots in order, and a slot ending in _data supplies the rows for its
// namesake. The class has no fields: each test sets up its own peers and link.
class TestTcpLink : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void readsThroughAPeer_data();
    void readsThroughAPeer();
    void lateAnswerIsDroppedAndCounted();
    void serverClosingMidAnswer_data();
    void serverClosingMidAnswer();
    void acceptsAndNeverAnswers();
    void openFails_data();
    void openFails();
    void restartedServerIsReadOnWithoutOpening_data();
    void restartedServerIsReadOnWithoutOpening();
    void backoffDoublesUpToItsLimit();
    void mbapOnTheWire();
    void textCommands_data();
    void textCommands();
};

void TestTcpLink::initTestCase()
{
    // The spies keep signal arguments as QVariant, so the type must be registered before the first
    // spy on reading.
    qRegisterMetaType<MeterReading>();
}

void TestTcpLink::readsThroughAPeer_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("mode");

    const struct {
        const char* name;
        Kind kind;
    } peers[] = {{"pymodbus Modbus TCP", Kind::PymodbusTcp},
                 {"pymodbus RTU framer over TCP", Kind::PymodbusRtu},
                 {"libmodbus modbus_new_tcp", Kind::LibmodbusTcp}};
    // Three peers, each with whole and with split answers, make six rows.
    for (const auto& peer : peers) {
        QTest::addRow("%s", peer.name) << int(peer.kind) << int(Proxy::Mode::Pass);
        QTest::addRow("%s, one byte per segment", peer.name) << int(peer.kind) << int(Proxy::Mode::OneBytePerSegment);
    }
}

void TestTcpLink::readsThroughAPeer()
{
    QFETCH(int, kind);
    QFETCH(int, mode);
    Server server(Kind(kind), freePort());
    QVERIFY(server.start());
    Proxy proxy(Proxy::Mode(mode), server.port());
    // A longer timeout than the default 300 ms: split into single bytes 1 ms apart, an answer of
    // 93 bytes needs about 92 ms at best.
    Line line(framingOf(Kind(kind)), proxy.port(), 1000);
    QSignalSpy readings(line.session.get(), &LineSession::reading);
    QSignalSpy chunks(&line.link, &TcpLink::wireReceived);
    QVERIFY(line.session->open());
    QVERIFY(line.link.isConnected());

    // Twice: the second answer must not be taken for the rest of the first.
    for (int n = 1; n <= 2; ++n) {
        line.session->read();
        QTRY_COMPARE_WITH_TIMEOUT(readings.count(), n, 3000);
        QVERIFY(holdsTheValues(readings.last().at(0).value<MeterReading>()));
    }
    QCOMPARE(line.link.staleAnswers(), 0);
    // Checks the test itself: with unsplit answers the readings would be right as well, and
    // putting pieces together would go untested.
    if (Proxy::Mode(mode) == Proxy::Mode::OneBytePerSegment && Kind(kind) == Kind::PymodbusRtu)
        QVERIFY2(chunks.count() > 4, "the answers came in one or two segments: the proxy did not split them");
}

// The first read runs into the 300 ms timeout while the proxy holds its answer. The second answer
// releases both in one write, and the link has to drop the first and deliver the second. Both
// carry the same register values, so the counters, not the values, show that one was dropped.
void TestTcpLink::lateAnswerIsDroppedAndCounted()
{
    // The first answer is held until the second comes, past the response
    // timeout: it arrives in the same segment as the answer it is not.
    Server server(Kind::PymodbusTcp, freePort());
    QVERIFY(server.start());
    Proxy proxy(Proxy::Mode::MergeTwo, server.port());
    Line line(TcpLink::Framing::Mbap, proxy.port(), 300);
    QSignalSpy readings(line.session.get(), &LineSession::reading);
    QSignalSpy overdue(line.session.get(), &LineSession::answerOverdue);
    QSignalSpy discarded(line.session.get(), &LineSession::replyDiscarded);
    QSignalSpy stale(&line.link, &TcpLink::staleAnswerDropped);
    QVERIFY(line.session->open());

    line.session->read();
    QTRY_COMPARE_WITH_TIMEOUT(overdue.count(), 1, 2000);
    QCOMPARE(readings.count(), 0);
    line.session->read();
    QTRY_COMPARE_WITH_TIMEOUT(readings.count(), 1, 2000);
    QCOMPARE(stale.count(), 1);
    QCOMPARE(line.link.staleAnswers(), 1);
    // The link itself sorts out the late answer; the session never gets to see it.
    QCOMPARE(discarded.count(), 0);
    QVERIFY(holdsTheValues(readings.last().at(0).value<MeterReading>()));
}

void TestTcpLink::serverClosingMidAnswer_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("Modbus TCP") << int(Kind::PymodbusTcp);
    QTest::newRow("RTU over TCP") << int(Kind::PymodbusRtu);
}

void TestTcpLink::serverClosingMidAnswer()
{
    QFETCH(int, kind);
    Server server(Kind(kind), freePort());
    QVERIFY(server.start());
    Proxy proxy(Proxy::Mode::CloseMidAnswer, server.port());
    Line line(framingOf(Kind(kind)), proxy.port(), 300);
    QSignalSpy readings(line.session.get(), &LineSession::reading);
    Waits waits(line.link);
    QVERIFY(line.session->open());

    line.session->read();
    QTRY_COMPARE_WITH_TIMEOUT(line.link.down(), TcpLink::Down::Closed, 2000);
    QCOMPARE(line.link.downText(), QStringLiteral("连接被关闭"));
    // Open does not mean connected: a link that was opened stays open after the peer has gone, and
    // goes on trying.
    QVERIFY(line.link.isOpen());
    QVERIFY(line.link.nextAttempt().isValid());
    QCOMPARE(waits.ms.size(), 1);
    // The first wait is 1 s; the range leaves 9 ms for the time between scheduling and measuring.
    QVERIFY2(waits.ms[0] > 990 && waits.ms[0] <= 1000, qPrintable(QString::number(waits.ms[0])));
    QCOMPARE(readings.count(), 0);

    // The refresh timer goes on; the link connects again by itself.
    line.refresh.start(100);
    QTRY_VERIFY_WITH_TIMEOUT(readings.count() >= 1, 5000);
    QVERIFY(holdsTheValues(readings.last().at(0).value<MeterReading>()));
    // The first connection and one retry. More would mean that the refresh ticks cause connections
    // of their own.
    QCOMPARE(proxy.connections(), 2);
    QCOMPARE(line.link.down(), TcpLink::Down::None);
}

void TestTcpLink::acceptsAndNeverAnswers()
{
    // A silent proxy never connects upstream, so port 0 is not used.
    Proxy proxy(Proxy::Mode::Silent, 0);
    Line line(TcpLink::Framing::Mbap, proxy.port(), 200);
    QSignalSpy overdue(line.session.get(), &LineSession::answerOverdue);
    QVERIFY(line.session->open());
    line.session->read();
    QTRY_COMPARE_WITH_TIMEOUT(overdue.count(), 1, 2000);
    QCOMPARE(line.session->linkState(), LineSession::LinkState::NoAnswer);
    // Silence is the meter's fault or the gateway's, not the connection's.
    QVERIFY(line.link.isConnected());
    QCOMPARE(line.link.down(), TcpLink::Down::None);
    // Exactly one Modbus TCP read request: 7 bytes of header, then function, start address and
    // count in 5. A repeated request would make it 24.
    QCOMPARE(proxy.requests().size(), 12);
}

void TestTcpLink::openFails_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<int>("down");
    QTest::addColumn<QString>("text");
    QTest::newRow("refused") << QStringLiteral("127.0.0.1") << freePort() << int(TcpLink::Down::Refused)
                             << QStringLiteral("网关拒绝连接");
    // The top-level domain .invalid is reserved and never resolves.
    QTest::newRow("no such host") << QStringLiteral("no-such-gateway.invalid") << 502
                                  << int(TcpLink::Down::HostNotFound)
                                  << QStringLiteral("找不到主机 no-such-gateway.invalid");
}

void TestTcpLink::openFails()
{
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(int, down);
    QFETCH(QString, text);
    TcpLink link(TcpLink::Framing::Rtu, host, port);
    // The result is there when open() returns; no events are processed before the checks.
    QVERIFY(!link.open());
    QVERIFY(!link.isOpen());
    QCOMPARE(int(link.down()), down);
    QCOMPARE(link.lastOpenError(), text);
    // Nobody opened it: nothing is tried again.
    QVERIFY(!link.nextAttempt().isValid());
    QVERIFY(!link.send(QByteArray::fromHex("01030000002AC415"), 0));
}

void TestTcpLink::restartedServerIsReadOnWithoutOpening_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("Modbus TCP") << int(Kind::PymodbusTcp);
    QTest::newRow("RTU over TCP") << int(Kind::PymodbusRtu);
}

void TestTcpLink::restartedServerIsReadOnWithoutOpening()
{
    QFETCH(int, kind);
    // The port is chosen once, because the second server must come up where the link keeps trying.
    const int port = freePort();
    auto server = std::make_unique<Server>(Kind(kind), port);
    QVERIFY(server->start());
    Line line(framingOf(Kind(kind)), port, 300);
    QSignalSpy readings(line.session.get(), &LineSession::reading);
    QVERIFY(line.session->open());
    line.refresh.start(100);
    QTRY_VERIFY_WITH_TIMEOUT(readings.count() >= 2, 3000);

    QList<TcpLink::Down> reasons;
    QObject::connect(&line.link, &TcpLink::connectionChanged, &line.link, [&] {
        // Repeated reasons are recorded once, so closed, refused, refused becomes closed, refused.
        // Changes without a reason are skipped.
        if (line.link.down() != TcpLink::Down::None && (reasons.isEmpty() || reasons.last() != line.link.down()))
            reasons << line.link.down();
    });
    // The destructor kills the process and waits for it, so the connection breaks here.
    server.reset();
    QTRY_VERIFY_WITH_TIMEOUT(!reasons.isEmpty(), 3000);
    // First that it closed, then that nobody listens.
    QCOMPARE(reasons.first(), TcpLink::Down::Closed);
    QVERIFY(line.link.nextAttempt().isValid());
    QTRY_VERIFY_WITH_TIMEOUT(reasons.contains(TcpLink::Down::Refused), 3000);
    QTRY_COMPARE_WITH_TIMEOUT(line.session->linkState(), LineSession::LinkState::NoAnswer, 3000);
    // Taken once the line counts as not answering, so that any further reading must come from the
    // restarted server.
    const int before = int(readings.count());

    server = std::make_unique<Server>(Kind(kind), port);
    QVERIFY(server->start());
    // The waits double with each refusal (1 s, 2 s, 4 s), so the next attempt may be seconds away.
    QTRY_VERIFY_WITH_TIMEOUT(readings.count() > before, 10000);
    QVERIFY(holdsTheValues(readings.last().at(0).value<MeterReading>()));
    QVERIFY(line.link.isConnected());
    QCOMPARE(line.link.down(), TcpLink::Down::None);
}

void TestTcpLink::backoffDoublesUpToItsLimit()
{
    // Connected once, then the server goes: every attempt after is refused.
    auto server = std::make_unique<QTcpServer>();
    QVERIFY(server->listen(QHostAddress::LocalHost, 0));
    const int port = server->serverPort();
    TcpLink link(TcpLink::Framing::Mbap, QStringLiteral("127.0.0.1"), port);
    Waits waits(link);
    QVERIFY(link.open());
    QTRY_VERIFY(server->hasPendingConnections());
    QTcpSocket* accepted = server->nextPendingConnection();
    // Listening ends before the connection is dropped, so the next attempt finds nobody. The
    // accepted socket belongs to the server object, which therefore has to outlive the abort().
    server->close();
    accepted->abort();
    QTRY_COMPARE_WITH_TIMEOUT(link.down(), TcpLink::Down::Closed, 2000);

    // The real waits, as far as a test can afford them: 1 s, then 2 s.
    QTRY_COMPARE_WITH_TIMEOUT(waits.ms.size(), 2, 3000);
    QCOMPARE(link.down(), TcpLink::Down::Refused);
    QVERIFY2(waits.ms[0] > 990 && waits.ms[0] <= 1000, qPrintable(QString::number(waits.ms[0])));
    QVERIFY2(waits.ms[1] > 1990 && waits.ms[1] <= 2000, qPrintable(QString::number(waits.ms[1])));

    // The same doubling, shortened, up to its limit.
    link.close();
    waits.ms.clear();
    link.setRetryDelays(40, 200);
    auto again = std::make_unique<QTcpServer>();
    QVERIFY(again->listen(QHostAddress::LocalHost, quint16(port)));
    QVERIFY(link.open());
    QTRY_VERIFY(again->hasPendingConnections());
    accepted = again->nextPendingConnection();
    again->close();
    accepted->abort();
    QTRY_VERIFY_WITH_TIMEOUT(waits.ms.size() >= 5, 3000);
    // Starting at 40 ms, the third wait is 160; doubled again it would be 320, so the limit of 200
    // applies from there on.
    const QList<qint64> expected{40, 80, 160, 200, 200};
    for (int i = 0; i < expected.size(); ++i)
        QVERIFY2(waits.ms[i] <= expected[i] && waits.ms[i] > expected[i] - 10,
                 qPrintable(QStringLiteral("wait %1: %2 ms").arg(i).arg(waits.ms[i])));
}

void TestTcpLink::mbapOnTheWire()
{
    Recorder gateway;
    TcpLink link(TcpLink::Framing::Mbap, QStringLiteral("127.0.0.1"), gateway.server.serverPort());
    QSignalSpy sent(&link, &ByteLink::bytesSent);
    QVERIFY(link.open());
    // The link is handed RTU frames with their checksum, here C4 15 at the end, even when it
    // speaks Modbus TCP.
    const QByteArray read = QByteArray::fromHex("01030000002AC415");
    const QByteArray write = QByteArray::fromHex("010600010003980B");
    QVERIFY(link.send(read, 3646));
    QVERIFY(link.send(write, 3646));
    // Each frame loses its two checksum bytes and gains a header: transaction number 1 or 2,
    // protocol 0, and length 6 for the unit and the five bytes after it. The second request goes
    // out although the first was never answered.
    const QByteArray expected = QByteArray::fromHex("000100000006" "01030000002A" "000200000006" "010600010003");
    QTRY_COMPARE(gateway.received, expected);
    // The session is told of its own frames, as it sent them.
    QCOMPARE(sent.count(), 2);
    QCOMPARE(sent.at(0).at(0).toByteArray(), read);
    QCOMPARE(sent.at(1).at(0).toByteArray(), write);
}

void TestTcpLink::textCommands_data()
{
    QTest::addColumn<int>("framing");
    QTest::addColumn<bool>("carried");
    QTest::newRow("RTU over TCP passes them") << int(TcpLink::Framing::Rtu) << true;
    QTest::newRow("Modbus TCP refuses them") << int(TcpLink::Framing::Mbap) << false;
}

void TestTcpLink::textCommands()
{
    QFETCH(int, framing);
    QFETCH(bool, carried);
    Recorder gateway;
    TcpLink link(TcpLink::Framing(framing), QStringLiteral("127.0.0.1"), gateway.server.serverPort());
    QSignalSpy refused(&link, &TcpLink::sendRefused);
    QVERIFY(link.open());
    // carriesText() has to foretell what send() does with a text, so both are held against the
    // same column.
    QCOMPARE(link.carriesText(), carried);
    QCOMPARE(link.send(QByteArray("QVMS"), 0), carried);
    if (carried) {
        QTRY_COMPARE(gateway.received, QByteArray("QVMS"));
        QCOMPARE(refused.count(), 0);
    } else {
        QCOMPARE(refused.count(), 1);
        // The reason given with the refusal must name the address form that does carry text
        // commands.
        QVERIFY(refused.at(0).at(1).toString().contains(QStringLiteral("rtu+tcp://")));
        // A Modbus request after it still goes, and nothing of the text did.
        QVERIFY(link.send(QByteArray::fromHex("01030000002AC415"), 0));
        // The transaction number is still 1: the refused text did not use one up.
        QTRY_COMPARE(gateway.received, QByteArray::fromHex("000100000006" "01030000002A"));
    }
}

// Runs on a QCoreApplication, which gives sockets and timers their event loop without needing a
// display.
QTEST_GUILESS_MAIN(TestTcpLink)
#include "tst_tcplink.moc"
