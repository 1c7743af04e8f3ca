#pragma once

#include <cstdint>
#include <string>

// The meter's serial number as the register table shows it: the value column
// of registers 38, 39 and 40, rendered from a checked 89-byte read reply,
// joined by spaces ("2021年9月 28日:3 01234").
std::string serialNumberText(const std::uint8_t* reply);
// The same in the English window's words ("2021-09 day 28 #3 01234").
std::string englishSerialNumberText(const std::uint8_t* reply);
