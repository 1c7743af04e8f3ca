/*
 * Turns a read reply into register values and register values into table rows, then picks the text
 * a row shows. renderValues lays the values out as the fields of a reply, the form renderRegisters
 * takes, and gives it a scratch state so that the caller's state stays as it was. The text
 * functions read the rows of such a table.
 */
#include "backup/registersnapshot.h"

#include "app/appstate.h"
#include "app/conversionrules.h"
#include "modbus/modbuswire.h"
#include "registers/renderregisters.h"

RegisterValues valuesOfFrame(const std::uint8_t* frame)
{
    RegisterValues values{};
    // Register 2 lies in bytes 7 and 8, and the last, 41, in bytes 85 and 86.
    for (int r = 0; r < ModbusWire::RegisterCount; ++r)
        values[std::size_t(r)] = std::uint16_t((frame[3 + 2 * r] << 8) | frame[4 + 2 * r]);
    return values;
}

MemoryTable renderValues(const AppState& state, const RegisterValues& values)
{
    // Rendering rewrites the decimals of registers 3, 4 and 30: a copy takes that.
    AppState scratch;
    scratch.decimalsList = state.decimalsList;
    scratch.unitList = state.unitList;
    scratch.remarkList = state.remarkList;

    std::vector<std::string> items;
    items.reserve(std::size_t(ModbusWire::ReplyLength));
    items.push_back("1");
    items.push_back(ConversionRules::intToText(ModbusWire::FunctionReadHolding));
    items.push_back(ConversionRules::intToText(ModbusWire::ReplyByteCount));
    // Each value becomes two decimal fields, high byte first: 0x1234 gives "18" and "52".
    for (std::uint16_t v : values) {
        items.push_back(ConversionRules::intToText(v >> 8));
        items.push_back(ConversionRules::intToText(v & 0xFF));
    }
    // The CRC is not read by rendering.
    items.push_back("0");
    items.push_back("0");

    MemoryTable table;
    renderRegisters(items, scratch, table);
    return table;
}

std::string shownText(const MemoryTable& table, int row)
{
    std::string text = table.getCellText(row, 1);
    return text.empty() ? table.getCellText(row, 0) : text;
}

std::string shownText(const MemoryTable& table, int row, bool english)
{
    if (english) {
        // The words go by the raw number in column 0; where there are none the usual text stands.
        std::string words = englishValueText(row, ConversionRules::textToInt(table.getCellText(row, 0)));
        if (!words.empty())
            return words;
    }
    return shownText(table, row);
}

std::string serialText(const MemoryTable& table)
{
    return table.getCellText(38, 1) + table.getCellText(39, 1) + " " + table.getCellText(40, 1);
}
