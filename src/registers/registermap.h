#pragma once

#include <string_view>

struct AppState;

// The four configuration texts of the register map, one "//"-separated item per
// register (register n is the (n+1)-th item). UTF-8.
namespace RegisterMapTexts {
extern const std::string_view decimals; // 43 items
extern const std::string_view units;    // 45 items
extern const std::string_view remarks;  // 42 items
extern const std::string_view limits;   // 43 items
} // namespace RegisterMapTexts

// Splits the four texts into state.decimalsList, unitList, remarkList and limitList,
// replacing whatever they held.
void buildRegisterMap(AppState& state);
