/*
 * Decides what a typed register value may write by folding and trimming the text, parsing sign and
 * digits, and then testing the number against the address range and the limit.
 */
#include "registers/editvalue.h"

#include "app/conversionrules.h"

#include <string>

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

} // namespace

EditValue checkEditValue(std::string_view text, int row, std::int32_t limit)
{
    const std::string folded = ConversionRules::foldFullWidth(text);
    std::size_t begin = 0;
    std::size_t end = folded.size();
    while (begin < end && isBlank(folded[begin]))
        ++begin;
    while (end > begin && isBlank(folded[end - 1]))
        --end;

    bool negative = false;
    if (begin < end && (folded[begin] == '+' || folded[begin] == '-')) {
        negative = folded[begin] == '-';
        ++begin;
    }
    if (begin == end)
        return {};
    // Any number of digits: beyond this every register's limit is passed, so
    // the magnitude stops growing instead of wrapping.
    constexpr std::int64_t Ceiling = 1'000'000'000'000;
    // 64 bits leave room for the one step past Ceiling; digits after it are still checked, so a
    // stray letter is refused however long the number.
    std::int64_t magnitude = 0;
    for (std::size_t i = begin; i < end; ++i) {
        const char c = folded[i];
        if (c < '0' || c > '9')
            return {};
        if (magnitude < Ceiling)
            magnitude = magnitude * 10 + (c - '0');
    }
    const std::int64_t number = negative ? -magnitude : magnitude;

    // Tested before the limit, so 300 for register 0 is refused instead of being clamped to some
    // other address.
    if (row == 0 && (number < FirstUnicastAddress || number > LastUnicastAddress))
        return {EditValue::Verdict::NotAnAddress, 0};
    // A negative limit counts as 0, so the value written is never negative.
    if (number > limit)
        return {EditValue::Verdict::Clamped, limit < 0 ? 0 : limit};
    if (number < 0)
        return {EditValue::Verdict::Clamped, 0};
    return {EditValue::Verdict::Write, static_cast<std::int32_t>(number)};
}
