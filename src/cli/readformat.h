#pragma once

#include "session/meterreading.h"

#include <QString>

struct AppState;

// The three ways `read` prints a table: aligned columns as the window shows
// them, one JSON object, or the log's header and line.
namespace ReadFormat {

// Address, raw value, the table's text, hex bytes and remark, one register a line.
QString table(const MeterReading& reading, const AppState& registerMap);
// One object: device, time, each register's address, raw value, text and
// remark, and the numbers the log writes, named and with units.
QString json(const MeterReading& reading, const AppState& registerMap);
// The log's header and the data line it would write for this frame, opened
// at elapsedOriginUs (a line time).
QString csv(const MeterReading& reading, qint64 elapsedOriginUs);

} // namespace ReadFormat
