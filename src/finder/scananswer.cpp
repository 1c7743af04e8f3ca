#include "finder/scananswer.h"

#include "modbus/framedecoder.h"
#include "modbus/modbuswire.h"

#include <algorithm>

namespace {

constexpr std::size_t ExceptionLength = 5; // address, function | 0x80, code, CRC

} // namespace

ScanAnswer findAnswer(const std::vector<std::uint8_t>& bytes, int deviceId)
{
    using namespace ModbusWire;
    const std::size_t size = bytes.size();
    for (std::size_t at = 0; at + ExceptionLength <= size; ++at) {
        if (bytes[at] != deviceId)
            continue;
        const std::uint8_t function = bytes[at + 1];
        const std::uint8_t* frame = bytes.data() + at;
        if (function == FunctionReadHolding) {
            const std::size_t length = 3 + std::size_t(bytes[at + 2]) + 2;
            if (at + length <= size && crcGood(frame, length)) {
                const bool meter = bytes[at + 2] == ReplyByteCount;
                return {meter ? AnswerKind::MeterReply : AnswerKind::ReadReply, at, length, 0};
            }
        } else if ((function & ExceptionFlag) != 0 && crcGood(frame, ExceptionLength)) {
            return {AnswerKind::Exception, at, ExceptionLength, bytes[at + 2]};
        }
    }
    return {};
}

ScanAnswer findAnswerEndingLast(const std::vector<std::uint8_t>& bytes, int deviceId)
{
    using namespace ModbusWire;
    const std::size_t size = bytes.size();
    // The longest first: of two frames that end together findAnswer takes
    // the one that starts first.
    for (std::size_t length = std::min(LongestAnswer, size); length >= ExceptionLength; --length) {
        const std::size_t at = size - length;
        if (bytes[at] != deviceId)
            continue;
        const std::uint8_t function = bytes[at + 1];
        const std::uint8_t* frame = bytes.data() + at;
        if (function == FunctionReadHolding) {
            if (3 + std::size_t(bytes[at + 2]) + 2 == length && crcGood(frame, length))
                return {bytes[at + 2] == ReplyByteCount ? AnswerKind::MeterReply : AnswerKind::ReadReply, at, length, 0};
        } else if (length == ExceptionLength && (function & ExceptionFlag) != 0 && crcGood(frame, ExceptionLength)) {
            return {AnswerKind::Exception, at, ExceptionLength, bytes[at + 2]};
        }
    }
    return {};
}
