/*
 * Carries Modbus RTU frames over a TCP socket, either as they are or wrapped as Modbus TCP. open()
 * blocks for the first connection; from then until close(), socket signals and two timers drive
 * the reconnecting. Outgoing frames pass through send(), and incoming bytes through onReadyRead(),
 * which in MBAP framing leaves it to takeMbap() to cut frames and match them to the last request.
 * Signals can run code that closes or deletes the link, so state is settled before them and
 * checked again after.
 */
#include "link/tcplink.h"

#include "link/linetime.h"
#include "modbus/mbap.h"

#include <QPointer>
#include <QTcpSocket>

#include <algorithm>

namespace {

// Errors not listed become Other, for which downText() adds the socket's own words.
TcpLink::Down downFor(QAbstractSocket::SocketError error)
{
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        return TcpLink::Down::Refused;
    case QAbstractSocket::HostNotFoundError:
        return TcpLink::Down::HostNotFound;
    case QAbstractSocket::SocketTimeoutError:
        return TcpLink::Down::NoAnswer;
    case QAbstractSocket::RemoteHostClosedError:
        return TcpLink::Down::Closed;
    default:
        return TcpLink::Down::Other;
    }
}

const std::uint8_t* bytesOf(const QByteArray& bytes)
{
    return reinterpret_cast<const std::uint8_t*>(bytes.constData());
}

QByteArray toBytes(const std::vector<std::uint8_t>& bytes)
{
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
}

} // namespace

TcpLink::TcpLink(Framing framing, const QString& host, int port, QObject* parent)
    : ByteLink(parent)
    , framing_(framing)
    , host_(host)
    , port_(port)
{
    connectWatch_.setSingleShot(true);
    connect(&connectWatch_, &QTimer::timeout, this, [this] {
        // A gateway that neither accepts nor refuses: powered off, or a
        // firewall that drops the packets.
        socket_->abort();
        onFailure(Down::NoAnswer);
    });
    retry_.setSingleShot(true);
    connect(&retry_, &QTimer::timeout, this, &TcpLink::startAttempt);
}

TcpLink::~TcpLink()
{
    close();
}

QString TcpLink::deviceName() const
{
    return QStringLiteral("%1://%2:%3")
        .arg(framing_ == Framing::Rtu ? QStringLiteral("rtu+tcp") : QStringLiteral("tcp"),
             host_.contains(QLatin1Char(':')) ? QStringLiteral("[%1]").arg(host_) : host_)
        .arg(port_);
}

QString TcpLink::downText(Down down, const QString& host)
{
    switch (down) {
    case Down::None:
        return {};
    case Down::Refused:
        return tr("网关拒绝连接");
    case Down::NoAnswer:
        return tr("网关无应答");
    case Down::HostNotFound:
        return tr("找不到主机 %1").arg(host);
    case Down::Closed:
        return tr("连接被关闭");
    case Down::Garbled:
        return tr("网关应答无效");
    case Down::Other:
        break;
    }
    return tr("网络错误");
}

QString TcpLink::downText() const
{
    QString text = downText(down_, host_);
    if (down_ == Down::Other && socket_ && !socket_->errorString().isEmpty())
        text += QStringLiteral(" (%1)").arg(socket_->errorString());
    return text;
}

bool TcpLink::isConnected() const
{
    // The socket may still say connected while it reports the peer's close.
    return open_ && down_ == Down::None && !retry_.isActive() && !connectWatch_.isActive() && socket_
           && socket_->state() == QAbstractSocket::ConnectedState;
}

// Delays are at least 1 ms, and the last is never below the first. A retry already running keeps
// its wait.
void TcpLink::setRetryDelays(int firstMs, int lastMs)
{
    firstRetryMs_ = std::max(1, firstMs);
    lastRetryMs_ = std::max(firstRetryMs_, lastMs);
    retryMs_ = firstRetryMs_;
}

// Blocks the caller for up to ConnectTimeoutMs. If this first connection fails, open_ stays false
// and no retry is scheduled; the caller has to open again.
bool TcpLink::open()
{
    if (open_)
        return true;
    // The socket is made once and kept across close() and open(), so its signals are not connected
    // twice.
    if (!socket_) {
        socket_ = new QTcpSocket(this);
        connect(socket_, &QTcpSocket::connected, this, &TcpLink::onConnected);
        connect(socket_, &QTcpSocket::readyRead, this, &TcpLink::onReadyRead);
        connect(socket_, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
            if (!waiting_)
                onFailure(downFor(error));
        });
        connect(socket_, &QTcpSocket::disconnected, this, [this] {
            if (!waiting_)
                onFailure(Down::Closed);
        });
    }
    openFailure_ = OpenFailure::None;
    openError_.clear();
    retryMs_ = firstRetryMs_;
    pending_.clear();
    awaiting_ = false;
    stale_ = 0;
    // While open() waits, the error and disconnect handlers stay silent, because the result is
    // reported here.
    waiting_ = true;
    socket_->connectToHost(host_, quint16(port_));
    const bool connected = socket_->waitForConnected(ConnectTimeoutMs);
    waiting_ = false;
    if (!connected) {
        const Down why = downFor(socket_->error());
        socket_->abort();
        // Set before downText(), which reads down_ to choose its words.
        down_ = why;
        openError_ = downText();
        openFailure_ = why == Down::HostNotFound ? OpenFailure::Missing : OpenFailure::Other;
        emit connectionChanged();
        return false;
    }
    open_ = true;
    // The connected signal already came during the wait, but onConnected() turned back because
    // open_ was still false. This call sets the socket options and clears the failure state.
    onConnected();
    return true;
}

void TcpLink::close()
{
    if (!open_)
        return;
    // Cleared first, so that onFailure() cannot schedule a retry for a link being closed.
    open_ = false;
    retry_.stop();
    connectWatch_.stop();
    nextAttempt_ = {};
    if (socket_) {
        waiting_ = true; // a close asked for is no failure
        socket_->abort();
        waiting_ = false;
    }
    pending_.clear();
    awaiting_ = false;
    down_ = Down::None;
    emit connectionChanged();
}

// Runs when the retry timer fires. Bytes left from the old connection are dropped, since they
// cannot be continued by the new one. down_ keeps the last reason until onConnected() clears it.
void TcpLink::startAttempt()
{
    if (!open_)
        return;
    nextAttempt_ = {};
    socket_->abort();
    pending_.clear();
    awaiting_ = false;
    // Nothing waits for this attempt as open() does, so the timer bounds it.
    connectWatch_.start(ConnectTimeoutMs);
    socket_->connectToHost(host_, quint16(port_));
    emit connectionChanged();
}

void TcpLink::onConnected()
{
    connectWatch_.stop();
    if (!open_)
        return;
    // Requests are small and answered one at a time: Nagle would hold each
    // one back for the answer to the one before. Keep-alive finds a gateway
    // that went away without closing.
    socket_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    socket_->setSocketOption(QAbstractSocket::KeepAliveOption, 1);
    // A connection that succeeds puts the next wait back to the shortest.
    retryMs_ = firstRetryMs_;
    down_ = Down::None;
    nextAttempt_ = {};
    emit connectionChanged();
}

// One break can raise both an error and a disconnect. The running retry timer turns the second
// away, so the first reason stands and the delay doubles only once.
void TcpLink::onFailure(Down reason)
{
    if (!open_ || retry_.isActive())
        return;
    connectWatch_.stop();
    down_ = reason;
    pending_.clear();
    awaiting_ = false;
    scheduleRetry();
}

void TcpLink::scheduleRetry()
{
    // The wait doubles up to the limit: after setRetryDelays(1000, 5000) it is 1000, 2000, 4000,
    // then 5000 ms each time.
    const int wait = retryMs_;
    retryMs_ = std::min(retryMs_ * 2, lastRetryMs_);
    nextAttempt_ = QDateTime::currentDateTime().addMSecs(wait);
    retry_.start(wait);
    emit connectionChanged();
}

// The silence asked for is ignored, as a TCP stream carries no gaps between frames. With MBAP only
// the latest request can be matched: sending again makes the answer to the one before stale.
bool TcpLink::send(const QByteArray& bytes, qint64)
{
    if (!open_ || !isConnected() || bytes.isEmpty())
        return false;
    QByteArray wire = bytes;
    if (framing_ == Framing::Mbap) {
        // Wraps from 65535 to 0. It is stored only once the frame could be wrapped, so a refused
        // text command leaves an outstanding request matchable.
        const std::uint16_t transaction = std::uint16_t(transaction_ + 1);
        const auto adu = Mbap::fromRtu(bytesOf(bytes), std::size_t(bytes.size()), transaction);
        if (!adu) {
            emit sendRefused(bytes, tr("Modbus TCP 不能传送文本命令，请用 rtu+tcp:// 地址"));
            return false;
        }
        transaction_ = transaction;
        awaiting_ = true;
        wire = toBytes(*adu);
    }
    if (socket_->write(wire) != wire.size())
        return false;
    // Pushes the bytes out now instead of at the next turn of the event loop, so the time taken
    // below is close to the real one.
    socket_->flush();
    const qint64 at = lineTimeNowUs();
    const QPointer<TcpLink> alive(this);
    emit wireSent(wire, at);
    if (alive)
        emit bytesSent(bytes, at);
    return true;
}

void TcpLink::onReadyRead()
{
    const QByteArray bytes = socket_->readAll();
    if (bytes.isEmpty() || !open_)
        return;
    const qint64 at = lineTimeNowUs();
    if (framing_ == Framing::Rtu) {
        // The session assembles RTU frames by their length and CRC, however
        // the segments split or merge them.
        const QPointer<TcpLink> alive(this);
        emit wireReceived(bytes, at);
        if (alive)
            emit received(bytes, at);
        return;
    }
    // A segment may hold part of a frame or several, so bytes gather here until a whole one can be
    // cut off.
    pending_.append(bytes);
    takeMbap(at);
}

void TcpLink::takeMbap(qint64 at)
{
    const QPointer<TcpLink> alive(this);
    while (alive && open_ && !pending_.isEmpty()) {
        const Mbap::Head head = Mbap::head(bytesOf(pending_), std::size_t(pending_.size()));
        if (head.state == Mbap::Head::State::Partial)
            return;
        if (head.state == Mbap::Head::State::Invalid) {
            // No frame boundary can be trusted after this: start afresh.
            const QByteArray garbage = pending_;
            pending_.clear();
            emit wireReceived(garbage, at);
            if (!alive || !open_)
                return;
            socket_->abort();
            onFailure(Down::Garbled);
            return;
        }
        // The frame leaves pending_ before any signal, so a slot that closes or sends meets a
        // consistent buffer.
        const QByteArray adu = pending_.left(qsizetype(head.size));
        pending_.remove(0, qsizetype(head.size));
        emit wireReceived(adu, at);
        if (!alive || !open_)
            return;
        // If request 7 was given up and 8 is out, an answer numbered 7 is counted and dropped
        // while 8 stays awaited. A second answer to 8 is dropped too, since awaiting_ is false by
        // then.
        if (!awaiting_ || head.transaction != transaction_) {
            // A late answer to a request the session has given up on.
            ++stale_;
            emit staleAnswerDropped(stale_);
            continue;
        }
        // Cleared before the signal, because a slot may send the next request from inside it,
        // which sets the flag again.
        awaiting_ = false;
        emit received(toBytes(Mbap::toRtu(bytesOf(adu), std::size_t(adu.size()))), at);
    }
}
