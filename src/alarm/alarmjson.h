#pragma once

#include "alarm/alarmrules.h"

#include <QJsonObject>
#include <QString>

// An alarm raised or cleared as one JSON object, for MQTT's event topic:
// {"type":"alarm","state":"raised","alarm":"low","quantity":"voltage",
//  "unit":"V","limit":11.5,"value":11.42,"text":"...","time":"2026-12-22T14:03:05.123+08:00"}.
// "no answer" has neither quantity, unit, limit nor value.
namespace AlarmJson {

QJsonObject eventObject(const Alarm::Event& event, const QString& text);

} // namespace AlarmJson
