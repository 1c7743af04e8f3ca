#pragma once

#include "modbus/modbuswire.h"

#include <cstddef>
#include <cstdint>

// What received bytes are against the request they should answer. The reply
// assembly, the finder, the check of a write's echo and the traffic monitor
// all judge a frame here, so a good CRC and a refusal mean one thing to each.

// The CRC-16/MODBUS of the bytes before the last two is in those two, low byte
// first. Fewer than 3 bytes hold no CRC.
bool crcGood(const std::uint8_t* bytes, std::size_t size);

// A refusal names the function it refuses with ExceptionFlag set, then the
// exception code and the CRC: ModbusWire::ExceptionReplyLength bytes.
constexpr std::uint8_t refusalOf(std::uint8_t function)
{
    return std::uint8_t(function | ModbusWire::ExceptionFlag);
}
constexpr bool isRefusal(std::uint8_t functionByte)
{
    return (functionByte & ModbusWire::ExceptionFlag) != 0;
}
constexpr std::uint8_t refusedFunction(std::uint8_t functionByte)
{
    return std::uint8_t(functionByte & ~ModbusWire::ExceptionFlag);
}

// The answer a request waits for.
struct AskedReply {
    static constexpr int AnyAddress = -1;
    int address = AnyAddress;
    // A read reply must have the byte count asked and the length it gives, a
    // write's echo 8 bytes; of another function only the refusal has a form.
    std::uint8_t function = ModbusWire::FunctionReadHolding;
    int byteCount = ModbusWire::ReplyByteCount; // of a read reply
};

// In the order they are tested: the first that applies is the verdict.
enum class ReplyKind : std::uint8_t {
    Short,          // fewer than 4 bytes: no frame is shorter than address, function and CRC
    CrcError,       // the CRC does not hold over the bytes as they are
    OtherAddress,   // a frame from another address than the one asked
    Exception,      // the refusal of the function asked; exceptionCode says why
    WrongFunction,  // the answer or refusal of another function
    WrongByteCount, // a read reply with another byte count than the one asked
    WrongLength,    // more or fewer bytes than the frame's own header gives
    Answer,         // the read reply or the write's echo asked for (or a frame of the other function asked)
};

struct ReplyVerdict {
    ReplyKind kind = ReplyKind::Short;
    int exceptionCode = -1; // Exception only
};

// bytes are taken as one frame: its CRC in the last two.
ReplyVerdict checkReply(const std::uint8_t* bytes, std::size_t size, const AskedReply& asked);
