#include "finder/scananswer.h"

#include "modbus/modbuswire.h"
#include "modbus/replycheck.h"

#include <algorithm>

namespace {

using namespace ModbusWire;

// The length bytes at frame (offset at of the bytes searched) as the answer
// to a read of deviceId. Any refusal counts, whatever function it names: a
// device is there.
ScanAnswer judge(const std::uint8_t* frame, std::size_t length, int deviceId, std::size_t at)
{
    const std::uint8_t function = frame[1];
    AskedReply asked{deviceId, FunctionReadHolding, ReplyByteCount};
    if (isRefusal(function))
        asked.function = refusedFunction(function);
    const ReplyVerdict verdict = checkReply(frame, length, asked);
    switch (verdict.kind) {
    case ReplyKind::Answer:
        return {AnswerKind::MeterReply, at, length, 0};
    case ReplyKind::WrongByteCount:
        return {AnswerKind::ReadReply, at, length, 0};
    case ReplyKind::Exception:
        return {AnswerKind::Exception, at, length, verdict.exceptionCode};
    default:
        return {};
    }
}

// The length of the answer that starts at frame, by its header; 0 for a
// function that is no answer. A read reply's header is 3 bytes.
std::size_t answerLength(const std::uint8_t* frame)
{
    if (frame[1] == FunctionReadHolding)
        return 3 + std::size_t(frame[2]) + 2;
    if (isRefusal(frame[1]))
        return ExceptionReplyLength;
    return 0;
}

} // namespace

ScanAnswer findAnswer(const std::vector<std::uint8_t>& bytes, int deviceId)
{
    const std::size_t size = bytes.size();
    for (std::size_t at = 0; at + ExceptionReplyLength <= size; ++at) {
        if (bytes[at] != deviceId)
            continue;
        const std::uint8_t* frame = bytes.data() + at;
        const std::size_t length = answerLength(frame);
        if (length == 0 || at + length > size)
            continue;
        const ScanAnswer answer = judge(frame, length, deviceId, at);
        if (answer.kind != AnswerKind::None)
            return answer;
    }
    return {};
}

ScanAnswer findAnswerEndingLast(const std::vector<std::uint8_t>& bytes, int deviceId)
{
    const std::size_t size = bytes.size();
    // The longest first: of two frames that end together findAnswer takes
    // the one that starts first.
    for (std::size_t length = std::min(LongestAnswer, size); length >= ExceptionReplyLength; --length) {
        const std::size_t at = size - length;
        if (bytes[at] != deviceId)
            continue;
        const std::uint8_t* frame = bytes.data() + at;
        if (answerLength(frame) != length)
            continue;
        const ScanAnswer answer = judge(frame, length, deviceId, at);
        if (answer.kind != AnswerKind::None)
            return answer;
    }
    return {};
}
