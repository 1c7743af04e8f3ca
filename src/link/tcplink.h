#pragma once

#include "link/bytelink.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QTimer>

#include <cstdint>

class QTcpSocket;

// A line through a network gateway. Rtu passes the meters' frames through the
// socket as they stand; Mbap speaks Modbus TCP on the wire and turns each
// request the session hands over into an MBAP request (the CRC dropped, a
// header with a transaction id and the unit id added), and each answer back
// into the RTU frame the session checks (its CRC added), so that every rule of
// reading stays in one place.
//
// Once open() has connected, the link stays open until close(): when the
// connection is refused, lost or the gateway stops answering a connect, it
// says why and tries again by itself after 1, 2, 4 ... 30 s; send() is false
// meanwhile, and the session's next read goes out once it is back.
class TcpLink final : public ByteLink {
    Q_OBJECT
public:
    enum class Framing { Mbap, Rtu };
    enum class Down { None, Refused, NoAnswer, HostNotFound, Closed, Garbled, Other };
    Q_ENUM(Down)

    static constexpr int ConnectTimeoutMs = 3000;
    static constexpr int FirstRetryMs = 1000;
    static constexpr int LastRetryMs = 30000;

    TcpLink(Framing framing, const QString& host, int port, QObject* parent = nullptr);
    ~TcpLink() override;

    // The first connection, waited for (at most ConnectTimeoutMs): a gateway
    // that cannot be reached is told at once, as a missing serial port is.
    bool open() override;
    void close() override;
    // Opened and not closed since, connected or not.
    bool isOpen() const override { return open_; }
    bool isConnected() const;
    // The 3.5-character silence has no meaning on a socket: quietUs is ignored.
    bool send(const QByteArray& bytes, qint64 quietUs) override;
    qint64 charTimeUs() const override { return 0; }
    OpenFailure lastOpenFailure() const override { return openFailure_; }
    // Why the last open() failed, in the words of downText().
    QString lastOpenError() const override { return openError_; }
    QString deviceName() const override;

    Framing framing() const { return framing_; }
    QString host() const { return host_; }
    int port() const { return port_; }
    // Modbus TCP carries Modbus requests only; the meter's text commands
    // go through a transparent gateway alone.
    bool carriesText() const { return framing_ == Framing::Rtu; }

    // Why the link is not connected (None while it is), as a fact and in words.
    Down down() const { return down_; }
    QString downText() const;
    static QString downText(Down down, const QString& host);
    // When the next connection attempt starts; invalid when none is due.
    QDateTime nextAttempt() const { return nextAttempt_; }
    // Answers dropped because their transaction id was not the request's.
    qint64 staleAnswers() const { return stale_; }

    // Shorter waits between attempts, for the tests only.
    void setRetryDelays(int firstMs, int lastMs);

signals:
    // Connected, lost, refused, or the next attempt (re)scheduled.
    void connectionChanged();
    void staleAnswerDropped(qint64 total);
    // bytes could not go out as they stand; reason says why, for the operator.
    void sendRefused(const QByteArray& bytes, const QString& reason);
    // What is actually on the wire (the MBAP frames on Modbus TCP), for the
    // traffic monitor; on Rtu the same as bytesSent and received.
    void wireSent(const QByteArray& bytes, qint64 lineTimeUs);
    void wireReceived(const QByteArray& bytes, qint64 lineTimeUs);

private:
    void startAttempt();
    void onConnected();
    void onFailure(Down reason);
    void scheduleRetry();
    void onReadyRead();
    void takeMbap(qint64 at);

    const Framing framing_;
    const QString host_;
    const int port_;
    QTcpSocket* socket_ = nullptr;
    bool open_ = false;
    bool waiting_ = false; // open() is waiting for its first connection
    Down down_ = Down::None;
    OpenFailure openFailure_ = OpenFailure::None;
    QString openError_;
    QTimer connectWatch_;
    QTimer retry_;
    QDateTime nextAttempt_;
    int firstRetryMs_ = FirstRetryMs;
    int lastRetryMs_ = LastRetryMs;
    int retryMs_ = FirstRetryMs;

    // Modbus TCP: the request whose answer is awaited, and answers under assembly.
    std::uint16_t transaction_ = 0;
    bool awaiting_ = false;
    QByteArray pending_;
    qint64 stale_ = 0;
};
