#pragma once

// How many holding registers the meter has, and so how long its read reply is.
// The register map, the rendering and the wire all count on these two.
namespace MeterRegisters {

inline constexpr int RegisterCount = 42; // 0x0000 .. 0x0029
// Address, function, byte count, two bytes a register, CRC.
inline constexpr int ReadReplyLength = 3 + 2 * RegisterCount + 2; // 89

} // namespace MeterRegisters
