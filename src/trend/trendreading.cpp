/*
 * Turns a reading into the trend's four values and formats values and units for display; NaN marks
 * a missing number, set by trendReadingOf and shown as "--" by trendValueText.
 */
#include "trend/trendreading.h"

#include "app/conversionrules.h"
#include "registers/registermap.h"

#include <algorithm>
#include <charconv>
#include <cmath>

TrendReading trendReadingOf(const ReadingNumbers::Reading& reading)
{
    TrendReading out;
    for (int c = 0; c < TrendChannelCount; ++c) {
        const auto n = static_cast<std::size_t>(c);
        const ReadingNumbers::RegisterNumber& number = reading[static_cast<std::size_t>(TrendRegisters[n])];
        out.values[n] = number.scaled ? static_cast<float>(number.value()) : std::nanf("");
        out.decimals[n] = number.scaled ? number.decimals : 0;
    }
    return out;
}

std::string trendValueText(double value, int decimals)
{
    if (std::isnan(value))
        return "--";
    decimals = std::clamp(decimals, 0, 9);
    // The readings are floats: round away their last bits before the decimals.
    const double scale = std::pow(10.0, decimals);
    double rounded = std::round(value * scale) / scale;
    // Negative zero compares equal to 0, so -0.004 at 2 decimals, rounded to -0, becomes plain 0.
    if (rounded == 0)
        rounded = 0; // no "-0.00" for a mean that rounds to zero
    // Fits the largest float with 9 decimals, 50 characters; a longer double makes to_chars fail
    // and gives "--".
    char text[64];
    const auto [end, ec] = std::to_chars(text, text + sizeof text, rounded, std::chars_format::fixed, decimals);
    return ec == std::errc() ? std::string(text, end) : std::string("--");
}

std::string trendTableUnit(int r)
{
    const auto units = ConversionRules::splitText(RegisterMapTexts::units, "//");
    // A register outside the list has an empty unit.
    return r >= 0 && std::size_t(r) < units.size() ? units[std::size_t(r)] : std::string();
}
