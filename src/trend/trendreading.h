#pragma once

#include "record/readingnumbers.h"
#include "trend/trendhistory.h"

#include <array>
#include <string>

// The register each trend channel draws: voltage 3, current 4, power 6,
// temperature 5.
inline constexpr std::array<int, TrendChannelCount> TrendRegisters{3, 4, 6, 5};

// What one reading gives the trend: the four values as the table shows them
// (NaN where the table shows no number) and their decimal places.
struct TrendReading {
    TrendValues values{};
    std::array<int, TrendChannelCount> decimals{};
};

TrendReading trendReadingOf(const ReadingNumbers::Reading& reading);

// A value as the readouts show it: decimals places, "." whatever the locale,
// "-" for negatives; "--" for NaN. A value that rounds to zero has no sign.
std::string trendValueText(double value, int decimals);

// The unit that column 1 of the table shows for register r ("V", "℃"), from the register map.
std::string trendTableUnit(int r);
