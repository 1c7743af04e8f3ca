#pragma once

#include "modbus/modbuswire.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct AppState;
class StatusLamp;
class RegisterTable;

// Turns the stream of received bytes into complete read replies and renders
// each one that is the meter's answer to our read request.
class ReplyAssembly {
public:
    ReplyAssembly(AppState& state, StatusLamp& lamp, RegisterTable& table);

    // The one subscriber of the channel's byteReceived event; value is 0..255.
    void onReplyByte(int value);

    // A read request is about to go out: nothing received before it may be
    // taken as part of its answer. Clears replyText and the search for a reply
    // behind stray bytes; replyCount and the flags are the caller's.
    void restart();

    // The reply under assembly: accepted bytes as decimal texts joined by ",".
    // restart() clears it; the other resetters leave it alone.
    std::string replyText;
    // The last completed reply split at ",".
    std::vector<std::string> replyItems;

    // Replies rendered (completed ones and those found behind stray bytes), and
    // completed ones discarded because they were not a valid answer to our
    // read (short split, CRC, header, address).
    std::uint64_t renderedReplies = 0;
    std::uint64_t badReplies = 0;

private:
    using Wire = std::array<std::uint8_t, ModbusWire::ReplyLength>;

    bool isAnswerToOurRead() const;
    bool isAnswerToOurRead(const Wire& wire) const;
    bool lastBytesAreAnswer(Wire& frame) const;
    void renderFrame(const Wire& frame);

    // The last accepted bytes, oldest at recentNext_ once the ring is full.
    // After a completed reply failed its check, every later accepted byte
    // looks here for a genuine answer that stray bytes pushed out of step.
    Wire recent_{};
    int recentNext_ = 0;
    int recentFill_ = 0;
    bool resyncing_ = false;

    AppState& state_;
    StatusLamp& lamp_;
    RegisterTable& table_;
};
