/*
 * Classifies one frame from the line into a kind plus fields, keeping no state between calls. Sent
 * bytes are told apart by prefix, length and CRC. Received bytes are judged against an expectation
 * worked out afresh from the last request: first as a whole frame, where the CRC fits the length
 * the header implies, and failing that by how their head and size compare with the awaited answer.
 * The caller supplies the last request and any unfinished piece, so both must be current for the
 * verdict to mean anything.
 */
#include "modbus/framedecoder.h"

#include "modbus/modbuswire.h"
#include "modbus/replycheck.h"

#include <cstring>

using namespace ModbusWire;

namespace {

constexpr std::size_t ExceptionLength = ExceptionReplyLength;
constexpr std::size_t EchoLength = RequestLength;
const char PasswordPrefix[] = "pwd=";

// High byte first, as Modbus sends its fields: 0x01 0x2C gives 300. Two readable bytes are the
// caller's duty.
int word(const std::uint8_t* at)
{
    return (at[0] << 8) | at[1];
}

bool printable(const std::uint8_t* bytes, std::size_t size)
{
    for (std::size_t i = 0; i < size; ++i) {
        if (bytes[i] < 0x20 || bytes[i] > 0x7E)
            return false;
    }
    return true;
}

// Line ends are let through but not counted, so a lone CR LF is not text, while "1.5" followed by
// CR LF is.
bool printableText(const std::uint8_t* bytes, std::size_t size)
{
    std::size_t shown = 0;
    for (std::size_t i = 0; i < size; ++i) {
        if (bytes[i] == '\r' || bytes[i] == '\n')
            continue;
        if (bytes[i] < 0x20 || bytes[i] > 0x7E)
            return false;
        ++shown;
    }
    return shown > 0;
}

DecodedFrame decodeSent(const std::uint8_t* bytes, std::size_t size)
{
    DecodedFrame d;
    d.length = int(size);
    const std::size_t prefix = sizeof PasswordPrefix - 1;
    // Tested before the other kinds, because the printable branch below would copy the password
    // into text. The size test comes first so that memcmp never reads past a short frame.
    if (size >= prefix && std::memcmp(bytes, PasswordPrefix, prefix) == 0) {
        d.kind = FrameKind::PasswordCommand;
        return d;
    }
    if (size == RequestLength && crcGood(bytes, size)
        && (bytes[1] == FunctionReadHolding || bytes[1] == FunctionWriteSingle)) {
        d.device = bytes[0];
        d.function = bytes[1];
        d.address = word(bytes + 2);
        if (bytes[1] == FunctionReadHolding) {
            d.kind = FrameKind::ReadRequest;
            d.count = word(bytes + 4);
        } else {
            d.kind = FrameKind::WriteRequest;
            d.value = word(bytes + 4);
        }
        return d;
    }
    // Reached by whatever is not a sound read or write request; one unprintable byte is enough to
    // make it UnknownSent.
    if (size > 0 && printable(bytes, size)) {
        d.kind = FrameKind::TextCommand;
        d.text.assign(reinterpret_cast<const char*>(bytes), size);
        return d;
    }
    d.kind = FrameKind::UnknownSent;
    return d;
}

// A received frame whose CRC holds: what it is against what was asked, or,
// when nothing was asked, what its function says it is.
DecodedFrame decodeWhole(const std::uint8_t* bytes, std::size_t size, const Expectation& asked,
                         const std::uint8_t* request, std::size_t requestSize)
{
    DecodedFrame d;
    d.length = int(size);
    d.device = bytes[0];
    d.function = refusedFunction(bytes[1]);
    // With nothing asked a frame is what its function says; being whole, a
    // refusal has its 5 bytes.
    ReplyKind kind = ReplyKind::Answer;
    // The shared reply check decides only when a request is known. Otherwise 0x03 and 0x06 stay
    // Answer, and any other plain function becomes WrongFunction with expected left at -1.
    if (asked.known)
        kind = checkReply(bytes, size, {asked.device, std::uint8_t(asked.function), asked.byteCount}).kind;
    else if (isRefusal(bytes[1]))
        kind = ReplyKind::Exception;
    else if (bytes[1] != FunctionReadHolding && bytes[1] != FunctionWriteSingle)
        kind = ReplyKind::WrongFunction;

    switch (kind) {
    case ReplyKind::OtherAddress:
        d.kind = FrameKind::OtherDevice;
        d.expected = asked.device;
        return d;
    case ReplyKind::Exception:
        d.kind = FrameKind::ExceptionReply;
        d.exceptionCode = bytes[2];
        return d;
    case ReplyKind::WrongByteCount:
        d.kind = FrameKind::WrongByteCount;
        d.byteCount = bytes[2];
        d.expected = asked.byteCount;
        return d;
    case ReplyKind::Answer:
        break;
    default: // another function
        d.kind = FrameKind::WrongFunction;
        // Puts back the raw function byte, since the value stored above has lost its exception
        // flag.
        d.function = bytes[1];
        d.expected = asked.function;
        return d;
    }
    if (bytes[1] == FunctionReadHolding) {
        d.kind = FrameKind::ReadReply;
        d.byteCount = bytes[2];
        return d;
    }
    d.kind = FrameKind::WriteEcho;
    d.address = word(bytes + 2);
    d.value = word(bytes + 4);
    // The sizes are compared first, so memcmp reads no further than the request reaches. Without a
    // known request nothing can differ.
    d.echoDiffers = asked.known && (requestSize != size || std::memcmp(bytes, request, size) != 0);
    return d;
}

// A frame is whole when its CRC holds over the length its own header gives;
// a CRC that holds by chance over some other length (a frame with one zero
// byte behind it still passes) is no frame.
bool wholeFrame(const std::uint8_t* bytes, std::size_t size)
{
    if (size < 4 || !crcGood(bytes, size))
        return false;
    if (isRefusal(bytes[1]))
        return size == ExceptionLength;
    // These replies carry a byte count at offset 2, and address, function, count and CRC add 5: a
    // count of 84 needs exactly 89 bytes. With a zero byte behind it the CRC still holds, but 90
    // is not 89.
    if (bytes[1] >= 0x01 && bytes[1] <= 0x04)
        return size == std::size_t(bytes[2]) + 5;
    if (bytes[1] == 0x05 || bytes[1] == FunctionWriteSingle)
        return size == EchoLength;
    // No length rule is kept for the remaining functions, so the CRC alone decides.
    return true;
}

// The head of the answer asked for: its address and its function, plain or
// as an exception.
bool startsLikeAnswer(const std::uint8_t* bytes, std::size_t size, const Expectation& asked)
{
    if (!asked.known || size == 0 || bytes[0] != asked.device)
        return false;
    return size == 1 || refusedFunction(bytes[1]) == asked.function;
}

} // namespace

bool DecodedFrame::isError() const
{
    switch (kind) {
    case FrameKind::ReadRequest:
    case FrameKind::WriteRequest:
    case FrameKind::PasswordCommand:
    case FrameKind::TextCommand:
    case FrameKind::UnknownSent:
    case FrameKind::ReadReply:
        return false;
    case FrameKind::WriteEcho:
        return echoDiffers;
    // The received kinds not named above count as errors, StrayBytes included, and so will a new
    // kind until it is listed.
    default:
        return true;
    }
}

Expectation expectationOf(const std::uint8_t* request, std::size_t size)
{
    Expectation e;
    if (request == nullptr || size != RequestLength || !crcGood(request, size))
        return e;
    if (request[1] == FunctionReadHolding) {
        // A request for 42 registers gives 84 data bytes and a reply of 89.
        e.byteCount = 2 * word(request + 4);
        e.length = e.byteCount + 5;
    } else if (request[1] == FunctionWriteSingle) {
        e.length = int(EchoLength);
    } else {
        return e;
    }
    e.known = true;
    e.device = request[0];
    e.function = request[1];
    return e;
}

DecodedFrame decodeFrame(FrameDirection direction, const std::uint8_t* bytes, std::size_t size,
                         const std::uint8_t* lastRequest, std::size_t lastRequestSize,
                         const std::vector<std::uint8_t>* unfinished)
{
    if (direction == FrameDirection::Sent)
        return decodeSent(bytes, size);

    const Expectation asked = expectationOf(lastRequest, lastRequestSize);
    // Must come before the length and head tests below, which take it for granted that the bytes
    // are no sound frame.
    if (wholeFrame(bytes, size))
        return decodeWhole(bytes, size, asked, lastRequest, lastRequestSize);

    DecodedFrame d;
    d.length = int(size);
    if (size >= 1)
        d.device = bytes[0];
    if (size >= 2)
        d.function = bytes[1];
    // One byte is enough if it is the asked address. With 89 expected, 40 bytes are
    // IncompleteReply, while 89 or more are CrcError; a refusal is measured against 5 instead.
    if (startsLikeAnswer(bytes, size, asked)) {
        const bool exception = size >= 2 && isRefusal(bytes[1]);
        const int wanted = exception ? int(ExceptionLength) : asked.length;
        d.expected = wanted;
        d.kind = int(size) < wanted ? FrameKind::IncompleteReply : FrameKind::CrcError;
        return d;
    }
    // A bit flipped in the address or function leaves a frame of the right length.
    if (asked.known && int(size) == asked.length) {
        d.kind = FrameKind::CrcError;
        d.expected = asked.length;
        return d;
    }
    // Only pieces that fit within the answer together are joined: after 40 of 89 bytes, up to 49
    // more count as the rest. The joined CRC is reported but does not change the kind, and a rest
    // that is still too short lands here too.
    if (unfinished != nullptr && asked.known && int(unfinished->size() + size) <= asked.length) {
        d.kind = FrameKind::IncompleteRest;
        d.expected = asked.length - int(unfinished->size());
        std::vector<std::uint8_t> joined(*unfinished);
        joined.insert(joined.end(), bytes, bytes + size);
        d.joinedCrcGood = crcGood(joined.data(), joined.size());
        return d;
    }
    d.kind = FrameKind::StrayBytes;
    // A meter switched to its text mode sends lines of readings.
    if (size > 0 && printableText(bytes, size))
        d.text.assign(reinterpret_cast<const char*>(bytes), size);
    return d;
}

std::size_t strayPrefixLength(const std::uint8_t* bytes, std::size_t size, const std::uint8_t* lastRequest,
                              std::size_t lastRequestSize)
{
    const Expectation asked = expectationOf(lastRequest, lastRequestSize);
    // Bytes that already begin like the answer have no stray prefix, even if they are damaged
    // further on.
    if (!asked.known || startsLikeAnswer(bytes, size, asked))
        return 0;
    // The normal length is tried before the 5 bytes of an exception. At least one byte must be
    // left over in front, otherwise there is nothing to split off.
    for (const std::size_t length : {std::size_t(asked.length), ExceptionLength}) {
        if (size <= length)
            continue;
        const std::uint8_t* tail = bytes + (size - length);
        const bool exception = isRefusal(tail[1]);
        // The exception flag has to agree with the length being tried, so a normal head 5 bytes
        // from the end is not taken for a refusal.
        if (exception != (length == ExceptionLength) || !startsLikeAnswer(tail, length, asked))
            continue;
        // The byte count is a third header byte to match, making a chance hit inside stray data
        // less likely. The CRC is not tested here.
        if (asked.function == FunctionReadHolding && !exception && tail[2] != asked.byteCount)
            continue;
        // With 92 bytes and an 89-byte answer at the end, the result is 3.
        return size - length;
    }
    return 0;
}
