/*
 * Runs the Modbus servers as child processes and relays traffic between a link and one of them,
 * changing how the answers are delivered. A server gets its port and the shared register table on
 * the command line, and start() waits for its "ready" line. The proxy gives an accepted client its
 * own upstream socket, records the requests and forwards them unchanged, while answers go through
 * onAnswer(), where the mode decides. The proxy works by signals and timers, so its thread has to
 * keep processing events.
 */
#include "gatewaypeers.h"

#include <QDeadlineTimer>
#include <QHostAddress>

namespace GatewayPeers {

std::array<std::uint16_t, 42> values()
{
    std::array<std::uint16_t, 42> v{};
    // Steps of 37 keep the values distinct and both bytes in use: register 1 is 1037 (0x040D),
    // register 41 is 2517 (0x09D5).
    for (std::size_t i = 0; i < v.size(); ++i)
        v[i] = std::uint16_t(1000 + 37 * i);
    v[0] = 1; // the meter's own address
    return v;
}

QStringList valueArguments()
{
    QStringList args;
    for (const std::uint16_t v : values())
        args << QString::number(v);
    return args;
}

// Port 0 lets the system choose. The probe stops listening on return, so the port is free but not
// reserved.
int freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

Server::Server(Kind kind, int port, int unit)
    : kind_(kind)
    , port_(port)
    , unit_(unit)
{
    // Only the error output is passed on; standard output stays readable here for the "ready"
    // line.
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
}

Server::~Server()
{
    kill();
}

bool Server::start()
{
    if (kind_ == Kind::LibmodbusTcp) {
        process_.start(QStringLiteral(LIBMODBUS_TCP_METER), QStringList{QString::number(port_)} + valueArguments());
    } else {
        process_.start(QStringLiteral("/usr/bin/python3"),
                       QStringList{QStringLiteral(GATEWAY_TEST_DIR "/pymodbus_gateway.py"),
                                   kind_ == Kind::PymodbusRtu ? QStringLiteral("rtu") : QStringLiteral("mbap"),
                                   QString::number(port_), QString::number(unit_)}
                           + valueArguments());
    }
    if (!process_.waitForStarted(5000))
        return false;
    // One deadline covers all the lines read. Other output is skipped, and a child that has exited
    // ends the wait early.
    const QDeadlineTimer deadline(15000);
    while (!deadline.hasExpired()) {
        if (process_.canReadLine() || process_.waitForReadyRead(int(deadline.remainingTime())))
            if (process_.readLine().startsWith("ready"))
                return true;
        if (process_.state() != QProcess::Running)
            return false;
    }
    return false;
}

// Waits for the exit, so that the port can be used again afterwards. A second call finds nothing
// running and returns.
void Server::kill()
{
    if (process_.state() == QProcess::NotRunning)
        return;
    process_.kill();
    process_.waitForFinished(5000);
}

Proxy::Proxy(Mode mode, int upstreamPort, QObject* parent)
    : QObject(parent)
    , mode_(mode)
    , upstreamPort_(upstreamPort)
{
    server_.listen(QHostAddress::LocalHost, 0);
    connect(&server_, &QTcpServer::newConnection, this, &Proxy::onClient);
}

void Proxy::onClient()
{
    while (QTcpSocket* client = server_.nextPendingConnection()) {
        ++connections_;
        // The upstream socket is a child of the client, so deleting the client on disconnection
        // takes both.
        client->setParent(this);
        client->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        QTcpSocket* upstream = nullptr;
        if (mode_ != Mode::Silent) {
            upstream = new QTcpSocket(client);
            upstream->connectToHost(QHostAddress::LocalHost, quint16(upstreamPort_));
            upstream->waitForConnected(3000);
            connect(upstream, &QTcpSocket::readyRead, this,
                    [this, client, upstream] { onAnswer(client, upstream->readAll()); });
        }
        connect(client, &QTcpSocket::readyRead, this, [this, client, upstream] {
            const QByteArray bytes = client->readAll();
            requests_ += bytes;
            if (upstream)
                upstream->write(bytes);
        });
        connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
    }
}

void Proxy::onAnswer(QTcpSocket* client, const QByteArray& bytes)
{
    switch (mode_) {
    case Mode::Pass:
    case Mode::Silent:
        client->write(bytes);
        return;
    case Mode::OneBytePerSegment:
        for (qsizetype i = 0; i < bytes.size(); ++i) {
            // Byte i leaves after i ms. With the client as context, bytes still due are dropped if
            // it is deleted.
            QTimer::singleShot(int(i), client, [client, byte = bytes.mid(i, 1)] {
                client->write(byte);
                client->flush();
            });
        }
        return;
    case Mode::MergeTwo:
        if (held_.isEmpty()) {
            held_ = bytes;
            return;
        }
        client->write(held_ + bytes);
        held_.clear();
        return;
    case Mode::PauseMidAnswer:
        // Both parts use the same rounded-down middle: 89 bytes go as 44 and 45.
        client->write(bytes.left(bytes.size() / 2));
        client->flush();
        QTimer::singleShot(100, client, [client, rest = bytes.mid(bytes.size() / 2)] {
            client->write(rest);
            client->flush();
        });
        return;
    case Mode::CloseMidAnswer:
        // The flag belongs to the proxy, not to a connection, so a client that connects again gets
        // whole answers.
        if (cut_) {
            client->write(bytes);
            return;
        }
        cut_ = true;
        client->write(bytes.left(bytes.size() / 2));
        client->flush();
        QTimer::singleShot(50, client, [client] { client->disconnectFromHost(); });
        return;
    }
}

} // namespace GatewayPeers
