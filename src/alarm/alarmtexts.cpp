/*
 * Words an alarm event through tr(). text() picks the sentence by the event's kind and by whether
 * it was raised or cleared, then fills in the quantity's name, the limit and the value, both with
 * their unit; ofMeter puts the device ID in front of a text already worded.
 */
#include "alarm/alarmtexts.h"

QString AlarmTexts::quantityName(Alarm::Quantity quantity)
{
    switch (quantity) {
    case Alarm::Quantity::Voltage:
        return tr("电压");
    case Alarm::Quantity::Current:
        return tr("电流");
    case Alarm::Quantity::Power:
        return tr("功率");
    case Alarm::Quantity::Temperature:
        return tr("温度");
    case Alarm::Quantity::CapacityAh:
        return tr("剩余容量");
    case Alarm::Quantity::CapacityPercent:
        return tr("剩余电量");
    }
    return {};
}

QString AlarmTexts::unit(Alarm::Quantity quantity)
{
    const std::string_view u = Alarm::unitOf(quantity);
    return QString::fromUtf8(u.data(), qsizetype(u.size()));
}

QString AlarmTexts::ofMeter(int deviceId, const QString& text)
{
    return tr("设备%1：%2").arg(deviceId).arg(text);
}

QString AlarmTexts::text(const Alarm::Event& event)
{
    // Comes first because quantity, limit and value mean nothing for this kind.
    if (event.kind == Alarm::Kind::NoAnswer)
        return event.raised ? tr("无应答") : tr("恢复应答");
    const QString name = quantityName(event.quantity);
    const QString u = unit(event.quantity);
    const QString limit = QString::fromStdString(event.limitText()) + u;
    const QString value = QString::fromStdString(event.valueText()) + u;
    const bool low = event.kind == Alarm::Kind::Low;
    // One arg() call fills all three markers at once, so the "%" of a charge level is not taken
    // for a marker.
    if (event.raised)
        return (low ? tr("%1低于 %2：%3") : tr("%1高于 %2：%3")).arg(name, limit, value);
    return (low ? tr("%1不再低于 %2：%3") : tr("%1不再高于 %2：%3")).arg(name, limit, value);
}
