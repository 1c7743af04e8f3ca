#include "modbus/replyassembly.h"

#include "app/appstate.h"
#include "app/conversionrules.h"
#include "modbus/replycheck.h"
#include "registers/renderregisters.h"
#include "serial/statuslamp.h"

using namespace ConversionRules;
using ModbusWire::ReplyLength;

namespace {

// Our read's answer; from any address before the first request.
AskedReply askedOf(const AppState& state)
{
    AskedReply asked;
    if (!state.RequestFrame.empty())
        asked.address = state.RequestFrame[0];
    return asked;
}

} // namespace

ReplyAssembly::ReplyAssembly(AppState& state, StatusLamp& lamp, RegisterTable& table)
    : state_(state)
    , lamp_(lamp)
    , table_(&table)
{
}

ReplyAssembly::ReplyAssembly(AppState& state, StatusLamp& lamp)
    : state_(state)
    , lamp_(lamp)
{
}

void ReplyAssembly::restart()
{
    settle();
    clearReply();
}

void ReplyAssembly::clearReply()
{
    replyText.clear();
    recentNext_ = 0;
    recentFill_ = 0;
    resyncing_ = false;
}

void ReplyAssembly::settle()
{
    if (held_ == ReplyFault::None)
        return;
    const ReplyFault fault = held_;
    held_ = ReplyFault::None;
    discard(fault, heldDetail_);
}

void ReplyAssembly::abandon()
{
    const bool wasHeld = faultHeld();
    settle();
    if (!wasHeld && state_.replyCount > 0)
        discard(ReplyFault::Incomplete, state_.replyCount);
    state_.replyCount = 0;
    clearReply();
}

void ReplyAssembly::discard(ReplyFault fault, int detail)
{
    ++badReplies;
    if (onDiscarded)
        onDiscarded(fault, detail);
}

void ReplyAssembly::onReplyByte(int value)
{
    const std::string byteText = intToText(value);
    lamp_.setColour(LampGreen);

    if (state_.editing == 0) {
        recent_[std::size_t(recentNext_)] = static_cast<std::uint8_t>(value);
        recentNext_ = recentNext_ + 1 == ReplyLength ? 0 : recentNext_ + 1;
        if (recentFill_ < ReplyLength)
            ++recentFill_;

        state_.replyCount += 1;
        if (state_.replyCount >= ReplyLength) {
            replyText += byteText;
            state_.replyReady = 1;
            state_.replyCount = 0;
        } else {
            // Appended in place: a copy of the whole text per byte made a reply quadratic.
            replyText += byteText;
            replyText += ',';
            Wire frame;
            int code = 0;
            // A refusal is short: counting to 89 would wait for bytes that never come.
            if ((state_.replyCount == ModbusWire::ExceptionReplyLength || resyncing_) && lastBytesAreException(code)) {
                held_ = ReplyFault::None;
                clearReply();
                state_.replyCount = 0;
                discard(ReplyFault::Exception, code);
            } else if (resyncing_ && lastBytesAreAnswer(frame)) {
                // What failed before was stray bytes in front of this answer, not a reply.
                held_ = ReplyFault::None;
                renderFrame(frame);
                replyText.clear();
                state_.replyCount = 0;
                resyncing_ = false;
            }
        }
    }

    if (state_.replyReady == 1) {
        replyItems = splitText(replyText, ",");
        Wire wire{};
        const Verdict verdict = checkReplyItems(wire);
        state_.replyReady = 0;
        replyText.clear();
        // A reply held from before ended where this one began: it was a reply of its own.
        settle();
        if (verdict.fault == ReplyFault::None) {
            ++renderedReplies;
            resyncing_ = false;
            if (onAccepted)
                onAccepted(wire);
            if (table_)
                renderRegisters(replyItems, state_, *table_);
            if (onRendered)
                onRendered(wire);
        } else {
            held_ = verdict.fault;
            heldDetail_ = verdict.detail;
            resyncing_ = true;
        }
    }
}

// Counting to 89 says nothing about what arrived: a corrupted byte, another
// device on the line or one stray byte in front would otherwise be shown as
// the meter's values. Rendering reads the first 89 items, so those are checked.
ReplyAssembly::Verdict ReplyAssembly::checkReplyItems(Wire& wire) const
{
    if (replyItems.size() < std::size_t(ReplyLength))
        return {ReplyFault::Garbled};

    // An item is a byte as this assembly writes one: the number's own
    // decimal digits, 0 to 255, no sign, blank or leading zero. Read here
    // digit by digit; converting each item there and back cost as much as
    // everything else between an answer's last byte and the next request.
    for (int k = 0; k < ReplyLength; ++k) {
        const std::string& text = replyItems[std::size_t(k)];
        if (text.empty() || text.size() > 3 || (text.size() > 1 && text[0] == '0'))
            return {ReplyFault::Garbled};
        int byte = 0;
        for (const char c : text) {
            if (c < '0' || c > '9')
                return {ReplyFault::Garbled};
            byte = byte * 10 + (c - '0');
        }
        if (byte > 255)
            return {ReplyFault::Garbled};
        wire[std::size_t(k)] = static_cast<std::uint8_t>(byte);
    }
    return checkAnswer(wire);
}

// The header is judged before the address: a frame that is no read reply is
// named by its function, whoever sent it.
ReplyAssembly::Verdict ReplyAssembly::checkAnswer(const Wire& wire) const
{
    switch (checkReply(wire.data(), ReplyLength, AskedReply{}).kind) {
    case ReplyKind::Answer:
        break;
    case ReplyKind::CrcError:
        return {ReplyFault::Crc};
    default: // another function or byte count, or a refusal as long as a reply
        return {ReplyFault::WrongHeader, wire[1]};
    }
    if (!state_.RequestFrame.empty() && wire[0] != state_.RequestFrame[0])
        return {ReplyFault::OtherDevice, wire[0]};
    return {};
}

// A pause or a stray byte puts the count out of step with the meter's frames,
// and then every window it completes fails. The genuine answer still arrives
// whole; it is the last 89 bytes when its final byte comes in. The header is
// tested in place so that most bytes cost a comparison or two.
bool ReplyAssembly::lastBytesAreAnswer(Wire& frame) const
{
    using namespace ModbusWire;
    if (recentFill_ < ReplyLength)
        return false;
    const auto at = [this](int offset) {
        const int k = recentNext_ + offset;
        return recent_[std::size_t(k < ReplyLength ? k : k - ReplyLength)];
    };
    if (at(1) != FunctionReadHolding || at(2) != ReplyByteCount)
        return false;
    if (!state_.RequestFrame.empty() && at(0) != state_.RequestFrame[0])
        return false;

    for (int k = 0; k < ReplyLength; ++k)
        frame[std::size_t(k)] = at(k);
    return checkReply(frame.data(), ReplyLength, askedOf(state_)).kind == ReplyKind::Answer;
}

std::uint8_t ReplyAssembly::recentByte(int back) const
{
    const int k = recentNext_ - back;
    return recent_[std::size_t(k < 0 ? k + ReplyLength : k)];
}

// The meter's refusal of our read: our address, 0x83, the code, a good CRC.
// As above, the header is tested in place first.
bool ReplyAssembly::lastBytesAreException(int& code) const
{
    using namespace ModbusWire;
    if (recentFill_ < ExceptionReplyLength || recentByte(4) != refusalOf(FunctionReadHolding))
        return false;
    if (!state_.RequestFrame.empty() && recentByte(5) != state_.RequestFrame[0])
        return false;
    const std::uint8_t frame[ExceptionReplyLength] = {recentByte(5), recentByte(4), recentByte(3), recentByte(2),
                                                      recentByte(1)};
    const ReplyVerdict verdict = checkReply(frame, ExceptionReplyLength, askedOf(state_));
    if (verdict.kind != ReplyKind::Exception)
        return false;
    code = verdict.exceptionCode;
    return true;
}

void ReplyAssembly::renderFrame(const Wire& frame)
{
    replyItems.clear();
    replyItems.reserve(std::size_t(ReplyLength));
    for (std::uint8_t b : frame)
        replyItems.push_back(intToText(b));
    ++renderedReplies;
    if (onAccepted)
        onAccepted(frame);
    if (table_)
        renderRegisters(replyItems, state_, *table_);
    if (onRendered)
        onRendered(frame);
}
