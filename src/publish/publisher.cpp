/*
 * Turns meter readings and events into MQTT messages over one MqttLink per device id. A reading
 * makes or replaces the link in meterFor, marks the meter available, publishes its state when the
 * cadence allows, and releases events held in pendingEvents_. When a link connects, announce puts
 * the discovery configs and the current availability ahead of what waited. stop finishes the
 * links, after which readings and events are ignored.
 */
#include "publish/publisher.h"

#include "link/linetime.h"

#include <QJsonDocument>
#include <QRandomGenerator>

#include <chrono>

#ifndef METERHOST_VERSION
#define METERHOST_VERSION "0"
#endif

namespace {

constexpr std::size_t PendingEventLimit = 100;

// Monotonic, so a change of the wall clock cannot stall or hurry the cadence.
qint64 steadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

const QByteArray Online = QByteArrayLiteral("online");
const QByteArray Offline = QByteArrayLiteral("offline");

} // namespace

MqttPublisher::MqttPublisher(PublishSettings settings, QObject* parent)
    : QObject(parent)
    , settings_(std::move(settings))
{
}

MqttPublisher::~MqttPublisher()
{
    stop();
}

// Finds the entry by device id and makes a new link when there is none or the name has changed.
// Replacing one turns the event loop in finish, for up to StopTimeoutMs.
MqttPublisher::Meter& MqttPublisher::meterFor(const MeterReading& reading)
{
    const QString name = MeterPayload::meterName(reading);
    Meter& meter = meters_[reading.deviceId];
    if (meter.link && meter.name == name)
        return meter;
    if (meter.link) {
        // Another meter answers at this address now: the old one is gone.
        meter.link->finish({MeterPayload::availabilityTopic(settings_.prefix, meter.name), Offline, true}, StopTimeoutMs);
        meter.link.reset();
    }
    // Starts from a blank entry, so the new meter's first reading sends availability and state
    // whatever the cadence.
    meter = Meter();
    meter.name = name;
    MqttLink::Options options;
    options.host = settings_.broker.host;
    options.port = settings_.broker.port;
    options.tls = settings_.broker.tls;
    options.caFile = settings_.caFile;
    options.user = settings_.user;
    options.password = settings_.password;
    // Unique per run, so that two programs publishing one meter do not throw
    // each other off the broker.
    options.clientId = QStringLiteral("meterhost-%1-%2").arg(name).arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
    options.willTopic = MeterPayload::availabilityTopic(settings_.prefix, name);
    options.willPayload = Offline;
    if (settings_.discovery)
        options.subscriptions.push_back(QByteArray(MeterPayload::HomeAssistantStatusTopic));
    meter.link = std::make_unique<MqttLink>(std::move(options));
    MqttLink* link = meter.link.get();
    const int deviceId = reading.deviceId;
    connect(link, &MqttLink::connected, this, [this, deviceId] {
        const auto it = meters_.find(deviceId);
        if (it != meters_.end())
            announce(it->second);
    });
    connect(link, &MqttLink::messageArrived, this, [this, deviceId](const QByteArray& topic, const QByteArray& payload) {
        const auto it = meters_.find(deviceId);
        if (it != meters_.end() && settings_.discovery && topic == MeterPayload::HomeAssistantStatusTopic && payload == Online)
            it->second.link->publishFirst(discoveryMessages(it->second));
    });
    // An empty text, sent on recovery, leaves lastError_ in place, so status still tells the last
    // failure.
    connect(link, &MqttLink::errorChanged, this, [this](const QString& error) {
        if (!error.isEmpty()) {
            lastError_ = error;
            emit errorChanged(error);
        }
        emit statusChanged();
    });
    connect(link, &MqttLink::stateChanged, this, &MqttPublisher::statusChanged);
    connect(link, &MqttLink::countsChanged, this, &MqttPublisher::statusChanged);
    // Started after the signals are connected, since the first attempt can fail and emit before
    // start returns.
    link->start();
    return meter;
}

void MqttPublisher::announce(Meter& meter)
{
    // Before anything queued while the broker was away: the broker may have
    // told the last will meanwhile.
    std::vector<MqttLink::Message> first = discoveryMessages(meter);
    first.push_back({MeterPayload::availabilityTopic(settings_.prefix, meter.name), meter.available ? Online : Offline, true});
    meter.link->publishFirst(std::move(first));
}

std::vector<MqttLink::Message> MqttPublisher::discoveryMessages(const Meter& meter) const
{
    std::vector<MqttLink::Message> messages;
    if (!settings_.discovery)
        return messages;
    for (const MeterPayload::Message& config : MeterPayload::discoveryConfigs(settings_.prefix, meter.name, QStringLiteral(METERHOST_VERSION)))
        messages.push_back({config.topic, config.payload, true});
    return messages;
}

// Publishes changes only. The flag is kept even while the broker is away, and announce sends it on
// reconnect.
void MqttPublisher::setAvailable(Meter& meter, bool available)
{
    if (meter.available == available)
        return;
    meter.available = available;
    meter.link->publish({MeterPayload::availabilityTopic(settings_.prefix, meter.name), available ? Online : Offline, true});
}

void MqttPublisher::onReading(const MeterReading& reading)
{
    if (stopped_)
        return;
    Meter& meter = meterFor(reading);
    setAvailable(meter, true);
    const qint64 now = steadyMs();
    // With a cadence of 10, a reading 4 s after the last state is skipped and one at exactly 10 s
    // goes out; 0 or less publishes every reading.
    if (!meter.stateSent || settings_.cadenceSeconds <= 0 || now - meter.lastStateMs >= qint64(settings_.cadenceSeconds) * 1000) {
        const QDateTime time = reading.lineTimeUs >= 0 ? lineTimeToDateTime(reading.lineTimeUs) : QDateTime::currentDateTime();
        meter.link->publish({MeterPayload::stateTopic(settings_.prefix, meter.name), MeterPayload::stateJson(reading, time), true});
        meter.lastStateMs = now;
        meter.stateSent = true;
    }
    const auto pending = pendingEvents_.find(reading.deviceId);
    if (pending != pendingEvents_.end()) {
        // The link exists by now, so publishEvent sends these instead of holding them again.
        const std::vector<QJsonObject> events = std::move(pending->second);
        pendingEvents_.erase(pending);
        for (const QJsonObject& event : events)
            publishEvent(reading.deviceId, event);
    }
}

void MqttPublisher::onMeterSilent(int deviceId)
{
    const auto it = meters_.find(deviceId);
    if (it != meters_.end() && it->second.link)
        setAvailable(it->second, false);
}

void MqttPublisher::publishEvent(int deviceId, const QJsonObject& event)
{
    if (stopped_)
        return;
    const auto it = meters_.find(deviceId);
    // The topic needs the meter's name, which is known after a reading. Until then up to 100
    // events are held per id, and event 101 pushes out the first.
    if (it == meters_.end() || !it->second.link) {
        std::vector<QJsonObject>& pending = pendingEvents_[deviceId];
        if (pending.size() >= PendingEventLimit)
            pending.erase(pending.begin());
        pending.push_back(event);
        return;
    }
    it->second.link->publish({MeterPayload::eventTopic(settings_.prefix, it->second.name), QJsonDocument(event).toJson(QJsonDocument::Compact), false});
}

bool MqttPublisher::stop()
{
    if (stopped_)
        return true;
    // Set first because finish turns the event loop, and a reading arriving there would mark the
    // meter available again.
    stopped_ = true;
    bool all = true;
    for (auto& [id, meter] : meters_) {
        if (!meter.link)
            continue;
        // A link that connects during finish runs announce, which must then say offline.
        meter.available = false;
        // finish stands left of && so that it still runs for the remaining meters after one has
        // failed. They are taken in turn, each with its own StopTimeoutMs.
        all = meter.link->finish({MeterPayload::availabilityTopic(settings_.prefix, meter.name), Offline, true}, StopTimeoutMs) && all;
    }
    emit statusChanged();
    return all;
}

// Adds up the current links; the counts of a link that was replaced are not included.
MqttPublisher::Status MqttPublisher::status() const
{
    Status s;
    s.lastError = lastError_;
    for (const auto& [id, meter] : meters_) {
        if (!meter.link)
            continue;
        ++s.meters;
        if (meter.link->isConnected())
            ++s.connected;
        s.queued += meter.link->queued();
        s.sent += meter.link->sent();
        s.dropped += meter.link->dropped();
    }
    return s;
}

QString MqttPublisher::meterName(int deviceId) const
{
    const auto it = meters_.find(deviceId);
    return it == meters_.end() ? QString() : it->second.name;
}
