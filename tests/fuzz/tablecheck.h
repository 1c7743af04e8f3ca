/*
 * Splits a reply into its register values and compares the cells of a rendered table with strings
 * built from them. registersOf makes the array that checkRenderedTable takes; scaledColumn
 * supplies column 1 where the number of decimals comes from register 2. Table and array must stem
 * from the same reply.
 */
#pragma once

// Checks a rendered table against the rendering rules, computed here with
// integer arithmetic from the 42 register values of the reply.

#include "fuzzsupport.h"

#include "app/appstate.h"
#include "registers/memorytable.h"

#include <array>
#include <string>

namespace fuzzsupport {

// Column 1 of a register whose decimals item is d: the value as shown for d = 0,
// v / 10^d for d = 1..4, nothing for any other d.
inline std::string scaledColumn(const std::string& prefix, unsigned v, int d, const std::string& unit)
{
    if (d == 0)
        return prefix + padded(v) + unit;
    if (d >= 1 && d <= 4)
        return prefix + scaled(v, d) + unit;
    // Prefix and unit go too: with d = 5 register 3 is expected blank, not as a lone "V".
    return {};
}

inline void checkRenderedTable(const MemoryTable& table, const AppState& state, const std::array<std::uint16_t, 42>& reg)
{
    expectTrue("42 rows after a rendering", table.rowCount() == 42);
    for (int r = 0; r < 42; ++r) {
        const unsigned v = reg[std::size_t(r)];
        expectEqual("column 0", table.getCellText(r, 0), padded(v));
        expectEqual("column 2", table.getCellText(r, 2), format("0x%02X 0x%02X", v >> 8, v & 0xFF));
        expectEqual("column 3", table.getCellText(r, 3), format("0x%04X", unsigned(r)));
        expectEqual("column 4", table.getCellText(r, 4), state.remarkList.at(std::size_t(r)));
    }

    // Register 2 carries three decimals items. With 0x2113 the high byte 0x21 gives register 3 one
    // decimal (33 % 16) and register 30 two (33 / 16); the low byte 0x13 gives register 4 a minus
    // sign and 19 - 16 = 3 decimals.
    const unsigned reg2High = reg[2] >> 8;
    const unsigned reg2Low = reg[2] & 0xFF;
    const auto column1 = [&](int r) { return table.getCellText(r, 1); };
    const auto v = [&](int r) { return unsigned(reg[std::size_t(r)]); };

    expectEqual("register 3", column1(3), scaledColumn("", v(3), int(reg2High % 16), "V"));
    expectEqual("register 30", column1(30), scaledColumn("", v(30), int(reg2High / 16), ""));
    if (reg2Low <= 15)
        expectEqual("register 4", column1(4), scaledColumn("", v(4), int(reg2Low), "A"));
    else
        expectEqual("register 4", column1(4), scaledColumn("-", v(4), int(reg2Low) - 16, "A"));

    // 4349 expects -25.3. The subtraction is unsigned, so it belongs only in the branch above
    // 4095.
    if (v(5) <= 4095)
        expectEqual("register 5", column1(5), "+" + scaled(v(5), 1) + "℃");
    else
        expectEqual("register 5", column1(5), "-" + scaled(v(5) - 4096, 1) + "℃");

    for (int r : {20, 21})
        expectEqual("minutes and seconds", column1(r), format("%u分%u秒", v(r) / 60, v(r) % 60));
    expectEqual("register 24", column1(24), "75mV" + scaled(v(24), 1) + "A");
    // 100 still falls on the minus side and expects -1.00, while 101 expects +0.01.
    if (v(25) <= 100)
        expectEqual("register 25", column1(25), "-" + scaled(v(25), 2) + "A");
    else
        expectEqual("register 25", column1(25), "+" + scaled(v(25) - 100, 2) + "A");
    expectEqual("register 26", column1(26), "1A+" + scaled(v(26), 2) + "mV");
    expectEqual("register 35", column1(35), format("%u.%u", v(35) >> 8, v(35) & 0xFF));
    expectEqual("register 36", column1(36), format(".%u.%u", v(36) >> 8, v(36) & 0xFF));
    expectEqual("register 37", column1(37), format(":%u", v(37)));
    expectEqual("register 38", column1(38), format("20%u年%u月", v(38) >> 8, v(38) & 0xFF));
    expectEqual("register 39", column1(39), format("%u日:%u", v(39) >> 8, v(39) & 0xFF));
}

inline std::array<std::uint16_t, 42> registersOf(const std::vector<std::uint8_t>& wire)
{
    // Values start at byte 3, high byte first: 0x04 0xD2 gives 1234. The last index is 4 + 2 * 41
    // = 86, so wire must hold at least 87 bytes.
    std::array<std::uint16_t, 42> reg{};
    for (int r = 0; r < 42; ++r)
        reg[std::size_t(r)] = std::uint16_t(wire[std::size_t(3 + 2 * r)] << 8 | wire[std::size_t(4 + 2 * r)]);
    return reg;
}

} // namespace fuzzsupport
