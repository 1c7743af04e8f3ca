/*
 * Drives one MQTT connection from the owner's event loop: socket notifiers and a one-second timer
 * call libmosquitto's loop functions and pass the result to afterLoop. The library's callbacks
 * record connects and losses in connackRc_, lost_ and lostRc_, and afterLoop decides from these
 * whether the link is up, refused or lost. A message moves from queue_ to inFlight_ in pump and
 * leaves in onPublish. Failures end in tearDown, which puts unacknowledged messages back and arms
 * the retry timer or closes the link.
 */
#include "publish/mqttlink.h"

#include <mosquitto.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QLoggingCategory>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <mutex>

Q_LOGGING_CATEGORY(lcMqtt, "meter.mqtt", QtWarningMsg)

namespace {

void initLibrary()
{
    static std::once_flag once;
    std::call_once(once, [] { mosquitto_lib_init(); });
}

} // namespace

MqttLink::MqttLink(Options options, QObject* parent)
    : QObject(parent)
    , options_(std::move(options))
{
    initLibrary();
    misc_.setInterval(1000);
    connect(&misc_, &QTimer::timeout, this, [this] {
        if (!mosq_)
            return;
        afterLoop(mosquitto_loop_misc(mosq_));
    });
    retry_.setSingleShot(true);
    connect(&retry_, &QTimer::timeout, this, &MqttLink::attempt);
    connectTimeout_.setSingleShot(true);
    connectTimeout_.setInterval(ConnectTimeoutMs);
    connect(&connectTimeout_, &QTimer::timeout, this, [this] {
        if (state_ == State::Connecting)
            tearDown(QCoreApplication::translate("MqttLink", "代理 %1:%2 没有在 %3 秒内接受连接")
                         .arg(options_.host)
                         .arg(options_.port)
                         .arg(ConnectTimeoutMs / 1000));
    });
}

MqttLink::~MqttLink()
{
    readNotifier_.reset();
    writeNotifier_.reset();
    if (mosq_)
        mosquitto_destroy(mosq_);
}

void MqttLink::start()
{
    if (started_)
        return;
    started_ = true;
    attempt();
}

void MqttLink::publish(Message message)
{
    queue_.push_back(std::move(message));
    afterQueued();
}

// Pushes to the front in reverse so the given order survives: a, b before x goes in as b, then a,
// leaving a, b, x. Messages already in flight are not overtaken.
void MqttLink::publishFirst(std::vector<Message> messages)
{
    // Outside the bound: the oldest reading gives way, never these.
    for (auto it = messages.rbegin(); it != messages.rend(); ++it)
        queue_.push_front(std::move(*it));
    pump();
}

// Trims before pumping, so with 10000 waiting one more message drops the oldest. Drops are
// signalled here, acknowledgements by onPublish.
void MqttLink::afterQueued()
{
    const std::uint64_t before = dropped_;
    dropOverflow();
    pump();
    if (dropped_ != before)
        emit countsChanged();
}

void MqttLink::dropOverflow()
{
    while (queue_.size() > QueueLimit) {
        queue_.pop_front();
        ++dropped_;
    }
}

// Builds a fresh client for each try. Credentials, will and TLS must be set before connecting
// because they shape the handshake. The session is clean, so afterLoop has to subscribe again.
void MqttLink::attempt()
{
    if (finishing_ || state_ == State::Closed)
        return;
    mosq_ = mosquitto_new(options_.clientId.isEmpty() ? nullptr : options_.clientId.toUtf8().constData(), true, this);
    if (!mosq_) {
        tearDown(QCoreApplication::translate("MqttLink", "内存不足"));
        return;
    }
    mosquitto_connect_callback_set(mosq_, &MqttLink::onConnect);
    mosquitto_disconnect_callback_set(mosq_, &MqttLink::onDisconnect);
    mosquitto_publish_callback_set(mosq_, &MqttLink::onPublish);
    mosquitto_message_callback_set(mosq_, &MqttLink::onMessage);
    mosquitto_max_inflight_messages_set(mosq_, InFlightLimit);
    if (!options_.user.isEmpty())
        mosquitto_username_pw_set(mosq_, options_.user.toUtf8().constData(),
                                  options_.password.isEmpty() ? nullptr : options_.password.toUtf8().constData());
    if (!options_.willTopic.isEmpty())
        mosquitto_will_set(mosq_, options_.willTopic.constData(), int(options_.willPayload.size()),
                           options_.willPayload.constData(), 1, true);
    if (options_.tls) {
        int rc = MOSQ_ERR_SUCCESS;
        if (options_.caFile.isEmpty())
            rc = mosquitto_int_option(mosq_, MOSQ_OPT_TLS_USE_OS_CERTS, 1);
        else
            rc = mosquitto_tls_set(mosq_, QFile::encodeName(options_.caFile).constData(), nullptr, nullptr, nullptr, nullptr);
        if (rc != MOSQ_ERR_SUCCESS) {
            tearDown(QCoreApplication::translate("MqttLink", "无法使用 CA 文件 %1").arg(options_.caFile));
            return;
        }
    }
    connackRc_ = -1;
    lost_ = false;
    setState(State::Connecting);
    // errorText reads errno for MOSQ_ERR_ERRNO, so a stale value must not linger here.
    errno = 0;
    const int rc = mosquitto_connect_async(mosq_, options_.host.toUtf8().constData(), options_.port, KeepAliveSeconds);
    if (rc != MOSQ_ERR_SUCCESS) {
        tearDown(errorText(rc));
        return;
    }
    // Success so far means the connection was started, not accepted; that is learnt from the
    // CONNACK in afterLoop.
    const int fd = mosquitto_socket(mosq_);
    if (fd < 0) {
        tearDown(errorText(MOSQ_ERR_NO_CONN));
        return;
    }
    readNotifier_ = std::make_unique<QSocketNotifier>(qintptr(fd), QSocketNotifier::Read);
    connect(readNotifier_.get(), &QSocketNotifier::activated, this, [this] {
        if (mosq_)
            afterLoop(mosquitto_loop_read(mosq_, 1));
    });
    writeNotifier_ = std::make_unique<QSocketNotifier>(qintptr(fd), QSocketNotifier::Write);
    connect(writeNotifier_.get(), &QSocketNotifier::activated, this, [this] {
        if (mosq_)
            afterLoop(mosquitto_loop_write(mosq_, 1));
    });
    misc_.start();
    connectTimeout_.start();
    updateWriteInterest();
}

// Acts on the result of a loop call and on what the callbacks recorded during it. Destroying the
// client inside a callback would pull it from under the library, so that waits until here. A
// refusal is checked before a loss, which would hide the reason.
void MqttLink::afterLoop(int rc)
{
    // The signals and library calls below can overwrite errno before errorText needs it.
    const int savedErrno = errno;
    if (!mosq_)
        return;
    if (connackRc_ > 0) {
        const int refused = connackRc_;
        connackRc_ = -1;
        // CONNACK codes and library error codes overlap, so the refusal is negated: 5 goes in as
        // -5 and is reported as not authorised.
        tearDown(QCoreApplication::translate("MqttLink", "代理拒绝连接：%1").arg(errorText(-refused)));
        return;
    }
    if (connackRc_ == 0 && state_ == State::Connecting) {
        connackRc_ = -1;
        connectTimeout_.stop();
        // The delay falls back to 1 s after an accepted CONNACK, not after a mere TCP connect, so
        // a broker that keeps refusing still meets growing delays.
        retryMs_ = FirstRetryMs;
        setError(QString());
        setState(State::Connected);
        for (const QByteArray& topic : options_.subscriptions)
            mosquitto_subscribe(mosq_, nullptr, topic.constData(), 1);
        emit connected();
        if (!mosq_)
            return;
    }
    // MOSQ_ERR_NO_CONN is tolerated while connecting, where the connect timeout bounds the wait. A
    // loss seen by onDisconnect counts even when the loop call itself returned success.
    if (lost_ || (rc != MOSQ_ERR_SUCCESS && !(rc == MOSQ_ERR_NO_CONN && state_ == State::Connecting))) {
        errno = savedErrno;
        tearDown(errorText(lost_ && rc == MOSQ_ERR_SUCCESS ? (lostRc_ ? lostRc_ : MOSQ_ERR_CONN_LOST) : rc));
        return;
    }
    pump();
}

// Hands over messages until 20 are unacknowledged; the rest stay in queue_, where publishFirst can
// still go ahead of them. After a failed publish the message stays at the front, which keeps the
// order.
void MqttLink::pump()
{
    if (!mosq_)
        return;
    while (state_ == State::Connected && !queue_.empty() && int(inFlight_.size()) < InFlightLimit) {
        const Message& m = queue_.front();
        int mid = 0;
        const int rc = mosquitto_publish(mosq_, &mid, m.topic.constData(), int(m.payload.size()), m.payload.constData(), 1, m.retain);
        if (rc != MOSQ_ERR_SUCCESS) {
            qCDebug(lcMqtt) << "publish failed" << rc;
            break;
        }
        inFlight_.push_back({mid, std::move(queue_.front())});
        queue_.pop_front();
    }
    updateWriteInterest();
}

// A socket is writable nearly all the time, so a notifier left enabled with nothing to send would
// keep waking the event loop.
void MqttLink::updateWriteInterest()
{
    if (writeNotifier_)
        writeNotifier_->setEnabled(mosq_ && mosquitto_want_write(mosq_));
}

// Ends the current client, if there is one, then goes to Closed or to Waiting with a retry due.
// The notifiers go first because mosquitto_destroy closes the socket they watch. An empty why
// leaves lastError_ as it was.
void MqttLink::tearDown(const QString& why)
{
    readNotifier_.reset();
    writeNotifier_.reset();
    misc_.stop();
    connectTimeout_.stop();
    if (mosq_) {
        mosquitto_destroy(mosq_);
        mosq_ = nullptr;
    }
    // What the broker has not acknowledged goes again, first and in order.
    while (!inFlight_.empty()) {
        // Back to front keeps the order: A, B in flight and C waiting become A, B, C.
        queue_.push_front(std::move(inFlight_.back().message));
        inFlight_.pop_back();
    }
    dropOverflow();
    if (!why.isEmpty())
        setError(why);
    if (finishing_ || !options_.retry) {
        setState(State::Closed);
        return;
    }
    setState(State::Waiting);
    // Successive failures wait 1, 2, 4, 8, 16, 32 and then 60 s, as 64 is capped.
    retry_.start(retryMs_);
    retryMs_ = qMin(retryMs_ * 2, LastRetryMs);
}

// Waits in a local event loop until nothing is queued or in flight, the link falls to Waiting or
// Closed, or the deadline passes.
bool MqttLink::finish(const Message& last, int timeoutMs)
{
    if (!started_ || state_ == State::Closed)
        return false;
    publish(last);
    const auto done = [this] { return isConnected() && queued() == 0; };
    // A broker that is away now is not waited for: its last will tells the rest.
    if (!done() && state_ != State::Waiting) {
        QEventLoop loop;
        QTimer deadline;
        deadline.setSingleShot(true);
        connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
        const auto check = [&] {
            if (done() || state_ == State::Waiting || state_ == State::Closed)
                loop.quit();
        };
        connect(this, &MqttLink::countsChanged, &loop, check);
        connect(this, &MqttLink::stateChanged, &loop, check);
        deadline.start(timeoutMs);
        loop.exec();
    }
    // Read before close, which changes the state and would make done false.
    const bool delivered = done();
    close();
    return delivered;
}

// The broker discards the last will on a DISCONNECT, so one is sent when connected. At most ten
// write rounds push it out. finishing_ stays set, so no attempt follows.
void MqttLink::close()
{
    finishing_ = true;
    retry_.stop();
    if (mosq_ && isConnected()) {
        mosquitto_disconnect(mosq_);
        for (int i = 0; i < 10 && mosquitto_want_write(mosq_); ++i)
            if (mosquitto_loop_write(mosq_, 1) != MOSQ_ERR_SUCCESS)
                break;
    }
    tearDown(QString());
}

void MqttLink::setState(State state)
{
    if (state_ == state)
        return;
    state_ = state;
    emit stateChanged(state);
}

void MqttLink::setError(const QString& error)
{
    if (lastError_ == error)
        return;
    lastError_ = error;
    if (!error.isEmpty())
        qCDebug(lcMqtt) << error;
    emit errorChanged(error);
}

// Negative codes are CONNACK refusals, others are MOSQ_ERR values. MOSQ_ERR_ERRNO is explained by
// errno, so the caller must have kept it intact.
QString MqttLink::errorText(int rc) const
{
    const QString where = QStringLiteral("%1:%2").arg(options_.host).arg(options_.port);
    if (rc < 0) {
        // A CONNACK's refusal.
        switch (-rc) {
        case 1:
            return QCoreApplication::translate("MqttLink", "协议版本不被接受");
        case 2:
            return QCoreApplication::translate("MqttLink", "客户端标识不被接受");
        case 3:
            return QCoreApplication::translate("MqttLink", "服务不可用");
        case 4:
            return QCoreApplication::translate("MqttLink", "用户名或密码错误");
        case 5:
            return QCoreApplication::translate("MqttLink", "未授权（用户名或密码错误）");
        default:
            return QString::fromUtf8(mosquitto_connack_string(-rc));
        }
    }
    switch (rc) {
    case MOSQ_ERR_ERRNO:
        if (options_.tls && errno == EPROTO)
            return QCoreApplication::translate("MqttLink", "与 %1 的 TLS 握手失败（证书不被信任或与主机名不符）").arg(where);
        return QCoreApplication::translate("MqttLink", "无法连接代理 %1：%2").arg(where, QString::fromLocal8Bit(std::strerror(errno)));
    case MOSQ_ERR_EAI:
        return QCoreApplication::translate("MqttLink", "找不到主机 %1").arg(options_.host);
    case MOSQ_ERR_TLS:
    case MOSQ_ERR_TLS_HANDSHAKE:
        return QCoreApplication::translate("MqttLink", "与 %1 的 TLS 握手失败（证书不被信任或与主机名不符）").arg(where);
    case MOSQ_ERR_CONN_LOST:
    case MOSQ_ERR_NO_CONN:
    case MOSQ_ERR_KEEPALIVE:
        return QCoreApplication::translate("MqttLink", "与代理 %1 的连接断开").arg(where);
    default:
        return QCoreApplication::translate("MqttLink", "与代理 %1 通信失败：%2").arg(where, QString::fromUtf8(mosquitto_strerror(rc)));
    }
}

void MqttLink::onConnect(mosquitto*, void* self, int rc)
{
    static_cast<MqttLink*>(self)->connackRc_ = rc;
}

void MqttLink::onDisconnect(mosquitto*, void* self, int rc)
{
    auto* link = static_cast<MqttLink*>(self);
    link->lost_ = true;
    link->lostRc_ = rc;
}

void MqttLink::onPublish(mosquitto*, void* self, int mid)
{
    auto* link = static_cast<MqttLink*>(self);
    for (auto it = link->inFlight_.begin(); it != link->inFlight_.end(); ++it) {
        if (it->mid == mid) {
            link->inFlight_.erase(it);
            ++link->sent_;
            // Told once libmosquitto's call returns: a handler may publish.
            QMetaObject::invokeMethod(link, &MqttLink::countsChanged, Qt::QueuedConnection);
            return;
        }
    }
}

// Topic and payload are copied because the library frees the message after the callback. The
// queued call lets handlers publish or close outside the library's call.
void MqttLink::onMessage(mosquitto*, void* self, const mosquitto_message* message)
{
    auto* link = static_cast<MqttLink*>(self);
    const QByteArray topic(message->topic);
    const QByteArray payload(static_cast<const char*>(message->payload), message->payloadlen);
    QMetaObject::invokeMethod(link, [link, topic, payload] { emit link->messageArrived(topic, payload); }, Qt::QueuedConnection);
}
