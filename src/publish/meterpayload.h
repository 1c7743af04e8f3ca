#pragma once

#include "session/meterreading.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <vector>

// What is published about a meter: its name in topics, its state, and the
// Home Assistant discovery configs of its quantities.
namespace MeterPayload {

// The meter's serial number (registers 38 to 40) as a topic level:
// "20210928-3-01234" for the year and month 0x1509, day and batch 0x1C03 and
// serial 1234; "id<deviceId>" while the three registers are zero (no serial
// number given).
QString meterName(const MeterReading& reading);
// Whether text is usable as one level of a topic and in a discovery object id:
// letters, digits, "_" and "-" only.
bool isTopicSafe(const QString& text);
// Why prefix cannot be the topic prefix, in the current language; empty when it can.
QString prefixProblem(const QString& prefix);

// One reading as a JSON object: "time" (local, ISO 8601 with milliseconds and
// offset) and the numbers of the log with their units in the keys, as many
// decimals as the table shows; null where the table shows no number.
QByteArray stateJson(const MeterReading& reading, const QDateTime& time);

struct Quantity {
    const char* key;          // in the state object
    int reg;                  // the register it comes from
    const char* name;         // the entity's name
    const char* unit;
    const char* deviceClass;  // empty: Home Assistant has none for it
    const char* stateClass;
};
const std::vector<Quantity>& quantities();

struct Message {
    QByteArray topic;
    QByteArray payload;
};

QByteArray stateTopic(const QString& prefix, const QString& meter);
QByteArray availabilityTopic(const QString& prefix, const QString& meter);
QByteArray eventTopic(const QString& prefix, const QString& meter);
// Where Home Assistant says it came back ("online").
inline constexpr const char* HomeAssistantStatusTopic = "homeassistant/status";

// One retained config per quantity under homeassistant/sensor/<unique_id>/config.
std::vector<Message> discoveryConfigs(const QString& prefix, const QString& meter, const QString& softwareVersion);

} // namespace MeterPayload
