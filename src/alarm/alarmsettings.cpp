/*
 * Loads and stores one meter's limits as text values in QSettings, four keys to a quantity. load
 * and store build their keys with the same helper, so both look under the same names. Numbers pass
 * through numberOf and textOf, which do not consult the locale, and a limit that is not set is a
 * key that is not there.
 */
#include "alarm/alarmsettings.h"

#include <QSettings>

#include <charconv>
#include <cmath>

namespace AlarmSettings {

namespace {

// Device ID 3, Voltage and "Low" give "alarms/3/voltageLow"; the slashes make the groups.
QString keyOf(int deviceId, Alarm::Quantity q, const char* field)
{
    const std::string_view key = Alarm::keyOf(q);
    return QStringLiteral("alarms/%1/%2%3")
        .arg(deviceId)
        .arg(QString::fromLatin1(key.data(), qsizetype(key.size())), QLatin1String(field));
}

std::optional<double> read(const QSettings& settings, const QString& key)
{
    const QVariant value = settings.value(key);
    // Only a string counts. A missing key gives an invalid QVariant, and an unquoted 11,5 in an
    // INI file comes back as a string list; both read as no limit.
    return value.typeId() == QMetaType::QString ? numberOf(value.toString()) : std::nullopt;
}

void write(QSettings& settings, const QString& key, const std::optional<double>& value)
{
    if (value)
        settings.setValue(key, textOf(*value));
    else
        settings.remove(key);
}

} // namespace

std::optional<double> numberOf(const QString& text)
{
    QString t = text.trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    if (t.isEmpty())
        return std::nullopt;
    const QByteArray bytes = t.toLatin1();
    double value = 0;
    const auto [end, ec] = std::from_chars(bytes.constData(), bytes.constData() + bytes.size(), value,
                                           std::chars_format::fixed);
    // The whole text must be used up: "1,234.5" has become "1.234.5" by now and stops at the
    // second point, and "1e3" stops at the "e", since the fixed format takes no exponent.
    if (ec != std::errc() || end != bytes.constData() + bytes.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

QString textOf(double value)
{
    char digits[64];
    const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
    return ec == std::errc() ? QString::fromLatin1(digits, qsizetype(end - digits)) : QString();
}

Alarm::Rules load(const QSettings& settings, int deviceId)
{
    Alarm::Rules rules;
    for (Alarm::Quantity q : Alarm::Quantities) {
        Alarm::QuantityRule& rule = rules.of(q);
        rule.low = read(settings, keyOf(deviceId, q, "Low"));
        rule.high = read(settings, keyOf(deviceId, q, "High"));
        rule.hysteresis = read(settings, keyOf(deviceId, q, "Hysteresis"));
        const std::optional<double> delay = read(settings, keyOf(deviceId, q, "Delay"));
        // A missing, malformed, zero or negative delay all become 0, so the rule never holds a
        // negative one.
        rule.delaySeconds = delay && *delay > 0 ? *delay : 0;
    }
    return rules;
}

void store(QSettings& settings, int deviceId, const Alarm::Rules& rules)
{
    for (Alarm::Quantity q : Alarm::Quantities) {
        const Alarm::QuantityRule& rule = rules.of(q);
        write(settings, keyOf(deviceId, q, "Low"), rule.low);
        write(settings, keyOf(deviceId, q, "High"), rule.high);
        write(settings, keyOf(deviceId, q, "Hysteresis"), rule.hysteresis);
        // No delay is stored as no key, which load turns back into 0.
        write(settings, keyOf(deviceId, q, "Delay"),
              rule.delaySeconds > 0 ? std::optional<double>(rule.delaySeconds) : std::nullopt);
    }
}

} // namespace AlarmSettings
