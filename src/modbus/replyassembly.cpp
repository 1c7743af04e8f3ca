#include "modbus/replyassembly.h"

#include "app/appstate.h"
#include "app/conversionrules.h"
#include "modbus/crc16.h"
#include "modbus/modbuswire.h"
#include "registers/renderregisters.h"
#include "serial/statuslamp.h"

#include <array>

using namespace ConversionRules;

ReplyAssembly::ReplyAssembly(AppState& state, StatusLamp& lamp, RegisterTable& table)
    : state_(state)
    , lamp_(lamp)
    , table_(table)
{
}

void ReplyAssembly::onReplyByte(int value)
{
    const std::string byteText = intToText(value);
    lamp_.setColour(LampGreen);

    if (state_.editing == 0) {
        state_.replyCount += 1;
        if (state_.replyCount >= ModbusWire::ReplyLength) {
            replyText = joinText(replyText, byteText);
            state_.replyReady = 1;
            state_.replyCount = 0;
        } else {
            replyText = joinText(replyText, byteText, ",");
        }
    }

    if (state_.replyReady == 1) {
        replyItems = splitText(replyText, ",");
        if (replyItems.size() >= std::size_t(ModbusWire::ReplyLength) && isAnswerToOurRead()) {
            renderRegisters(replyItems, state_, table_);
            ++renderedReplies;
        } else {
            ++badReplies;
        }
        state_.replyReady = 0;
        replyText.clear();
    }
}

// Counting to 89 says nothing about what arrived: a corrupted byte, another
// device on the line or one stray byte in front would otherwise be shown as
// the meter's values. Rendering reads the first 89 items, so those are checked.
bool ReplyAssembly::isAnswerToOurRead() const
{
    using namespace ModbusWire;
    if (replyItems.size() < std::size_t(ReplyLength))
        return false;

    std::array<std::uint8_t, ReplyLength> wire{};
    for (int k = 0; k < ReplyLength; ++k) {
        const std::string& text = replyItems[std::size_t(k)];
        const std::int32_t byte = textToInt(text);
        if (byte < 0 || byte > 255 || !textEquals(text, intToText(byte)))
            return false;
        wire[std::size_t(k)] = static_cast<std::uint8_t>(byte);
    }

    const std::int32_t crc = crc16Modbus(wire.data(), ReplyLength - 2);
    if (wire[ReplyLength - 2] != (crc & 0xFF) || wire[ReplyLength - 1] != ((crc >> 8) & 0xFF))
        return false;
    if (wire[1] != FunctionReadHolding || wire[2] != ReplyByteCount)
        return false;
    if (!state_.RequestFrame.empty() && wire[0] != state_.RequestFrame[0])
        return false;
    return true;
}
