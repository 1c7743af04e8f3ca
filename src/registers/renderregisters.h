#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct AppState;
class RegisterTable;

// Rewrites the 42 rows of table from a complete reply (at least 89 items, the
// decimal texts of the reply's bytes). Also rewrites the decimals items of
// registers 3, 4 and 30 from register 2 of the same reply.
void renderRegisters(const std::vector<std::string>& replyItems, AppState& state, RegisterTable& table);

// The decimals items of registers 3, 4 and 30 as register 2 (its high and low
// byte) gives them, as the rendering sets them.
void applyDecimalsRegister(std::vector<std::string>& decimals, std::int32_t reg2High, std::int32_t reg2Low);

// The value column of register reg, raw value raw, as the English window shows
// it where the rendering writes Chinese words: minutes and seconds ("2 min 5 s"),
// the charge cycles ("3 times") and the serial number's date and batch
// ("2021-09", "day 28 #3"); each no wider than the column the Chinese texts
// need. Empty for every other register: its value column reads
// the same in both languages. The rendering itself, and so the log, the
// backup file and what the table holds, stays Chinese.
std::string englishValueText(int reg, std::int32_t raw);
// The serial number of a rendered table in those words ("2021-09 day 28 #3 01234").
std::string englishSerialText(const RegisterTable& table);
