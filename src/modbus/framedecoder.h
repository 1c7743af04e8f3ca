#pragma once

#include "modbus/replycheck.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// What one frame on the line is, for the traffic monitor: a kind and its
// fields, never a text, so that the window can word it in the user's language.
enum class FrameDirection : std::uint8_t { Sent, Received };

enum class FrameKind : std::uint8_t {
    // Sent by us.
    ReadRequest,     // device, address, count
    WriteRequest,    // device, address, value
    PasswordCommand, // the "pwd=" text command; the password itself is never kept
    TextCommand,     // text: printable ASCII without framing ("QVMS")
    UnknownSent,     // anything else we wrote
    // Received, with a good CRC.
    ReadReply,       // device, byteCount
    WriteEcho,       // device, address, value; echoDiffers when it is not our request
    ExceptionReply,  // device, function (without the 0x80 flag), exceptionCode
    OtherDevice,     // device, expected (the device asked)
    WrongFunction,   // device, function, expected (the function asked)
    WrongByteCount,  // device, byteCount, expected (the byte count asked)
    // Received, without a good CRC.
    CrcError,        // device, function: a frame of the length asked, or longer
    IncompleteReply, // the head of the answer asked for, shorter than expected
    IncompleteRest,  // the rest of an incomplete answer after a pause; joinedCrcGood
    StrayBytes,      // bytes that form no frame; text when they are printable ASCII lines
};

struct DecodedFrame {
    FrameKind kind = FrameKind::StrayBytes;
    int length = 0;
    int device = -1;
    int function = -1;
    int address = -1;
    int count = -1;
    int value = -1;
    int byteCount = -1;
    int exceptionCode = -1;
    int expected = -1;       // the device, function, byte count or length asked for
    bool echoDiffers = false;
    bool joinedCrcGood = false;
    std::string text;        // TextCommand, and StrayBytes that are printable text

    // The kinds a person looking for trouble wants to see.
    bool isError() const;
};

// What the last request asked for; derived from its bytes.
struct Expectation {
    bool known = false;
    int device = -1;
    int function = -1;
    int byteCount = -1; // read replies
    int length = -1;    // of a normal answer
};
Expectation expectationOf(const std::uint8_t* request, std::size_t size);

// lastRequest is the last frame we sent before a received one (empty when none).
// unfinished is the received piece before this one when that piece was an
// incomplete reply and nothing was sent in between (null otherwise): a reply
// paused mid-frame arrives as two pieces.
DecodedFrame decodeFrame(FrameDirection direction, const std::uint8_t* bytes, std::size_t size,
                         const std::uint8_t* lastRequest, std::size_t lastRequestSize,
                         const std::vector<std::uint8_t>* unfinished = nullptr);

// Received bytes that hold stray bytes in front of the answer asked for (a
// normal answer or an exception, ending where the bytes end): the number of
// stray bytes in front, else 0.
std::size_t strayPrefixLength(const std::uint8_t* bytes, std::size_t size, const std::uint8_t* lastRequest,
                              std::size_t lastRequestSize);

