/*
 * Judges the bytes gathered so far after a write, keeping no state, so each call needs the buffer
 * from its first byte.
 */
#include "modbus/writeanswer.h"

#include "modbus/modbuswire.h"
#include "modbus/replycheck.h"

#include <algorithm>

WriteAnswer classifyWriteAnswer(const std::vector<std::uint8_t>& request, const std::vector<std::uint8_t>& received,
                                int& exceptionCode)
{
    using namespace ModbusWire;
    if (request.size() != std::size_t(RequestLength) || received.empty())
        return WriteAnswer::Pending;

    const std::size_t common = std::min(received.size(), request.size());
    // Compared with the request byte by byte, an echo needs no CRC of its own: 3 matching bytes
    // are pending, 8 are the echo, and bytes after them are ignored.
    if (std::equal(received.begin(), received.begin() + std::ptrdiff_t(common), request.begin()))
        return received.size() >= request.size() ? WriteAnswer::Echo : WriteAnswer::Pending;

    // Bytes that can no longer become the refusal are wrong at once; the
    // refusal itself is judged when all of it is there.
    if (received[0] != request[0])
        return WriteAnswer::Wrong;
    if (received.size() < 2)
        return WriteAnswer::Pending;
    if (received[1] != refusalOf(FunctionWriteSingle))
        return WriteAnswer::Wrong;
    if (received.size() < std::size_t(ExceptionReplyLength))
        return WriteAnswer::Pending;
    const ReplyVerdict verdict =
        checkReply(received.data(), ExceptionReplyLength, {request[0], FunctionWriteSingle});
    // Address, function and length are settled above, so another verdict here means a bad CRC.
    if (verdict.kind != ReplyKind::Exception)
        return WriteAnswer::Wrong;
    exceptionCode = verdict.exceptionCode;
    return WriteAnswer::Exception;
}
