#include "registers/writelimit.h"

#include "app/conversionrules.h"

std::int32_t clampToWriteLimit(const std::vector<std::string>& limitList, std::int32_t row, std::int32_t value)
{
    const bool known = row >= 0 && std::size_t(row) < limitList.size();
    const std::int32_t limit = known ? ConversionRules::textToInt(limitList[std::size_t(row)]) : 0;
    // Upper bound first: a limit is never negative, so 0 wins last.
    if (value > limit)
        value = limit;
    if (value < 0)
        value = 0;
    return value;
}
