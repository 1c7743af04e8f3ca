#pragma once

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

    // The reply under assembly: accepted bytes as decimal texts joined by ",".
    // readRegisters clears it; the other resetters leave it alone.
    std::string replyText;
    // The last completed reply split at ",".
    std::vector<std::string> replyItems;

    // Completed replies that were rendered, and those discarded because they
    // were not a valid answer to our read (short split, CRC, header, address).
    std::uint64_t renderedReplies = 0;
    std::uint64_t badReplies = 0;

private:
    bool isAnswerToOurRead() const;

    AppState& state_;
    StatusLamp& lamp_;
    RegisterTable& table_;
};
