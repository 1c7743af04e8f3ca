// Reply assembly and rendering fed an arbitrary byte stream, interleaved with
// the resets the window does (a read, the start of an edit, a write request, the
// mode-switch command, the quiet after a failed reply, the response timeout). A small model of the assembly, written from its rules,
// runs alongside: the program must agree with it on every byte.
//
// Input: records of [length L][L received bytes][action][argument bytes...].

#include "fuzzsupport.h"
#include "tablecheck.h"

#include "app/appstate.h"
#include "modbus/replyassembly.h"
#include "modbus/requestframe.h"
#include "registers/memorytable.h"
#include "registers/registermap.h"
#include "serial/statuslamp.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

using namespace fuzzsupport;

namespace {

struct Model {
    std::vector<std::uint8_t> items; // the numbers replyText holds
    int count = 0;
    int editing = 0;
    int requestAddress = -1; // byte 0 of the last request built; -1 before the first
    std::deque<std::uint8_t> last;  // at most the last 89 accepted bytes since the last read
    bool searching = false;         // a completed reply failed since the last read or rendering
    bool held = false;              // that failed reply, not yet counted
    std::uint64_t rendered = 0;
    std::uint64_t bad = 0;
};

// The meter's refusal of a read: address, 0x83, code, CRC, as the last 5 bytes.
bool isException(const std::deque<std::uint8_t>& last, int requestAddress)
{
    if (last.size() < 5)
        return false;
    const std::uint8_t b[5] = {last[last.size() - 5], last[last.size() - 4], last[last.size() - 3],
                               last[last.size() - 2], last[last.size() - 1]};
    if (b[1] != 0x83 || (requestAddress >= 0 && b[0] != requestAddress))
        return false;
    const std::uint16_t crc = crc16(b, 3);
    return b[3] == (crc & 0xFF) && b[4] == (crc >> 8);
}

void countHeld(Model& model)
{
    if (model.held)
        ++model.bad;
    model.held = false;
}

std::string expectedText(const std::vector<std::uint8_t>& items)
{
    std::string text;
    for (std::uint8_t b : items)
        text += std::to_string(b) + ",";
    return text;
}

std::vector<std::string> decimalTexts(const std::vector<std::uint8_t>& bytes)
{
    std::vector<std::string> texts;
    for (std::uint8_t b : bytes)
        texts.push_back(std::to_string(b));
    return texts;
}

void checkRequest(const AppState& state, std::uint8_t function, std::uint8_t address, int row = 0, int value = 0)
{
    const auto& f = state.RequestFrame;
    expectTrue("request is 8 bytes", f.size() == 8);
    expectTrue("request address", f[0] == address);
    expectTrue("request function", f[1] == function);
    const std::uint16_t crc = crc16(f.data(), 6);
    expectTrue("request CRC, low byte first", f[6] == (crc & 0xFF) && f[7] == (crc >> 8));
    expectTrue("CRC input is the first six bytes", std::equal(f.begin(), f.begin() + 6, state.CrcInput.begin(), state.CrcInput.end()));
    if (function == 0x03)
        expectTrue("read of 42 from 0", f[2] == 0 && f[3] == 0 && f[4] == 0 && f[5] == 0x2A);
    else
        expectTrue("write of one register", f[2] == 0 && f[3] == row && f[4] == (value >> 8) && f[5] == (value & 0xFF));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    AppState state;
    buildRegisterMap(state);
    PlainLamp lamp;
    MemoryTable table;
    ReplyAssembly assembly(state, lamp, table);
    Model model;

    std::size_t pos = 0;
    const auto next = [&]() -> std::uint8_t { return pos < size ? data[pos++] : 0; };

    while (pos < size) {
        const std::size_t length = std::min<std::size_t>(next(), size - pos);
        for (std::size_t i = 0; i < length; ++i) {
            const std::uint8_t b = data[pos++];
            assembly.onReplyByte(b);
            expectTrue("lamp green after every byte", lamp.colour() == LampGreen);
            expectTrue("replyReady only inside the event", state.replyReady == 0);
            if (model.editing)
                continue;
            model.items.push_back(b);
            model.last.push_back(b);
            if (model.last.size() > 89)
                model.last.pop_front();
            if (++model.count < 89) {
                if ((model.count == 5 || model.searching) && isException(model.last, model.requestAddress)) {
                    model.held = false;
                    ++model.bad;
                    expectTrue("a refusal is counted at once", assembly.badReplies == model.bad);
                    model.items.clear();
                    model.last.clear();
                    model.searching = false;
                    model.count = 0;
                    continue;
                }
                if (!model.searching || model.last.size() < 89)
                    continue;
                const std::vector<std::uint8_t> window(model.last.begin(), model.last.end());
                if (!isValidReply(window, model.requestAddress))
                    continue;
                ++model.rendered;
                // What failed before it was stray bytes in front of it, not a reply.
                model.held = false;
                expectTrue("the answer behind stray bytes is rendered", assembly.renderedReplies == model.rendered);
                expectTrue("rendered from those 89 bytes", assembly.replyItems == decimalTexts(window));
                checkRenderedTable(table, state, registersOf(window));
                model.searching = false;
                model.items.clear();
                model.count = 0;
                continue;
            }
            const std::vector<std::uint8_t> first(model.items.begin(), model.items.begin() + 89);
            countHeld(model);
            if (isValidReply(first, model.requestAddress)) {
                ++model.rendered;
                expectTrue("a valid reply is rendered", assembly.renderedReplies == model.rendered);
                checkRenderedTable(table, state, registersOf(first));
                model.searching = false;
            } else {
                expectTrue("an invalid reply is held", assembly.faultHeld());
                model.held = true;
                model.searching = true;
            }
            model.items.clear();
            model.count = 0;
        }
        expectTrue("replyCount", state.replyCount == model.count);
        expectTrue("rendered count", assembly.renderedReplies == model.rendered);
        expectTrue("bad count", assembly.badReplies == model.bad);
        expectEqual("replyText", assembly.replyText, expectedText(model.items));
        expectTrue("table is empty or has 42 rows", table.rowCount() == 0 || table.rowCount() == 42);

        if (pos >= size)
            break;
        switch (next() % 7) {
        case 0:
            break;
        case 1: { // readRegisters
            const std::uint8_t id = next();
            buildReadRequest(state, id);
            checkRequest(state, 0x03, id);
            assembly.restart();
            countHeld(model);
            state.replyCount = 0;
            state.editing = 0;
            state.replyReady = 0;
            lamp.setColour(LampRed);
            model.items.clear();
            model.last.clear();
            model.searching = false;
            model.count = 0;
            model.editing = 0;
            model.requestAddress = id;
            break;
        }
        case 2: // an in-place edit begins
            state.editing = 1;
            state.replyReady = 0;
            state.replyCount = 0;
            model.editing = 1;
            model.count = 0;
            break;
        case 3: { // the edited value is written
            const std::uint8_t id = next();
            const std::int32_t row = next();
            const std::int32_t value = std::int32_t(next()) << 8 | next();
            buildWriteRequest(state, id, row, value);
            checkRequest(state, 0x06, id, row, value);
            lamp.setColour(LampRed);
            model.requestAddress = id;
            break;
        }
        case 4: // the mode-switch command
            state.replyReady = 0;
            state.replyCount = 0;
            model.count = 0;
            break;
        case 5: // the line went quiet after a failed reply
            assembly.settle();
            countHeld(model);
            break;
        case 6: // the response timeout passed
            assembly.abandon();
            if (model.held)
                countHeld(model);
            else if (model.count > 0)
                ++model.bad;
            model.items.clear();
            model.last.clear();
            model.searching = false;
            model.count = 0;
            break;
        }
    }
    return 0;
}
