#pragma once

#include "alarm/alarmrules.h"

#include <QCoreApplication>
#include <QString>

// What an alarm says, in the current language: "电压低于 11.50V：11.42V".
// The numbers keep the table's decimals and "." whatever the locale.
class AlarmTexts {
    Q_DECLARE_TR_FUNCTIONS(AlarmTexts)
public:
    static QString quantityName(Alarm::Quantity quantity);
    static QString unit(Alarm::Quantity quantity);
    static QString text(const Alarm::Event& event);
    // The same with the meter named, where several are read: "设备2：无应答".
    static QString ofMeter(int deviceId, const QString& text);
};
