#pragma once

#include "alarm/alarmrules.h"

#include <QString>

class QSettings;

// The limits of each meter in the settings, in [alarms]: "3\voltageLow=11.5"
// for device ID 3, with voltageHigh, voltageHysteresis and voltageDelay (s)
// beside it, and the same for current, power, temperature, capacity (Ah) and
// percent. Numbers are written with "." whatever the locale; a value that is
// not a number is no limit.
namespace AlarmSettings {

Alarm::Rules load(const QSettings& settings, int deviceId);
void store(QSettings& settings, int deviceId, const Alarm::Rules& rules);

// A number typed in the window or read from the settings: "." or "," as the
// decimal point, blanks around it; nothing for an empty or malformed text.
std::optional<double> numberOf(const QString& text);
// A number as the settings and the dialog write it: "." and no trailing zeros.
QString textOf(double value);

} // namespace AlarmSettings
