// Arbitrary register values behind a valid header and CRC, so every input
// reaches rendering; the 42 rows are checked against the rendering rules.
//
// Input: up to 84 bytes of register data (missing bytes are 0), then any bytes
// that arrive after the reply.

#include "fuzzsupport.h"
#include "tablecheck.h"

#include "app/appstate.h"
#include "modbus/replyassembly.h"
#include "modbus/requestframe.h"
#include "registers/memorytable.h"
#include "registers/registermap.h"
#include "serial/statuslamp.h"

#include <array>
#include <cstdint>
#include <vector>

using namespace fuzzsupport;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::array<std::uint16_t, 42> reg{};
    for (std::size_t i = 0; i < 84 && i < size; ++i)
        reg[i / 2] |= std::uint16_t(i % 2 == 0 ? data[i] << 8 : data[i]);
    const std::vector<std::uint8_t> reply = readReply(1, reg.data());

    AppState state;
    buildRegisterMap(state);
    const std::size_t decimalsItems = state.decimalsList.size();
    PlainLamp lamp;
    MemoryTable table;
    ReplyAssembly assembly(state, lamp, table);
    buildReadRequest(state, 1);

    // Twice: the first reply fills an empty table, the second rewrites 42 rows.
    for (int round = 1; round <= 2; ++round) {
        for (std::uint8_t b : reply)
            assembly.onReplyByte(b);
        expectTrue("a valid reply is rendered", assembly.renderedReplies == std::uint64_t(round));
        expectTrue("nothing counted as bad", assembly.badReplies == 0);
        expectTrue("reply state cleared", state.replyCount == 0 && assembly.replyText.empty());
        checkRenderedTable(table, state, reg);
        expectTrue("the decimals list keeps its length", state.decimalsList.size() == decimalsItems);
    }

    // Whatever follows starts a new reply and never disturbs the table until
    // 89 bytes complete it; then it is rendered only if it is itself valid.
    const MemoryTable before = table;
    std::vector<std::uint8_t> trailing;
    for (std::size_t i = 84; i < size; ++i) {
        assembly.onReplyByte(data[i]);
        trailing.push_back(data[i]);
        if (trailing.size() == 89) {
            if (isValidReply(trailing, 1))
                checkRenderedTable(table, state, registersOf(trailing));
            else
                expectTrue("an invalid reply leaves the table", table.rows == before.rows);
            break;
        }
        expectTrue("an incomplete reply leaves the table", table.rows == before.rows);
    }
    return 0;
}
