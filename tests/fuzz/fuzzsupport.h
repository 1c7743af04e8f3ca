#pragma once

// Helpers shared by the fuzz targets. Everything here is written from the wire
// format and the rendering rules, not taken from the program, so a target can
// compare the program against it.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace fuzzsupport {

// Bitwise CRC-16/MODBUS: reflected polynomial 0xA001, initial value 0xFFFF.
inline std::uint16_t crc16(const std::uint8_t* data, std::size_t size)
{
    std::uint16_t crc = 0xFFFF;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? std::uint16_t((crc >> 1) ^ 0xA001) : std::uint16_t(crc >> 1);
    }
    return crc;
}

// A complete 89-byte read reply: address, 0x03, 84, the registers big-endian, CRC low byte first.
inline std::vector<std::uint8_t> readReply(std::uint8_t address, const std::uint16_t* registers)
{
    std::vector<std::uint8_t> frame{address, 0x03, 84};
    for (int r = 0; r < 42; ++r) {
        frame.push_back(std::uint8_t(registers[r] >> 8));
        frame.push_back(std::uint8_t(registers[r] & 0xFF));
    }
    const std::uint16_t crc = crc16(frame.data(), frame.size());
    frame.push_back(std::uint8_t(crc & 0xFF));
    frame.push_back(std::uint8_t(crc >> 8));
    return frame;
}

inline bool isValidReply(const std::vector<std::uint8_t>& wire, int expectedAddress)
{
    if (wire.size() < 89)
        return false;
    const std::uint16_t crc = crc16(wire.data(), 87);
    if (wire[87] != (crc & 0xFF) || wire[88] != (crc >> 8))
        return false;
    if (wire[1] != 0x03 || wire[2] != 84)
        return false;
    return expectedAddress < 0 || wire[0] == expectedAddress;
}

template <typename... Args>
std::string format(const char* pattern, Args... args)
{
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, pattern, args...);
    return buffer;
}

// v written with a "." before its last d digits, zeros filled in front until it
// has at least d + 1 digits: what v / 10^d with d decimals must look like.
inline std::string scaled(unsigned v, int d)
{
    std::string digits = std::to_string(v);
    while (digits.size() < std::size_t(d) + 1)
        digits.insert(digits.begin(), '0');
    digits.insert(digits.end() - d, '.');
    return digits;
}

inline std::string padded(unsigned v)
{
    return format("%05u", v);
}

[[noreturn]] inline void fail(const char* what, const std::string& got, const std::string& expected)
{
    std::fprintf(stderr, "check failed: %s\n  got:      \"%s\"\n  expected: \"%s\"\n", what, got.c_str(),
        expected.c_str());
    std::abort();
}

inline void expectEqual(const char* what, const std::string& got, const std::string& expected)
{
    if (got != expected)
        fail(what, got, expected);
}

inline void expectTrue(const char* what, bool condition)
{
    if (!condition)
        fail(what, "false", "true");
}

} // namespace fuzzsupport
