/*
 * Presents a serial channel and a TCP connection as one ByteLink. open() works out the target from
 * the stored address and picks the link; other calls then go to that link through active(), and
 * its signals are passed on as this object's own. The choice lasts until an open() that finds the
 * link closed, so a new address has no effect on an open one.
 */
#include "serial/portlink.h"

#include "link/tcplink.h"
#include "serial/serialchannel.h"

PortLink::PortLink(SerialChannel& serial, QObject* parent)
    : ByteLink(parent)
    , serial_(serial)
{
    attach(serial_);
}

// The serial channel is not owned and lives on, and tcp_ is destroyed after this body;
// disconnecting first keeps their signals from reaching a half-destroyed object.
PortLink::~PortLink()
{
    for (const QMetaObject::Connection& c : attached_)
        disconnect(c);
}

void PortLink::setAddress(const PortAddress& address)
{
    address_ = address;
}

// A device or network address counts as it stands. Otherwise the serial channel's device name
// decides: if it parses as a network address that is the target, else the COM number is.
PortAddress PortLink::target() const
{
    if (address_.kind == PortAddress::Kind::Device || address_.isNetwork())
        return address_;
    const PortAddress mapped = PortAddress::parse(serial_.deviceName());
    if (mapped.isNetwork())
        return mapped;
    PortAddress number;
    number.kind = PortAddress::Kind::ComNumber;
    number.comNumber = serial_.portNumber();
    return number;
}

ByteLink& PortLink::active() const
{
    if (onTcp_ && tcp_)
        return *tcp_;
    return serial_;
}

// Null while serial is in use, even if an earlier TcpLink is still kept.
TcpLink* PortLink::gateway() const
{
    return onTcp_ ? tcp_.get() : nullptr;
}

// Old connections go first, so one link at a time is heard and attaching the same link twice does
// not double its signals.
void PortLink::attach(ByteLink& link)
{
    for (const QMetaObject::Connection& c : attached_)
        disconnect(c);
    attached_.clear();
    attached_ << connect(&link, &ByteLink::received, this, &ByteLink::received)
              << connect(&link, &ByteLink::bytesSent, this, &ByteLink::bytesSent)
              << connect(&link, &ByteLink::deviceLost, this, &ByteLink::deviceLost)
              << connect(&link, &ByteLink::inputDropped, this, &ByteLink::inputDropped);
    if (auto* tcp = qobject_cast<TcpLink*>(&link)) {
        attached_ << connect(tcp, &TcpLink::connectionChanged, this, &PortLink::connectionChanged)
                  << connect(tcp, &TcpLink::staleAnswerDropped, this, &PortLink::staleAnswerDropped)
                  << connect(tcp, &TcpLink::sendRefused, this, &PortLink::sendRefused)
                  << connect(tcp, &TcpLink::wireSent, this, &PortLink::wireSent)
                  << connect(tcp, &TcpLink::wireReceived, this, &PortLink::wireReceived);
    } else {
        // On a serial line the payload is what goes over the wire, so the same two signals serve
        // both purposes.
        attached_ << connect(&link, &ByteLink::bytesSent, this, &PortLink::wireSent)
                  << connect(&link, &ByteLink::received, this, &PortLink::wireReceived);
    }
}

bool PortLink::open()
{
    if (isOpen())
        return true;
    const PortAddress to = target();
    if (to.isNetwork()) {
        const TcpLink::Framing framing =
            to.kind == PortAddress::Kind::ModbusTcp ? TcpLink::Framing::Mbap : TcpLink::Framing::Rtu;
        // An unchanged target reuses the TcpLink object; a different framing, host or port
        // replaces it.
        const bool same = tcp_ && tcp_->framing() == framing && tcp_->host() == to.host && tcp_->port() == to.port;
        if (!same)
            tcp_ = std::make_unique<TcpLink>(framing, to.host, to.port);
        // A reused link must be attached again after serial was in between. This comes before
        // tcp_->open(), so signals raised while opening are passed on.
        if (!same || !onTcp_)
            attach(*tcp_);
        onTcp_ = true;
        const bool opened = tcp_->open();
        emit connectionChanged();
        return opened;
    }
    // The TCP link is closed here, as isOpen() asked it above; it is kept for a later return.
    if (onTcp_) {
        onTcp_ = false;
        attach(serial_);
        emit connectionChanged();
    }
    serial_.setDevice(to.kind == PortAddress::Kind::Device ? to.device : QString());
    return serial_.open();
}

void PortLink::close()
{
    active().close();
}

bool PortLink::isOpen() const
{
    return active().isOpen();
}

bool PortLink::send(const QByteArray& bytes, qint64 quietUs)
{
    return active().send(bytes, quietUs);
}

qint64 PortLink::charTimeUs() const
{
    return active().charTimeUs();
}

bool PortLink::handsOverWholeReplies() const
{
    return active().handsOverWholeReplies();
}

ByteLink::OpenFailure PortLink::lastOpenFailure() const
{
    return active().lastOpenFailure();
}

QString PortLink::lastOpenError() const
{
    return active().lastOpenError();
}

// Once TCP is chosen its name stays until the next switch, even if setAddress() has stored another
// address.
QString PortLink::deviceName() const
{
    const PortAddress to = target();
    if (onTcp_ && tcp_)
        return tcp_->deviceName();
    if (to.isNetwork())
        return serial_.deviceName();
    return to.kind == PortAddress::Kind::Device ? to.device : serial_.deviceName();
}
