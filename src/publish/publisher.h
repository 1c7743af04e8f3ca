#pragma once

#include "publish/meterpayload.h"
#include "publish/mqttlink.h"
#include "publish/publishsettings.h"
#include "session/meterreading.h"

#include <QJsonObject>
#include <QObject>
#include <QString>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

// Publishes the readings of the meters on a line to an MQTT broker: per
// meter, its state (retained), its availability ("online" while it answers,
// "offline" when it stops, as the broker's last will, and before a clean
// stop) and Home Assistant's discovery configs (again whenever Home Assistant
// says it is back). Each meter has a connection of its own, made at its first
// reading, because the broker keeps one last will per connection. Fed by the
// session's signals; never waits for the broker.
class MqttPublisher final : public QObject {
    Q_OBJECT
public:
    // How long a clean stop waits for the broker to take what is queued.
    static constexpr int StopTimeoutMs = 3000;

    explicit MqttPublisher(PublishSettings settings, QObject* parent = nullptr);
    ~MqttPublisher() override;

    // A reading of one meter (LineSession::reading).
    void onReading(const MeterReading& reading);
    // The meter at deviceId stopped answering, or its line went away or was
    // closed: it is unavailable until its next reading.
    void onMeterSilent(int deviceId);
    // An event of a meter (an alarm, say) as one JSON object on
    // <prefix>/<meter>/event, QoS 1, not retained. One from a meter that has
    // not been read yet waits for its first reading.
    void publishEvent(int deviceId, const QJsonObject& event);

    // "offline" for every meter, what is queued sent, then a clean
    // disconnect; at most StopTimeoutMs. True when the broker took it all.
    bool stop();

    // The live state across the meters' connections.
    struct Status {
        int meters = 0;
        int connected = 0;
        std::size_t queued = 0;
        std::uint64_t sent = 0;
        std::uint64_t dropped = 0;
        QString lastError;
    };
    Status status() const;
    const PublishSettings& settings() const { return settings_; }
    // The topic name of the meter at deviceId; empty before its first reading.
    QString meterName(int deviceId) const;

signals:
    void statusChanged();
    // A new error text of a connection (said once, not per retry).
    void errorChanged(const QString& error);

private:
    struct Meter {
        QString name;
        std::unique_ptr<MqttLink> link;
        bool available = false;
        qint64 lastStateMs = 0;
        bool stateSent = false;
    };

    Meter& meterFor(const MeterReading& reading);
    void announce(Meter& meter);
    std::vector<MqttLink::Message> discoveryMessages(const Meter& meter) const;
    void setAvailable(Meter& meter, bool available);

    PublishSettings settings_;
    std::map<int, Meter> meters_;
    std::map<int, std::vector<QJsonObject>> pendingEvents_;
    QString lastError_;
    bool stopped_ = false;
};
