#pragma once

// Text and number conversions used at every seam of the program. They are pure,
// never fail and never depend on the process locale. Texts are UTF-8; where a
// rule steps over a character it steps over one whole UTF-8 sequence.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace ConversionRules {

// Items between delimiters; empty items are kept, a trailing delimiter adds none.
std::vector<std::string> splitText(std::string_view text, std::string_view delimiter);

// Full-width digits, signs and spaces become their ASCII forms.
std::string foldFullWidth(std::string_view text);

// Leading decimal integer, wrapping in 32 bits; 0 when there is none.
std::int32_t textToInt(std::string_view text);

// Leading decimal real (exponent marker e, E, d or D); 0.0 when there is none.
double textToNumber(std::string_view text);

// Truncation toward zero keeping the low 32 bits; 0 for |x| >= 2^63, inf, NaN.
std::int32_t realToInt(double x);

std::string intToText(std::int32_t value);

// "%.13g" with trailing zeros dropped and a three-digit exponent.
std::string realToText(double x);

// x with exactly d decimals (d > 0), rounded half away from zero.
std::string formatFixed(double x, std::int32_t d, bool thousands = false);

// Upper-case hex of the 32-bit value, no prefix, no leading zeros.
std::string hexText(std::int32_t value);

// Length in bytes.
std::int32_t textLength(std::string_view text);

// a - b * trunc(a / b).
double realMod(double a, double b);

// floor(x) for x >= 0, taking a value within 1e-12 below an integer as that integer.
std::int32_t floorToInt(double x);

std::string joinText(std::initializer_list<std::string_view> parts);

template <typename... Parts>
std::string joinText(const Parts&... parts)
{
    return joinText({std::string_view(parts)...});
}

bool textEquals(std::string_view a, std::string_view b);

} // namespace ConversionRules
