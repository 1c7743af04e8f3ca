#pragma once

#include "record/readingnumbers.h"

#include <cstdint>
#include <string>

// The lines of the measurement log: RFC 4180 (fields separated by ",", lines
// ended by CR LF), UTF-8, "." as decimal point whatever the locale.
namespace CsvLine {

// A wall-clock instant as the log writes it: local date and time and the local
// offset from UTC in effect then.
struct LocalTime {
    int year = 1970;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
    int offsetSeconds = 0; // east of UTC positive
};

// The local time at msSinceEpoch (UTC) for a place offsetSeconds east of UTC.
LocalTime localTimeOf(std::int64_t msSinceEpoch, int offsetSeconds);

// "time,elapsed_s,r00 raw,...,r41 raw" and the line end; with withDevice
// (a log of several meters) "time,elapsed_s,device,r00 raw,...".
std::string headerLine(bool withDevice = false);

// The time field, ISO 8601 with milliseconds and offset
// ("2026-12-22T14:03:05.123+08:00"). Appends to out.
void appendTime(std::string& out, const LocalTime& time);

// One data line: the time in ISO 8601 with milliseconds and offset
// ("2026-12-22T14:03:05.123+08:00"), the seconds since the file was opened with
// three decimals, the device ID when device >= 0 (for a header with a device
// column), then the 42 register numbers. Appends to out.
void appendDataLine(std::string& out, const LocalTime& time, std::int64_t elapsedUs,
                    const ReadingNumbers::Reading& reading, int device = -1);

// Appends one field, in quotes (inner quotes doubled) when it holds a ",", a
// quote or a line break.
void appendField(std::string& out, std::string_view text);

} // namespace CsvLine
