#pragma once

#include "session/meterreading.h"

#include <QString>

#include <vector>

struct AppState;

// The three ways `read` prints a table: aligned columns as the window shows
// them, one JSON object, or the log's header and line. Several meters: a
// table each under its device, a JSON array with an object per meter (one
// that did not answer with its fault), the log's header with its device
// column and a line per meter that answered.
namespace ReadFormat {

// What one meter of several gave: its table, or why there is none.
struct MeterResult {
    int deviceId = 0;
    int exitCode = 0; // ExitCode::Success with reading
    MeterReading reading;
    int fault = -1;   // the last discarded reply's ReplyFault; -1 for none
    int exception = 0;
    QString message;
};

QString tables(const std::vector<MeterResult>& results, const AppState& registerMap);
QString jsonArray(const std::vector<MeterResult>& results, const AppState& registerMap);
QString csvLines(const std::vector<MeterResult>& results, qint64 elapsedOriginUs);

// Address, raw value, the table's text, hex bytes and remark, one register a line.
QString table(const MeterReading& reading, const AppState& registerMap);
// One object: device, time, each register's address, raw value, text and
// remark, and the numbers the log writes, named and with units.
QString json(const MeterReading& reading, const AppState& registerMap);
// The log's header and the data line it would write for this frame, opened
// at elapsedOriginUs (a line time).
QString csv(const MeterReading& reading, qint64 elapsedOriginUs);

} // namespace ReadFormat
