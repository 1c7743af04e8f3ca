#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

// Modbus TCP framing: the MBAP header (transaction id, protocol 0, length of
// what follows, unit id) in front of the PDU, no CRC. The session speaks RTU;
// these turn its frames into MBAP and the answers back.
namespace Mbap {

inline constexpr std::size_t HeaderLength = 7;
// The longest PDU Modbus allows (253) plus the unit id.
inline constexpr std::uint16_t MaxLength = 254;

// An RTU frame (address, PDU, CRC low first) as an MBAP request; nothing when
// it is no RTU frame (too short or its CRC wrong), as the text commands are.
std::optional<std::vector<std::uint8_t>> fromRtu(const std::uint8_t* rtu, std::size_t size, std::uint16_t transaction);

// The RTU frame an MBAP frame carries: its unit id and PDU, the CRC added.
std::vector<std::uint8_t> toRtu(const std::uint8_t* adu, std::size_t size);

// What the front of a received stream holds.
struct Head {
    enum class State { Partial, Complete, Invalid } state = State::Partial;
    std::uint16_t transaction = 0;
    std::size_t size = 0; // the whole frame, header included, when Complete
};
// Invalid: a protocol id other than 0 or a length Modbus does not allow;
// after that the stream's frames cannot be told apart any more.
Head head(const std::uint8_t* data, std::size_t size);

} // namespace Mbap
