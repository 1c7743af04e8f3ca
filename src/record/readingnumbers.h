#pragma once

#include "registers/registercount.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The numbers of one reading, for the log and the trend: for each of the 42
// registers either the signed, scaled number that column 1 of the register
// table shows with its unit ("12.34V" gives 12.34), or, where column 1 shows no
// number with a unit, the raw register value. The scaling and sign rules of the
// rendering are stated here once, on numbers; the rendering itself stays text.
namespace ReadingNumbers {

using MeterRegisters::RegisterCount;
using Registers = std::array<std::uint16_t, RegisterCount>;

struct RegisterNumber {
    std::uint16_t raw = 0;
    // Column 1 shows a number with a unit; sign, magnitude and decimals say which.
    // False for registers without a unit, for the minutes-and-seconds registers
    // 20 and 21, and for registers 3 and 4 when register 2 gives them decimal
    // places the table cannot show (column 1 is empty then).
    bool scaled = false;
    // Shown with "-", even for a zero magnitude ("-0.00A" is register 25's raw 0).
    bool negative = false;
    // The digits shown, without sign and decimal point: 1234 for "12.34".
    std::uint32_t magnitude = 0;
    int decimals = 0; // 0 to 4

    // The signed scaled number; the raw value when not scaled.
    double value() const;
    // The number as the table shows it, "." as decimal point whatever the locale,
    // without prefix, unit, "+" or the zero padding of whole numbers ("-2.5",
    // "123", "-0.00"); the raw value in decimal when not scaled. Appends to out
    // without allocating more than the text needs.
    void appendText(std::string& out) const;
    std::string text() const;
};

using Reading = std::array<RegisterNumber, RegisterCount>;

Reading numbersOf(const Registers& registers);

// The registers of a checked 89-byte read reply (big-endian, from offset 3).
// A frame of any other size gives all zeros.
Registers registersOfFrame(const std::uint8_t* frame, std::size_t size);

// Whether register r can show a number with a unit at all (it has a unit and no
// text rule of its own); registers 3 and 4 may still show none in a reading.
bool hasUnit(int r);
// The unit in plain letters for headers and axes ("V", "°C", "s"); empty for a
// register without one.
std::string_view unitName(int r);
// A short English name ("voltage"); empty for registers logged raw.
std::string_view shortName(int r);
// The log's column header: "r03 voltage (V)", "r05 temperature (°C)", "r20 raw".
std::string columnName(int r);

} // namespace ReadingNumbers
