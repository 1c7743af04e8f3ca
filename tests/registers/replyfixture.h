#pragma once

#include "modbus/crc16.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// A read reply as the meter sends it: address, 0x03, 84, 42 big-endian
// registers, CRC low byte first. The register values are set by the test.
struct ReplyFixture {
    std::uint8_t device = 1;
    std::array<std::uint16_t, 42> registers{};

    ReplyFixture& set(int reg, std::uint16_t value)
    {
        registers[static_cast<std::size_t>(reg)] = value;
        return *this;
    }

    std::vector<std::uint8_t> bytes() const
    {
        std::vector<std::uint8_t> wire{device, 0x03, 84};
        for (std::uint16_t value : registers) {
            wire.push_back(static_cast<std::uint8_t>(value >> 8));
            wire.push_back(static_cast<std::uint8_t>(value & 0xFF));
        }
        const std::int32_t crc = crc16Modbus(wire);
        wire.push_back(static_cast<std::uint8_t>(crc & 0xFF));
        wire.push_back(static_cast<std::uint8_t>(crc >> 8));
        return wire;
    }

    // The reply split into the decimal texts of its bytes.
    std::vector<std::string> items() const
    {
        std::vector<std::string> out;
        for (std::uint8_t b : bytes())
            out.push_back(std::to_string(b));
        return out;
    }
};
