/*
 * Builds the CSV log as text appended to the caller's string. A time stamp is first split by
 * localTimeOf() into calendar fields with its UTC offset, then written by appendDataLine()
 * together with the elapsed time and the registers. Header and data lines are made separately, so
 * the caller must choose the device column alike for both.
 */
#include "record/csvline.h"

#include <charconv>

namespace CsvLine {

namespace {

constexpr std::string_view LineEnd = "\r\n";

// Pads with zeros but never cuts: 7 at width 3 gives "007", 12345 at width 3 stays whole. The
// value must not be negative, as the zeros would come before its sign.
void appendDigits(std::string& out, std::int64_t value, int width)
{
    char digits[24];
    auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
    (void)ec;
    for (auto length = end - digits; length < width; ++length)
        out.push_back('0');
    out.append(digits, end);
}

// Days since 1970-01-01 to a civil date in the proleptic Gregorian calendar
// (H. Hinnant's algorithm), exact for every day the log can meet.
void civilFromDays(std::int64_t days, int& year, int& month, int& day)
{
    // Counts from 0000-03-01, so that a leap day is the last day of its year. Day 0 becomes
    // 719468: era 4, day of era 135080, year of era 369, day of year 306, month index 10, which
    // gives 1970-01-01.
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const std::int64_t dayOfEra = days - era * 146097;
    const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t monthIndex = (5 * dayOfYear + 2) / 153;
    day = static_cast<int>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
    month = static_cast<int>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
    // January and February end a year that began in March, so they belong to the next calendar
    // year.
    year = static_cast<int>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
}

std::int64_t floorDiv(std::int64_t a, std::int64_t b)
{
    // C++ division rounds toward zero, which would put times before 1970 on the wrong day: -1 /
    // 86400000 is 0, while the floor is -1.
    const std::int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

} // namespace

LocalTime localTimeOf(std::int64_t msSinceEpoch, int offsetSeconds)
{
    const std::int64_t localMs = msSinceEpoch + std::int64_t(offsetSeconds) * 1000;
    const std::int64_t days = floorDiv(localMs, 86400000);
    // Never negative, thanks to the floor: 1 ms before 1970 is day -1 with 86399999 ms, that is
    // 23:59:59.999.
    const std::int64_t msOfDay = localMs - days * 86400000;
    LocalTime t;
    civilFromDays(days, t.year, t.month, t.day);
    t.hour = static_cast<int>(msOfDay / 3600000);
    t.minute = static_cast<int>(msOfDay / 60000 % 60);
    t.second = static_cast<int>(msOfDay / 1000 % 60);
    t.millisecond = static_cast<int>(msOfDay % 1000);
    t.offsetSeconds = offsetSeconds;
    return t;
}

void appendField(std::string& out, std::string_view text)
{
    // Quotes are added only where a separator, quote or line break needs them, and inner quotes
    // are doubled: a"b becomes "a""b".
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
        out.append(text);
        return;
    }
    out.push_back('"');
    for (char c : text) {
        if (c == '"')
            out.push_back('"');
        out.push_back(c);
    }
    out.push_back('"');
}

std::string headerLine(bool withDevice)
{
    std::string line = withDevice ? "time,elapsed_s,device" : "time,elapsed_s";
    for (int r = 0; r < ReadingNumbers::RegisterCount; ++r) {
        line.push_back(',');
        appendField(line, ReadingNumbers::columnName(r));
    }
    line.append(LineEnd);
    return line;
}

void appendTime(std::string& out, const LocalTime& time)
{
    appendDigits(out, time.year, 4);
    out.push_back('-');
    appendDigits(out, time.month, 2);
    out.push_back('-');
    appendDigits(out, time.day, 2);
    out.push_back('T');
    appendDigits(out, time.hour, 2);
    out.push_back(':');
    appendDigits(out, time.minute, 2);
    out.push_back(':');
    appendDigits(out, time.second, 2);
    out.push_back('.');
    appendDigits(out, time.millisecond, 3);
    // The sign is written apart and the digits come from the magnitude: -12600 s is 210 minutes,
    // written "-03:30".
    const int offsetMinutes = (time.offsetSeconds < 0 ? -time.offsetSeconds : time.offsetSeconds) / 60;
    out.push_back(time.offsetSeconds < 0 ? '-' : '+');
    appendDigits(out, offsetMinutes / 60, 2);
    out.push_back(':');
    appendDigits(out, offsetMinutes % 60, 2);
}

void appendDataLine(std::string& out, const LocalTime& time, std::int64_t elapsedUs,
                    const ReadingNumbers::Reading& reading, int device)
{
    appendTime(out, time);

    // Milliseconds, rounded half away from zero.
    out.push_back(',');
    const std::int64_t magnitudeUs = elapsedUs < 0 ? -elapsedUs : elapsedUs;
    // -1500 us gives 2 ms and "-0.002"; -400 us gives 0 ms, and the sign is left out so that no
    // "-0.000" appears.
    const std::int64_t elapsedMs = (magnitudeUs + 500) / 1000;
    if (elapsedUs < 0 && elapsedMs != 0)
        out.push_back('-');
    appendDigits(out, elapsedMs / 1000, 1);
    out.push_back('.');
    appendDigits(out, elapsedMs % 1000, 3);
    // A negative device means no such column and fits a header made with withDevice false; device
    // 0 is written.
    if (device >= 0) {
        out.push_back(',');
        appendDigits(out, device, 1);
    }

    for (const ReadingNumbers::RegisterNumber& number : reading) {
        out.push_back(',');
        number.appendText(out);
    }
    out.append(LineEnd);
}

} // namespace CsvLine
