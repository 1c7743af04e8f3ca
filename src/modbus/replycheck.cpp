/*
 * Judges a buffer as one serial frame through a chain of early returns, in which each test relies
 * on those before it.
 */
#include "modbus/replycheck.h"

#include "modbus/crc16.h"

using namespace ModbusWire;

bool crcGood(const std::uint8_t* bytes, std::size_t size)
{
    if (size < 3)
        return false;
    const std::int32_t crc = crc16Modbus(bytes, size - 2);
    return bytes[size - 2] == (crc & 0xFF) && bytes[size - 1] == ((crc >> 8) & 0xFF);
}

ReplyVerdict checkReply(const std::uint8_t* bytes, std::size_t size, const AskedReply& asked)
{
    // From here bytes[0] to bytes[2] can be read, though in a 4-byte frame bytes[2] is already the
    // CRC's low byte.
    if (size < 4)
        return {ReplyKind::Short};
    if (!crcGood(bytes, size))
        return {ReplyKind::CrcError};
    if (asked.address != AskedReply::AnyAddress && bytes[0] != asked.address)
        return {ReplyKind::OtherAddress};

    const std::uint8_t function = bytes[1];
    if (isRefusal(function)) {
        if (refusedFunction(function) != asked.function)
            return {ReplyKind::WrongFunction};
        if (size != std::size_t(ExceptionReplyLength))
            return {ReplyKind::WrongLength};
        return {ReplyKind::Exception, bytes[2]};
    }
    if (function != asked.function)
        return {ReplyKind::WrongFunction};

    if (function == FunctionReadHolding) {
        if (bytes[2] != asked.byteCount)
            return {ReplyKind::WrongByteCount};
        // Three header bytes, the data and two CRC bytes: a count of 10 asks for 15.
        if (size != 3 + std::size_t(bytes[2]) + 2)
            return {ReplyKind::WrongLength};
    } else if (function == FunctionWriteSingle) {
        // The echo is the request again.
        if (size != std::size_t(RequestLength))
            return {ReplyKind::WrongLength};
    }
    // A function that is neither read nor write gets here with its length unchecked.
    return {ReplyKind::Answer};
}
