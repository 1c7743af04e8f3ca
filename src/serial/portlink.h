#pragma once

#include "link/bytelink.h"
#include "link/portaddress.h"

#include <memory>

class SerialChannel;
class TcpLink;

// The line the operator named, whatever carries it: the serial channel, or a
// gateway when the address (given, or the [ports] mapping of the channel's COM
// number) is tcp:// or rtu+tcp://. Chosen at every open(), so the window and
// the command line open any line the same way.
class PortLink final : public ByteLink {
    Q_OBJECT
public:
    // serial carries serial lines and names the COM number; it must outlive this.
    explicit PortLink(SerialChannel& serial, QObject* parent = nullptr);
    ~PortLink() override;

    // A device path or network address given as such; Invalid (the default)
    // or a COM number leaves the choice to the serial channel's COM number.
    void setAddress(const PortAddress& address);
    // What the next open() opens.
    PortAddress target() const;

    bool open() override;
    void close() override;
    bool isOpen() const override;
    bool send(const QByteArray& bytes, qint64 quietUs) override;
    qint64 charTimeUs() const override;
    bool handsOverWholeReplies() const override;
    OpenFailure lastOpenFailure() const override;
    QString lastOpenError() const override;
    QString deviceName() const override;

    SerialChannel& serial() const { return serial_; }
    // The gateway link of the last open() to a network address, else null.
    TcpLink* gateway() const;
    bool isNetwork() const { return gateway() != nullptr; }

signals:
    // The gateway's connection changed (see TcpLink::connectionChanged).
    void connectionChanged();
    void staleAnswerDropped(qint64 total);
    void sendRefused(const QByteArray& bytes, const QString& reason);
    // The bytes on the wire, where they differ from what the session sends
    // and takes (Modbus TCP); on a serial line the same as bytesSent/received.
    void wireSent(const QByteArray& bytes, qint64 lineTimeUs);
    void wireReceived(const QByteArray& bytes, qint64 lineTimeUs);

private:
    ByteLink& active() const;
    void attach(ByteLink& link);

    SerialChannel& serial_;
    PortAddress address_;
    std::unique_ptr<TcpLink> tcp_;
    bool onTcp_ = false;
    QList<QMetaObject::Connection> attached_;
};
