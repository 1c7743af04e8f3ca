/*
 * Writes a meter reply into the register table as text, one row per register, and words some
 * values in English. For each register the two reply bytes become a raw value for column 0; a
 * prefix, the value text and a unit are then joined for column 1, with the decimal places taken
 * from state.decimalsList. That list is shared state: register 2 of the same reply rewrites three
 * of its items during the pass, each before its own row is formatted. The English functions change
 * nothing and start again from raw values.
 */
#include "registers/renderregisters.h"

#include "app/appstate.h"
#include "app/conversionrules.h"
#include "registers/registercount.h"
#include "registers/registertable.h"

#include <cstddef>

using namespace ConversionRules;

namespace {

using MeterRegisters::RegisterCount;
constexpr std::size_t ReplyItemCount = MeterRegisters::ReadReplyLength;

// Register 2 carries the decimal places of registers 3 and 30 (high byte) and
// the sign and decimal places of register 4 (low byte).
constexpr int VoltageRegister = 3;
constexpr int CurrentRegister = 4;
constexpr int Dac01Register = 30;
// The registers whose value column has Chinese words in it.
constexpr int FirstMinutesRegister = 20;
constexpr int SecondMinutesRegister = 21;
constexpr int CyclesRegister = 34;
constexpr int YearMonthRegister = 38;
constexpr int DayBatchRegister = 39;

// An index past the end gives an empty text, so a short configuration list leaves a blank instead
// of failing. The reference points into the list and is invalid once setItem() makes the list
// grow.
const std::string& item(const std::vector<std::string>& list, std::size_t index)
{
    static const std::string empty;
    return index < list.size() ? list[index] : empty;
}

// Grows a list that is too short, filling the gap with empty items.
void setItem(std::vector<std::string>& list, std::size_t index, std::string text)
{
    if (list.size() <= index)
        list.resize(index + 1);
    list[index] = std::move(text);
}

// Pads one to four characters to five, the width of the largest 16-bit value: 7 becomes 00007.
// Each branch yields five characters, so no later one applies again.
std::string zeroFill(std::string text)
{
    if (textLength(text) == 1)
        text = joinText("0000", text);
    if (textLength(text) == 2)
        text = joinText("000", text);
    if (textLength(text) == 3)
        text = joinText("00", text);
    if (textLength(text) == 4)
        text = joinText("0", text);
    return text;
}

std::string byteHex(std::int32_t byte)
{
    const std::string hex = hexText(byte);
    return textLength(hex) == 1 ? joinText("0x0", hex) : joinText("0x", hex);
}

// The low four bits: 50 (0x32) gives 2.
std::string voltageDecimals(std::int32_t reg2High)
{
    return realToText(realMod(reg2High, 16));
}

// The high four bits: 50 (0x32) gives 50 / 16 = 3.125, so 3.
std::string dac01Decimals(std::int32_t reg2High)
{
    return intToText(floorToInt(reg2High / 16.0));
}

// From 16 up the byte also means a negative current: 2 and 18 both give 2 places. The sign is lost
// here, so renderRegisters() tests the same bound for its prefix.
std::string currentDecimals(std::int32_t reg2Low)
{
    return reg2Low <= 15 ? intToText(reg2Low) : realToText(reg2Low - 16.0);
}

} // namespace

// Uses the same helpers as renderRegisters(), so a change to a rule reaches both. A list that is
// too short is extended.
void applyDecimalsRegister(std::vector<std::string>& decimals, std::int32_t reg2High, std::int32_t reg2Low)
{
    setItem(decimals, VoltageRegister, voltageDecimals(reg2High));
    setItem(decimals, CurrentRegister, currentDecimals(reg2Low));
    setItem(decimals, Dac01Register, dac01Decimals(reg2High));
}

void renderRegisters(const std::vector<std::string>& replyItems, AppState& state, RegisterTable& table)
{
    // A short reply leaves both the table and the state untouched.
    if (replyItems.size() < ReplyItemCount)
        return;

    // The bytes of register n are items 2n + 3 and 2n + 4, so register 2 is in items 7 and 8.
    const std::int32_t reg2High = textToInt(replyItems[7]);
    const std::int32_t reg2Low = textToInt(replyItems[8]);

    for (int r = 0; r < RegisterCount; ++r) {
        const auto n = static_cast<std::size_t>(r);
        std::string prefixText;
        // Replacing a row at its own index keeps the row count. In an empty table the deletion
        // does nothing and the insertion appends, so the same loop also fills it the first time.
        table.deleteRow(r);

        const std::int32_t hiByte = textToInt(replyItems[2 * n + 3]);
        const std::int32_t loByte = textToInt(replyItems[2 * n + 4]);
        const double v = static_cast<double>(hiByte) * 256.0 + static_cast<double>(loByte);
        std::string valueText = zeroFill(formatFixed(v, 0));
        table.insertRow(r, valueText);

        const std::string high = intToText(realToInt(v / 256.0));
        const std::string low = realToText(realMod(v, 256.0));

        // 4121 becomes "-" and 25. A positive value keeps its zero-filled text, so 25 shows as "+"
        // and 00025 when there are no decimal places.
        if (r == 5) {
            if (v <= 4095) {
                prefixText = "+";
            } else {
                valueText = realToText(v - 4096);
                prefixText = "-";
            }
        }
        if (r == VoltageRegister)
            setItem(state.decimalsList, VoltageRegister, voltageDecimals(reg2High));
        if (r == Dac01Register)
            setItem(state.decimalsList, Dac01Register, dac01Decimals(reg2High));
        if (r == CurrentRegister) {
            setItem(state.decimalsList, CurrentRegister, currentDecimals(reg2Low));
            if (reg2Low > 15)
                prefixText = "-";
        }
        if (r == FirstMinutesRegister || r == SecondMinutesRegister)
            valueText = joinText(intToText(realToInt(v / 60.0)), "分", realToText(realMod(v, 60.0)));
        // 100 keeps its text and gets "-"; 101 becomes "+" and 1.
        if (r == 25) {
            if (v <= 100) {
                prefixText = "-";
            } else {
                valueText = realToText(v - 100);
                prefixText = "+";
            }
        }
        if (r == 24)
            prefixText = "75mV";
        if (r == 26)
            prefixText = "1A+";
        if (r == 35)
            valueText = joinText(high, ".", low);
        if (r == 36)
            valueText = joinText(".", high, ".", low);
        if (r == 37)
            valueText = joinText(":", intToText(realToInt(v)));
        if (r == YearMonthRegister)
            valueText = joinText("20", high, "年", low, "月");
        if (r == DayBatchRegister)
            valueText = joinText(high, "日:", low);

        // Looked up only after the register 2 rules above have run, since they may replace this
        // item or move the list's storage.
        const std::string& d = item(state.decimalsList, n);
        const std::string& unit = item(state.unitList, n);
        // Texts with words or dots built above come through whole only in this branch; the other
        // one reads valueText back as an integer.
        if (textEquals(d, "0")) {
            table.setCellText(r, 1, joinText(prefixText, valueText, unit));
        } else {
            static constexpr const char* places[] = {"1", "2", "3", "4"};
            static constexpr double scale[] = {10.0, 100.0, 1000.0, 10000.0};
            // With places "2", 01234 is read as 1234 and shown as 12.34. An item other than "0" to
            // "4" matches nothing, and column 1 stays empty as insertRow() left it.
            for (int k = 0; k < 4; ++k) {
                if (textEquals(d, places[k])) {
                    const double scaled = textToInt(valueText) / scale[k];
                    table.setCellText(r, 1, joinText(prefixText, formatFixed(scaled, k + 1), unit));
                    break;
                }
            }
        }

        table.setCellText(r, 2, joinText(byteHex(hiByte), " ", byteHex(loByte)));
        table.setCellText(r, 3, r < 16 ? joinText("0x000", hexText(r)) : joinText("0x00", hexText(r)));
        table.setCellText(r, 4, item(state.remarkList, n));
    }
}

std::string englishValueText(int reg, std::int32_t raw)
{
    if (raw < 0 || raw > 0xFFFF)
        return {};
    const std::int32_t high = raw / 256;
    const std::int32_t low = raw % 256;
    const auto twoDigits = [](std::int32_t n) { return n < 10 ? joinText("0", intToText(n)) : intToText(n); };
    switch (reg) {
    case FirstMinutesRegister:
    // 125 is 2 min 5 s.
    case SecondMinutesRegister:
        return joinText(intToText(raw / 60), " min ", intToText(raw % 60), " s");
    case CyclesRegister:
        return joinText(intToText(raw), raw == 1 ? " time" : " times");
    case YearMonthRegister:
        // The Chinese form writes "20" before the byte as it is; a year byte
        // below 10 is a two-digit year here, so the date reads as one.
        return joinText("20", twoDigits(high), "-", twoDigits(low));
    case DayBatchRegister:
        return joinText("day ", intToText(high), " #", intToText(low));
    default:
        return {};
    }
}

// Needs a rendered table. Rows 38 and 39 are read from column 0, the raw number, because their
// column 1 holds the Chinese words; row 40 is taken as shown.
std::string englishSerialText(const RegisterTable& table)
{
    const auto english = [&](int row) {
        return englishValueText(row, ConversionRules::textToInt(table.getCellText(row, 0)));
    };
    return english(38) + " " + english(39) + " " + table.getCellText(40, 1);
}
