#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// What the finder accepts as a device's answer to its read request.
enum class AnswerKind {
    None,
    MeterReply, // the full read reply the window renders: 03, 84 data bytes
    ReadReply,  // a read reply with another byte count: some other Modbus device
    Exception,  // an exception reply: a device is there, it refused the read
};

struct ScanAnswer {
    AnswerKind kind = AnswerKind::None;
    std::size_t offset = 0; // where the frame starts in the bytes searched
    std::size_t length = 0;
    int exceptionCode = 0;
};

// Searches the bytes received since a read request to deviceId for a
// well-formed answer from deviceId with a good CRC, at any offset (stray bytes
// may come first). Frames from another address, with a bad CRC or cut short
// are not answers.
ScanAnswer findAnswer(const std::vector<std::uint8_t>& bytes, int deviceId);

// The longest answer findAnswer accepts: a read reply of 255 data bytes.
inline constexpr std::size_t LongestAnswer = 3 + 255 + 2;

// The answer that ends with the last byte, if any: what one more byte can
// complete. Fed byte by byte, it finds what findAnswer finds in the whole,
// looking at no more than the last LongestAnswer bytes each time.
ScanAnswer findAnswerEndingLast(const std::vector<std::uint8_t>& bytes, int deviceId);
