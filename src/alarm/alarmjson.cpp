/*
 * Turns one alarm event and its finished text into a flat JSON object, with the measured details
 * added for limit alarms only.
 */
#include "alarm/alarmjson.h"

#include "alarm/alarmtexts.h"
#include "link/linetime.h"

#include <QDateTime>

namespace AlarmJson {

QJsonObject eventObject(const Alarm::Event& event, const QString& text)
{
    QJsonObject object;
    object.insert(QStringLiteral("type"), QStringLiteral("alarm"));
    object.insert(QStringLiteral("state"), event.raised ? QStringLiteral("raised") : QStringLiteral("cleared"));
    switch (event.kind) {
    case Alarm::Kind::Low:
        object.insert(QStringLiteral("alarm"), QStringLiteral("low"));
        break;
    case Alarm::Kind::High:
        object.insert(QStringLiteral("alarm"), QStringLiteral("high"));
        break;
    case Alarm::Kind::NoAnswer:
        object.insert(QStringLiteral("alarm"), QStringLiteral("no answer"));
        break;
    }
    // A "no answer" event has no reading behind it: its quantity, limit and value are only
    // defaults and would look like real data.
    if (event.kind != Alarm::Kind::NoAnswer) {
        const std::string_view key = Alarm::keyOf(event.quantity);
        object.insert(QStringLiteral("quantity"), QString::fromLatin1(key.data(), qsizetype(key.size())));
        object.insert(QStringLiteral("unit"), AlarmTexts::unit(event.quantity));
        object.insert(QStringLiteral("limit"), event.limit);
        object.insert(QStringLiteral("value"), event.value.value());
    }
    object.insert(QStringLiteral("text"), text);
    // With the local offset, as the log's times are.
    const QDateTime local = lineTimeToDateTime(event.timeUs);
    // Qt prints a plain local time without any offset in ISO form. Fixing the offset first adds
    // the "+08:00" and leaves the moment itself unchanged.
    object.insert(QStringLiteral("time"), local.toOffsetFromUtc(local.offsetFromUtc()).toString(Qt::ISODateWithMs));
    return object;
}

} // namespace AlarmJson
