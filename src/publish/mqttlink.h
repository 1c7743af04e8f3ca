#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

class QSocketNotifier;
struct mosquitto;
struct mosquitto_message;

// One connection to an MQTT broker on libmosquitto, driven from the event
// loop of the thread that owns it: socket notifiers call its read and write,
// a timer its keep-alive. Nothing here waits for the network, so a broker
// that is down or slow costs the caller nothing but a queued message.
// Messages go out with QoS 1, in the order given; they wait in a bounded
// queue while the broker is away (the oldest dropped first, counted) and
// until the broker acknowledged them, so a connection lost in between sends
// them again after it is back. Connecting is retried after 1 s, doubling to
// 60 s.
class MqttLink final : public QObject {
    Q_OBJECT
public:
    static constexpr std::size_t QueueLimit = 10000;
    static constexpr int InFlightLimit = 20;
    static constexpr int FirstRetryMs = 1000;
    static constexpr int LastRetryMs = 60000;
    static constexpr int KeepAliveSeconds = 30;
    // A connection that has not been accepted in this time is given up and retried.
    static constexpr int ConnectTimeoutMs = 10000;

    struct Options {
        QString host;
        int port = 1883;
        bool tls = false;
        QString caFile; // with tls; the system's CAs when empty
        QString user;
        QString password;
        QString clientId;
        QByteArray willTopic; // none when empty
        QByteArray willPayload;
        std::vector<QByteArray> subscriptions; // QoS 1, made again on every connect
        bool retry = true; // false: one attempt, as a connection test makes
    };
    struct Message {
        QByteArray topic;
        QByteArray payload;
        bool retain = false;
    };
    enum class State { Idle, Connecting, Connected, Waiting, Closed };
    Q_ENUM(State)

    explicit MqttLink(Options options, QObject* parent = nullptr);
    ~MqttLink() override;

    // Starts connecting; nothing happens when already started.
    void start();
    // Queues a message behind the others and sends what the connection takes.
    void publish(Message message);
    // Queues these before everything waiting, in their order (what a
    // reconnect must say before the readings that waited).
    void publishFirst(std::vector<Message> messages);
    // Sends last (the "offline" before a clean exit) after what waits, then
    // disconnects, turning the event loop for at most timeoutMs. True when
    // everything went out and the broker took it.
    bool finish(const Message& last, int timeoutMs);
    // A clean disconnect at once, nothing more sent; no retry after it.
    void close();

    State state() const { return state_; }
    bool isConnected() const { return state_ == State::Connected; }
    // Waiting and not yet acknowledged.
    std::size_t queued() const { return queue_.size() + inFlight_.size(); }
    // Acknowledged by the broker.
    std::uint64_t sent() const { return sent_; }
    // Dropped from a full queue.
    std::uint64_t dropped() const { return dropped_; }
    // Why the last attempt failed or the connection was lost, in the current
    // language; empty after a successful connect until the next failure.
    QString lastError() const { return lastError_; }
    // The delay before the next attempt.
    int retryMs() const { return retryMs_; }

signals:
    void stateChanged(MqttLink::State state);
    // Only when the text changes, so a broker that stays away says so once.
    void errorChanged(const QString& error);
    void connected();
    void messageArrived(const QByteArray& topic, const QByteArray& payload);
    // A message was acknowledged or dropped.
    void countsChanged();

private:
    static void onConnect(mosquitto*, void* self, int rc);
    static void onDisconnect(mosquitto*, void* self, int rc);
    static void onPublish(mosquitto*, void* self, int mid);
    static void onMessage(mosquitto*, void* self, const mosquitto_message* message);

    void attempt();
    void afterLoop(int rc);
    void afterQueued();
    // The oldest waiting messages give way while there are too many.
    void dropOverflow();
    void pump();
    void updateWriteInterest();
    void tearDown(const QString& why);
    void setState(State state);
    void setError(const QString& error);
    QString errorText(int rc) const;

    Options options_;
    mosquitto* mosq_ = nullptr;
    std::unique_ptr<QSocketNotifier> readNotifier_;
    std::unique_ptr<QSocketNotifier> writeNotifier_;
    QTimer misc_;
    QTimer retry_;
    QTimer connectTimeout_;
    State state_ = State::Idle;
    bool started_ = false;
    bool finishing_ = false;
    int retryMs_ = FirstRetryMs;
    // Set by the callbacks, acted on once libmosquitto's call has returned.
    int connackRc_ = -1;
    bool lost_ = false;
    int lostRc_ = 0;

    std::deque<Message> queue_;
    struct Sent {
        int mid;
        Message message;
    };
    std::deque<Sent> inFlight_;
    std::uint64_t sent_ = 0;
    std::uint64_t dropped_ = 0;
    QString lastError_;
};
