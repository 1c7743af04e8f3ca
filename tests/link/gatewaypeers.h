#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <array>
#include <cstdint>

// Independent Modbus servers on 127.0.0.1 and a proxy that mistreats their
// answers, for the suites of the network line.
namespace GatewayPeers {

// The registers every peer serves: distinct, so a misplaced byte shows.
std::array<std::uint16_t, 42> values();
QStringList valueArguments();
// A port nobody listens on now.
int freePort();

enum class Kind { PymodbusTcp, PymodbusRtu, LibmodbusTcp };

// One of the peers, started on a port; stopped when it goes.
class Server {
public:
    Server(Kind kind, int port, int unit = 1);
    ~Server();
    bool start(); // true once it listens
    void kill();
    int port() const { return port_; }

private:
    Kind kind_;
    int port_;
    int unit_;
    QProcess process_;
};

// Stands between the link and a server, and delivers the server's answers
// as told.
class Proxy final : public QObject {
    Q_OBJECT
public:
    enum class Mode {
        Pass,
        OneBytePerSegment,
        MergeTwo,       // holds each odd answer and sends it with the next, in one write
        CloseMidAnswer, // the first answer only half, then the connection closed
        Silent,         // accepts, takes the requests, never answers
        PauseMidAnswer, // each answer in two halves, 100 ms apart
    };
    Proxy(Mode mode, int upstreamPort, QObject* parent = nullptr);
    int port() const { return server_.serverPort(); }
    int connections() const { return connections_; }
    // Every request received, as it came, over every connection.
    QByteArray requests() const { return requests_; }

private:
    void onClient();
    void onAnswer(QTcpSocket* client, const QByteArray& bytes);

    Mode mode_;
    int upstreamPort_;
    QTcpServer server_;
    int connections_ = 0;
    bool cut_ = false;
    QByteArray held_;
    QByteArray requests_;
};

} // namespace GatewayPeers
