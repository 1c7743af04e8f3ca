/*
 * Turns the bytes of a read reply into signed, scaled numbers and supplies their names and units.
 * registersOfFrame() cuts the frame into 16-bit registers, numbersOf() settles sign, magnitude and
 * decimal places, and RegisterNumber gives the result as a double or as text. Places and units
 * come from the register map, split into one constant table at first use and shared by later
 * calls. What register 2 says about registers 3 and 4 stays local to its reading.
 */
#include "record/readingnumbers.h"

#include "app/conversionrules.h"
#include "registers/registermap.h"

#include <charconv>
#include <vector>

namespace ReadingNumbers {

namespace {

// Register 2 carries the decimal places of register 3 (low four bits of its
// high byte) and the sign and decimal places of register 4 (low byte, 16 added
// for a negative current). Register 30 takes its places from the upper four
// bits, but it has no unit, so it is logged raw.
constexpr int DecimalsRegister = 2;
constexpr int VoltageRegister = 3;
constexpr int CurrentRegister = 4;
constexpr int TemperatureRegister = 5; // 4096 added for a negative temperature
constexpr int ZeroOffsetRegister = 25; // 100 is -1.00 A, 101 is +0.01 A
constexpr int NegativeCurrentOffset = 16;
constexpr int NegativeTemperatureOffset = 4096;
constexpr int ZeroOffsetMiddle = 100;
constexpr int MaxShownDecimals = 4;

constexpr std::array<std::uint32_t, MaxShownDecimals + 1> Powers{1, 10, 100, 1000, 10000};

// The register map's decimals and units as numbers and plain letters; a
// register with a text rule of its own (minutes and seconds) has no unit here.
struct MapTables {
    // -1 where the map's item is missing or is not a single digit from 0 to 4.
    std::array<int, RegisterCount> decimals{};
    std::array<bool, RegisterCount> hasUnit{};
    std::array<std::string_view, RegisterCount> unit{};
};

// The result views a string literal, not the argument, so the static table can keep it. A unit not
// listed here gives an empty view, while hasUnit is still true for it.
std::string_view plainUnit(const std::string& unit)
{
    if (unit == "℃")
        return "°C";
    if (unit == "秒")
        return "s";
    if (unit == "次")
        return "count";
    for (std::string_view known : {"V", "A", "W", "Ah", "Wh", "%", "mV"})
        if (unit == known)
            return known;
    return {};
}

// Built by the first caller and constant afterwards; the language runs the initialisation of a
// local static once even when several threads arrive together.
const MapTables& mapTables()
{
    static const MapTables tables = [] {
        MapTables t;
        const auto decimals = ConversionRules::splitText(RegisterMapTexts::decimals, "//");
        const auto units = ConversionRules::splitText(RegisterMapTexts::units, "//");
        for (int r = 0; r < RegisterCount; ++r) {
            const auto n = static_cast<std::size_t>(r);
            const std::string d = n < decimals.size() ? decimals[n] : std::string();
            t.decimals[n] = d.size() == 1 && d[0] >= '0' && d[0] <= '0' + MaxShownDecimals ? d[0] - '0' : -1;
            const std::string u = n < units.size() ? units[n] : std::string();
            t.unit[n] = plainUnit(u);
            t.hasUnit[n] = !u.empty() && r != 20 && r != 21;
        }
        return t;
    }();
    return tables;
}

// Indexed by register number, so the empty entries hold places. A register that gains a unit in
// the map needs a name here as well, or its column header has a gap.
constexpr std::array<std::string_view, RegisterCount> ShortNames{
    "", "", "", "voltage", "current", "temperature", "power", "remaining capacity", "energy used",
    "rated capacity", "full-charge voltage", "state of charge", "voltage upper limit", "voltage lower limit",
    "current upper limit", "current lower limit", "temperature upper limit", "temperature lower limit",
    "", "", "", "", "backlight-on current", "", "shunt range", "current zero cut", "line loss compensation",
    "", "", "", "", "", "", "", "charge cycles", "", "", "", "", "", "", "",
};

// Pads with zeros on the left: 5 with minDigits 2 gives 05. A 32-bit value has at most ten digits,
// so the buffer suffices and ec needs no test.
void appendUnsigned(std::string& out, std::uint32_t value, int minDigits = 1)
{
    char digits[16];
    auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
    (void)ec;
    for (auto length = end - digits; length < minDigits; ++length)
        out.push_back('0');
    out.append(digits, end);
}

} // namespace

double RegisterNumber::value() const
{
    if (!scaled)
        return raw;
    const double magnitudeValue = static_cast<double>(magnitude) / Powers[static_cast<std::size_t>(decimals)];
    return negative ? -magnitudeValue : magnitudeValue;
}

void RegisterNumber::appendText(std::string& out) const
{
    if (!scaled) {
        appendUnsigned(out, raw);
        return;
    }
    if (negative)
        out.push_back('-');
    // Integer arithmetic, so nothing is rounded: 1205 with 2 places splits into 12 and 5, and
    // padding the 5 gives 12.05 instead of 12.5.
    const std::uint32_t power = Powers[static_cast<std::size_t>(decimals)];
    appendUnsigned(out, magnitude / power);
    if (decimals > 0) {
        out.push_back('.');
        appendUnsigned(out, magnitude % power, decimals);
    }
}

std::string RegisterNumber::text() const
{
    std::string out;
    appendText(out);
    return out;
}

Reading numbersOf(const Registers& registers)
{
    const MapTables& map = mapTables();
    const std::uint16_t reg2 = registers[DecimalsRegister];
    const int reg2High = reg2 >> 8;
    const int reg2Low = reg2 & 0xFF;

    Reading reading;
    for (int r = 0; r < RegisterCount; ++r) {
        const auto n = static_cast<std::size_t>(r);
        RegisterNumber& number = reading[n];
        const std::uint16_t v = registers[n];
        number.raw = v;
        if (!map.hasUnit[n])
            continue;

        int decimals = map.decimals[n];
        bool negative = false;
        std::uint32_t magnitude = v;
        // With register 2 at 0x0212 the voltage has 2 places, so 1234 is 12.34; the low byte 0x12
        // is 18, so the current is negative with 18 - 16 = 2 places.
        if (r == VoltageRegister)
            decimals = reg2High & 0x0F;
        if (r == CurrentRegister) {
            negative = reg2Low >= NegativeCurrentOffset;
            decimals = negative ? reg2Low - NegativeCurrentOffset : reg2Low;
        }
        if (r == TemperatureRegister && v >= NegativeTemperatureOffset) {
            negative = true;
            magnitude = v - NegativeTemperatureOffset;
        }
        if (r == ZeroOffsetRegister) {
            negative = v <= ZeroOffsetMiddle;
            magnitude = negative ? v : v - ZeroOffsetMiddle;
        }
        // The meter can ask for too many places: a low byte of 37 would mean 21. Such a register,
        // like one with -1 from the map, stays unscaled with raw set, which keeps the index into
        // Powers in range.
        if (decimals < 0 || decimals > MaxShownDecimals)
            continue;
        number.scaled = true;
        number.negative = negative;
        number.magnitude = magnitude;
        number.decimals = decimals;
    }
    return reading;
}

Registers registersOfFrame(const std::uint8_t* frame, std::size_t size)
{
    Registers registers{};
    if (frame == nullptr || size != static_cast<std::size_t>(MeterRegisters::ReadReplyLength))
        return registers;
    // Register 2 lies in bytes 7 and 8, register 41 in bytes 85 and 86; the CRC behind them is not
    // looked at here.
    for (std::size_t n = 0; n < registers.size(); ++n)
        registers[n] = static_cast<std::uint16_t>(frame[3 + 2 * n] << 8 | frame[4 + 2 * n]);
    return registers;
}

bool hasUnit(int r)
{
    return r >= 0 && r < RegisterCount && mapTables().hasUnit[static_cast<std::size_t>(r)];
}

std::string_view unitName(int r)
{
    return r >= 0 && r < RegisterCount ? mapTables().unit[static_cast<std::size_t>(r)] : std::string_view();
}

std::string_view shortName(int r)
{
    return hasUnit(r) ? ShortNames[static_cast<std::size_t>(r)] : std::string_view();
}

// A negative r gives "r00 raw"; one past the last register keeps its number, also with "raw",
// because hasUnit() refuses both.
std::string columnName(int r)
{
    std::string name = "r";
    appendUnsigned(name, static_cast<std::uint32_t>(r < 0 ? 0 : r), 2);
    if (!hasUnit(r))
        return name + " raw";
    name.append(" ").append(shortName(r)).append(" (").append(unitName(r)).append(")");
    return name;
}

} // namespace ReadingNumbers
