#pragma once

#include "registers/memorytable.h"
#include "registers/registercount.h"
#include "registers/renderregisters.h"

#include <array>
#include <cstdint>
#include <string>

struct AppState;

// The 42 register values of one reading, and the table rows they render to,
// without touching the window's own table or decimals.
using RegisterValues = std::array<std::uint16_t, MeterRegisters::RegisterCount>;

// frame is a checked 89-byte read reply; registers start at offset 3, high byte first.
RegisterValues valuesOfFrame(const std::uint8_t* frame);

// Renders values with the register map of state into a table of its own.
MemoryTable renderValues(const AppState& state, const RegisterValues& values);

// Column 1 of a rendered row, or column 0 where column 1 is empty.
std::string shownText(const MemoryTable& table, int row);
// The same with the English window's words where it has them (englishValueText).
std::string shownText(const MemoryTable& table, int row, bool english);

// The serial number as the table shows it: registers 38 and 39 read together
// (year, month, day, batch), then register 40.
std::string serialText(const MemoryTable& table);
// The same in the English window's words: englishSerialText (registers/renderregisters.h).
