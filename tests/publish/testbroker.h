#pragma once

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A real mosquitto for one test, on 127.0.0.1 at a free port, with the
// listener's extra lines given (TLS, a password file).
class TestBroker {
public:
    explicit TestBroker(QStringList listenerLines = {});
    ~TestBroker();
    // Lets only this user in (a password file made by mosquitto_passwd); the
    // clients of clientArguments() log in as it. Before start().
    bool requirePassword(const QString& user, const QString& password);
    // Starts it and waits until it accepts connections.
    bool start();
    // SIGKILL, as a broker that crashes or a network that goes.
    void kill();
    int port() const { return port_; }
    QString dir() const { return dir_.path(); }
    // The mosquitto_sub/_pub arguments that reach it (TLS ones included when set).
    QStringList clientArguments() const;
    void setClientArguments(QStringList extra) { clientExtra_ = std::move(extra); }

private:
    QTemporaryDir dir_;
    QStringList lines_;
    QStringList clientExtra_;
    QProcess process_;
    int port_ = 0;
};

// A free TCP port on 127.0.0.1 (bound once and let go).
int freePort();
// Whether something accepts connections on 127.0.0.1:port.
bool accepts(int port);

struct Received {
    bool retained = false;
    int qos = 0;
    QByteArray topic;
    QByteArray payload;
};

// mosquitto_sub as the independent peer: every message under topic (a
// filter), with its retain flag and QoS, in the order they came.
class Subscriber {
public:
    Subscriber(const TestBroker& broker, const QString& topic = QStringLiteral("#"), QStringList extra = {});
    ~Subscriber();
    // Waits until it is subscribed: a probe published on its filter's own topic arrives.
    bool ready(const TestBroker& broker);
    // What arrived so far (the probes left out).
    QList<Received> messages();
    QList<Received> on(const QByteArray& topic);
    // Turns the event loop until count messages on topic arrived or timeoutMs passed.
    bool waitFor(const QByteArray& topic, int count, int timeoutMs = 10000);

private:
    QProcess process_;
    QByteArray pending_;
    QList<Received> got_;
};

// mosquitto_pub once.
bool publishOnce(const TestBroker& broker, const QString& topic, const QByteArray& payload, bool retain = false);
