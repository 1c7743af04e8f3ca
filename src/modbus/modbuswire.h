#pragma once

#include "registers/registercount.h"

#include <array>
#include <cstdint>

// Every wire constant of the two requests and the read reply, in one place.
namespace ModbusWire {

inline constexpr std::uint8_t FunctionReadHolding = 0x03;
inline constexpr std::uint8_t FunctionWriteSingle = 0x06;
inline constexpr std::uint8_t ExceptionFlag = 0x80;

using MeterRegisters::RegisterCount;
inline constexpr int RequestLength = 8;
inline constexpr int CrcInputLength = 6;
inline constexpr int ReplyByteCount = 2 * RegisterCount;   // 84, offset 2 of the reply
inline constexpr int ReplyLength = MeterRegisters::ReadReplyLength;
static_assert(ReplyLength == 3 + ReplyByteCount + 2);
// Address, function | ExceptionFlag, exception code, CRC.
inline constexpr int ExceptionReplyLength = 5;

// Requests are built by copying these and overwriting the variable bytes.
inline constexpr std::array<std::uint8_t, RequestLength> ReadRequestTemplate{0x01, 0x03, 0x00, 0x00, 0x00, 0x2A, 0xC4, 0x15};
inline constexpr std::array<std::uint8_t, CrcInputLength> ReadCrcTemplate{0x01, 0x03, 0x00, 0x00, 0x00, 0x2A};
inline constexpr std::array<std::uint8_t, RequestLength> WriteRequestTemplate{0x01, 0x06, 0x00, 0x04, 0x00, 0x00, 0x00, 0x01};
inline constexpr std::array<std::uint8_t, CrcInputLength> WriteCrcTemplate{0x01, 0x06, 0x00, 0x04, 0x00, 0x00};
// The read asks for every register.
static_assert(ReadRequestTemplate[4] == 0 && ReadRequestTemplate[5] == RegisterCount && ReadCrcTemplate[5] == RegisterCount);

} // namespace ModbusWire
