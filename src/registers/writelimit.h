#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The value a write of register row may carry: value clamped to the row's
// write limit (its item of limitList, read with textToInt at each write),
// then to 0 at the bottom. A row without a limit item takes limit 0.
std::int32_t clampToWriteLimit(const std::vector<std::string>& limitList, std::int32_t row, std::int32_t value);
