#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The program's one working-state record. main() creates the only instance and
// hands it by reference to whatever needs it; every field is touched on the
// user-interface thread only, so nothing here is locked.
struct AppState {
    // Register map, split once from the configuration texts when the window exists.
    std::vector<std::string> decimalsList;
    std::vector<std::string> unitList;
    std::vector<std::string> remarkList;
    std::vector<std::string> limitList;

    // The last request built (8 bytes, empty before the first build) and the
    // six bytes its CRC was computed over.
    std::vector<std::uint8_t> RequestFrame;
    std::vector<std::uint8_t> CrcInput;

    std::int32_t replyCount = 0;
    std::int32_t replyReady = 0;
    std::int32_t editPending = 0;
    std::int32_t editing = 0;
    std::int32_t editRow = 0;
    std::int32_t editValue = 0;
};
