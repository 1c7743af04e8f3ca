/*
 * Builds the two 8-byte Modbus requests, a read of the whole register block and a write of one
 * register, from the templates in ModbusWire. Each path copies a template, overwrites the variable
 * bytes, fills a separate six-byte CRC input to match and only then calls closeFrame, because the
 * CRC covers the patched bytes.
 */
#include "modbus/requestframe.h"

#include "app/appstate.h"
#include "app/conversionrules.h"
#include "modbus/crc16.h"
#include "modbus/modbuswire.h"

namespace {

// The unsigned cast keeps the low bits of a negative number too: -1 gives 0xFF, 257 gives 1.
std::uint8_t low8(std::int32_t value)
{
    return static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) & 0xFFu);
}

// The CRC closes the frame low byte first, as Modbus RTU puts it on the wire.
void closeFrame(std::vector<std::uint8_t>& frame, const std::vector<std::uint8_t>& crcInput)
{
    const std::int32_t crc = crc16Modbus(crcInput);
    // A CRC of 0x1234 puts 0x34 in byte 6 and 0x12 in byte 7.
    frame[6] = low8(crc % 256);
    frame[7] = low8(crc / 256);
}

void closeFrame(AppState& state)
{
    closeFrame(state.RequestFrame, state.CrcInput);
}

void fillReadRequest(std::vector<std::uint8_t>& frame, std::vector<std::uint8_t>& crcInput, std::int32_t deviceId)
{
    using namespace ModbusWire;
    frame.assign(ReadRequestTemplate.begin(), ReadRequestTemplate.end());
    frame[0] = low8(deviceId);

    crcInput.assign(ReadCrcTemplate.begin(), ReadCrcTemplate.end());
    crcInput[0] = low8(deviceId);

    closeFrame(frame, crcInput);
}

} // namespace

void buildReadRequest(AppState& state, std::int32_t deviceId)
{
    fillReadRequest(state.RequestFrame, state.CrcInput, deviceId);
}

std::vector<std::uint8_t> readRequestFor(std::int32_t deviceId)
{
    std::vector<std::uint8_t> frame;
    std::vector<std::uint8_t> crcInput;
    fillReadRequest(frame, crcInput, deviceId);
    return frame;
}

void buildWriteRequest(AppState& state, std::int32_t deviceId, std::int32_t editRow, std::int32_t editValue)
{
    using namespace ModbusWire;
    using namespace ConversionRules;
    state.RequestFrame.assign(WriteRequestTemplate.begin(), WriteRequestTemplate.end());
    state.RequestFrame[0] = low8(deviceId);
    // Byte 2, the high half of the register address, stays the template's 0x00, so only rows 0 to
    // 255 can be addressed.
    state.RequestFrame[3] = low8(editRow);
    // The value goes out high byte first: 300 becomes 0x01 and 0x2C, since 300 / 256 floors to 1
    // and leaves 44.
    state.RequestFrame[4] = low8(floorToInt(static_cast<double>(editValue) / 256.0));
    state.RequestFrame[5] = low8(realToInt(realMod(static_cast<double>(editValue), 256.0)));

    state.CrcInput.assign(WriteCrcTemplate.begin(), WriteCrcTemplate.end());
    for (int i = 0; i < CrcInputLength; ++i)
        state.CrcInput[i] = state.RequestFrame[i];

    closeFrame(state);
}
