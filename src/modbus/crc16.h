#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// CRC-16/MODBUS (reflected 0xA001, init 0xFFFF, no final xor). On the wire the
// low byte goes first. Returns -1 for an empty array.
std::int32_t crc16Modbus(const std::uint8_t* data, std::size_t size);
std::int32_t crc16Modbus(const std::vector<std::uint8_t>& bytes);
