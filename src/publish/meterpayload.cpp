/*
 * Makes the topics and payloads for publishing a meter's readings over MQTT. meterName() gives the
 * topic level a meter is known by, stateJson() its values, and discoveryConfigs() the messages
 * that let Home Assistant find them. quantities() is the shared table behind values and discovery,
 * so a key added there appears in both. Nothing is sent here, and the topic functions take prefix
 * and meter as they are: check the prefix with prefixProblem() first.
 */
#include "publish/meterpayload.h"

#include "record/readingnumbers.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace MeterPayload {

namespace {

// Three registers make up the serial number. The first two each pack two numbers, one in the high
// byte and one in the low.
constexpr int SerialYearMonth = 38;
constexpr int SerialDayBatch = 39;
constexpr int SerialNumber = 40;

// Pads but never cuts: 9 becomes "09", while 123 stays three digits.
QString twoDigits(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

QString topicLevel(const QString& prefix, const QString& meter, const char* leaf)
{
    return prefix + QLatin1Char('/') + meter + QLatin1Char('/') + QLatin1String(leaf);
}

// As the log writes it: local time with milliseconds and the offset from UTC,
// "+00:00" rather than "Z".
QString isoTime(const QDateTime& time)
{
    // The sign is taken off first, so that the division and remainder work on a positive number:
    // -12600 seconds gives 210 minutes, written "-03:30".
    const int offset = time.offsetFromUtc();
    const int minutes = (offset < 0 ? -offset : offset) / 60;
    return time.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"))
           + QStringLiteral("%1%2:%3").arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+')).arg(minutes / 60, 2, 10, QLatin1Char('0')).arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

QString meterName(const MeterReading& reading)
{
    const int yearMonth = reading.raw(SerialYearMonth);
    const int dayBatch = reading.raw(SerialDayBatch);
    const int serial = reading.raw(SerialNumber);
    // A meter that reports no serial number is named by its device ID, such as "id7". That name is
    // unique only on its own line and changes if the ID does.
    if (yearMonth == 0 && dayBatch == 0 && serial == 0)
        return QStringLiteral("id%1").arg(reading.deviceId);
    // The table shows these as "2021年9月 28日:3 01234": the same numbers in digits only.
    return QStringLiteral("20%1%2%3-%4-%5")
        .arg(twoDigits(yearMonth >> 8), twoDigits(yearMonth & 0xFF), twoDigits(dayBatch >> 8))
        .arg(dayBatch & 0xFF)
        .arg(serial, 5, 10, QLatin1Char('0'));
}

// An allow-list of ASCII characters. It keeps out "/", "+" and "#", which separate levels or act
// as wildcards in MQTT topics.
bool isTopicSafe(const QString& text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        // Plain ranges are used because QChar's letter and digit tests would also let in other
        // scripts.
        const bool ok = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
                        || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('_') || c == QLatin1Char('-');
        if (!ok)
            return false;
    }
    return true;
}

// An empty result means the prefix is usable; an empty prefix counts as a problem.
QString prefixProblem(const QString& prefix)
{
    if (isTopicSafe(prefix))
        return QString();
    return QCoreApplication::translate("MeterPayload", "主题前缀只能含字母、数字、_ 和 -：%1").arg(prefix);
}

const std::vector<Quantity>& quantities()
{
    // Home Assistant's sensor device classes with the units it accepts for
    // them; it has no class for a charge in Ah, nor one for a battery's
    // state of charge other than "battery".
    static const std::vector<Quantity> all{
        {"voltage_v", 3, "Voltage", "V", "voltage", "measurement"},
        {"current_a", 4, "Current", "A", "current", "measurement"},
        {"power_w", 6, "Power", "W", "power", "measurement"},
        {"temperature_c", 5, "Temperature", "°C", "temperature", "measurement"},
        {"remaining_capacity_ah", 7, "Remaining capacity", "Ah", "", "measurement"},
        {"percentage", 11, "Percentage", "%", "battery", "measurement"},
        {"energy_wh", 8, "Energy", "Wh", "energy", "total_increasing"},
    };
    // Built once and shared, so callers may keep the reference. The order here is the order of the
    // JSON keys and of the discovery messages.
    return all;
}

QByteArray stateJson(const MeterReading& reading, const QDateTime& time)
{
    // The array starts zeroed and is then filled by register number, so q.reg below can index the
    // converted numbers directly.
    ReadingNumbers::Registers registers{};
    for (int r = 0; r < int(registers.size()); ++r)
        registers[std::size_t(r)] = reading.raw(r);
    const ReadingNumbers::Reading numbers = ReadingNumbers::numbersOf(registers);

    // Written by hand, not through QJsonDocument, so that each number keeps
    // the decimals the table shows ("1.500", "-0.0").
    std::string out = "{\"time\":\"";
    out += isoTime(time).toStdString();
    out += "\",\"device_id\":";
    out += std::to_string(reading.deviceId);
    // Keys go out unescaped, so those in quantities() must not need JSON escaping.
    for (const Quantity& q : quantities()) {
        out += ",\"";
        out += q.key;
        out += "\":";
        const ReadingNumbers::RegisterNumber& n = numbers[std::size_t(q.reg)];
        // A number that could not be scaled is sent as null, so the object has the same keys each
        // time and no bare text that would make it invalid JSON.
        if (n.scaled)
            n.appendText(out);
        else
            out += "null";
    }
    out += '}';
    return QByteArray::fromStdString(out);
}

QByteArray stateTopic(const QString& prefix, const QString& meter)
{
    return topicLevel(prefix, meter, "state").toUtf8();
}

QByteArray availabilityTopic(const QString& prefix, const QString& meter)
{
    return topicLevel(prefix, meter, "availability").toUtf8();
}

QByteArray eventTopic(const QString& prefix, const QString& meter)
{
    return topicLevel(prefix, meter, "event").toUtf8();
}

std::vector<Message> discoveryConfigs(const QString& prefix, const QString& meter, const QString& softwareVersion)
{
    // The prefix is part of the ID, so the same meter published under two prefixes counts as two
    // devices.
    const QString deviceId = prefix + QLatin1Char('_') + meter;
    const QJsonObject device{
        {QStringLiteral("identifiers"), QJsonArray{deviceId}},
        {QStringLiteral("name"), QStringLiteral("QRVL_PM2 %1").arg(meter)},
        {QStringLiteral("model"), QStringLiteral("QRVL_PM2")},
        {QStringLiteral("sw_version"), softwareVersion},
    };
    // Taken from the functions that name the published topics, so the two cannot drift apart.
    const QString state = QString::fromUtf8(stateTopic(prefix, meter));
    const QString availability = QString::fromUtf8(availabilityTopic(prefix, meter));
    std::vector<Message> configs;
    for (const Quantity& q : quantities()) {
        const QString key = QString::fromLatin1(q.key);
        const QString uniqueId = deviceId + QLatin1Char('_') + key;
        // The value template picks the key that stateJson() writes. Changing a key also changes
        // unique_id, and Home Assistant then sees a new sensor.
        QJsonObject config{
            {QStringLiteral("name"), QString::fromLatin1(q.name)},
            {QStringLiteral("unique_id"), uniqueId},
            {QStringLiteral("state_topic"), state},
            {QStringLiteral("value_template"), QStringLiteral("{{ value_json.%1 }}").arg(key)},
            {QStringLiteral("unit_of_measurement"), QString::fromUtf8(q.unit)},
            {QStringLiteral("state_class"), QString::fromLatin1(q.stateClass)},
            {QStringLiteral("availability_topic"), availability},
            {QStringLiteral("payload_available"), QStringLiteral("online")},
            {QStringLiteral("payload_not_available"), QStringLiteral("offline")},
            {QStringLiteral("device"), device},
        };
        // Left out when the quantity has no class. The test reads the first character, so
        // deviceClass must not be a null pointer.
        if (*q.deviceClass)
            config.insert(QStringLiteral("device_class"), QString::fromLatin1(q.deviceClass));
        // Each quantity gets its own topic: prefix "p" and meter "id7" give
        // "homeassistant/sensor/p_id7_voltage_v/config" for the voltage.
        configs.push_back({QStringLiteral("homeassistant/sensor/%1/config").arg(uniqueId).toUtf8(),
                           QJsonDocument(config).toJson(QJsonDocument::Compact)});
    }
    return configs;
}

} // namespace MeterPayload
