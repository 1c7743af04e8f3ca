#pragma once

#include "modbus/modbuswire.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct AppState;
class StatusLamp;
class RegisterTable;

// Why a reply was not rendered. Each comes with a detail, 0 unless said.
enum class ReplyFault {
    None,
    Garbled,     // the reply text does not split into 89 byte values
    WrongHeader, // not function 03 with 84 data bytes; detail: the function byte
    OtherDevice, // another address than the one asked; detail: that address
    Crc,         // the CRC does not match
    Exception,   // the meter refused the read; detail: its exception code
    Incomplete,  // the answer stopped short; detail: how many bytes came
};

// Turns the stream of received bytes into complete read replies and renders
// each one that is the meter's answer to our read request.
class ReplyAssembly {
public:
    using Frame = std::array<std::uint8_t, ModbusWire::ReplyLength>;

    ReplyAssembly(AppState& state, StatusLamp& lamp, RegisterTable& table);
    // Renders nothing: whoever listens to onAccepted draws the tables.
    ReplyAssembly(AppState& state, StatusLamp& lamp);

    // The one subscriber of the channel's byteReceived event; value is 0..255.
    void onReplyByte(int value);

    // A read request is about to go out: nothing received before it may be
    // taken as part of its answer. Reports a held fault, clears replyText and
    // the search for a reply behind stray bytes; replyCount and the flags are
    // the caller's.
    void restart();

    // A completed reply that failed its check is held, not reported, while
    // the bytes after it may still turn out to be the tail of the genuine
    // answer (stray bytes in front of it): if that answer renders, the failed
    // reply was no reply at all. The holder of the clock ends the wait:
    // settle() once the line has been quiet after it, abandon() when the
    // response timeout passed.
    bool faultHeld() const { return held_ != ReplyFault::None; }
    void settle();
    // Reports a held fault, or else the accepted bytes of an answer that
    // never completed as Incomplete; clears that partial answer.
    void abandon();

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

    // Told of every reply that passed its check, with its frame, just before
    // its table is rendered (renderedReplies counts it already). The caller
    // may send its next request from here, so that it is on the line while
    // the table is drawn; replyItems stay as they are until the rendering.
    std::function<void(const Frame& frame)> onAccepted;
    // Told after every rendering, with the checked frame the table came from.
    std::function<void(const Frame& frame)> onRendered;
    // Told of every reply that was discarded, with its cause and detail.
    std::function<void(ReplyFault fault, int detail)> onDiscarded;

private:
    using Wire = Frame;

    struct Verdict {
        ReplyFault fault = ReplyFault::None;
        int detail = 0;
    };

    Verdict checkReplyItems(Wire& wire) const;
    Verdict checkAnswer(const Wire& wire) const;
    bool lastBytesAreAnswer(Wire& frame) const;
    bool lastBytesAreException(int& code) const;
    std::uint8_t recentByte(int back) const;
    void renderFrame(const Wire& frame);
    void discard(ReplyFault fault, int detail);
    void clearReply();

    // The last accepted bytes, oldest at recentNext_ once the ring is full.
    // After a completed reply failed its check, every later accepted byte
    // looks here for a genuine answer that stray bytes pushed out of step.
    Wire recent_{};
    int recentNext_ = 0;
    int recentFill_ = 0;
    bool resyncing_ = false;
    ReplyFault held_ = ReplyFault::None;
    int heldDetail_ = 0;

    AppState& state_;
    StatusLamp& lamp_;
    RegisterTable* table_ = nullptr;
};
