// Every conversion rule on arbitrary text and numbers, under a locale that
// writes a decimal comma. Besides running clean under the sanitizers, each
// result must show properties that hold by the rules themselves.
//
// Input: 8 bytes taken as a double, 4 as an integer, 1 choosing the delimiter,
// and the rest as text.

#include "fuzzsupport.h"

#include "app/conversionrules.h"

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace fuzzsupport;
namespace cr = ConversionRules;

namespace {

// Puts the delimiter between items only, not after the last, so it undoes a split except for a
// delimiter at the very end of the text.
std::string joinWith(const std::vector<std::string>& items, const std::string& delimiter)
{
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i)
        text += (i ? delimiter : "") + items[i];
    return text;
}

bool endsWith(const std::string& text, const std::string& tail)
{
    // The size test comes first because the subtraction would wrap around for a text shorter than
    // the tail.
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Reads a number the way the C locale writes it, whatever the process locale is.
double readBack(const std::string& text)
{
    // Stays 0 when from_chars finds no number, since it then leaves the value untouched.
    double value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

bool isAscii(const std::string& text)
{
    // Read as unsigned char, because a plain char may be signed and would then never reach 0x80.
    for (unsigned char c : text)
        if (c >= 0x80)
            return false;
    return true;
}

void checkSplit(const std::string& text, const std::string& delimiter)
{
    const std::vector<std::string> items = cr::splitText(text, delimiter);
    if (text.empty()) {
        expectTrue("an empty text gives no items", items.empty());
        return;
    }
    // Handled before endsWith is used, which is true of every text when the tail is empty.
    if (delimiter.empty()) {
        expectTrue("an empty delimiter gives the whole text", items.size() == 1 && items[0] == text);
        return;
    }
    const std::string joined = joinWith(items, delimiter);
    // A delimiter at the end may or may not produce a last empty item: for "a," both {"a"} and
    // {"a", ""} pass. Any other text must come back exactly.
    if (endsWith(text, delimiter))
        expectTrue("items and delimiters give the text back", joined == text || joined + delimiter == text);
    else
        expectEqual("items and delimiters give the text back", joined, text);
}

void checkRealToText(double x)
{
    const std::string text = cr::realToText(x);
    // Infinities and NaN only have to get through the call; no form is demanded of their text.
    if (!std::isfinite(x))
        return;
    expectTrue("no decimal comma", text.find(',') == std::string::npos);
    const std::size_t e = text.find('e');
    const std::string mantissa = text.substr(0, e);
    // Looked at only when there is a point, since a whole number such as 100 may end in 0.
    if (mantissa.find('.') != std::string::npos)
        expectTrue("no trailing zero after the point", mantissa.back() != '0' && mantissa.back() != '.');
    if (e != std::string::npos) {
        const std::string exponent = text.substr(e + 1);
        expectTrue("exponent is a sign and at least three digits",
            exponent.size() >= 4 && (exponent[0] == '+' || exponent[0] == '-'));
    }
    const double back = readBack(text);
    // Zero is compared as text, and "-0" is allowed for negative zero.
    if (x == 0.0)
        expectTrue("zero prints as 0", text == "0" || text == "-0");
    else
        expectTrue("13 significant digits", std::fabs(back - x) <= std::fabs(x) * 6e-13);
    const double plainLimit = 1e12;
    // The bounds lie a little inside the two limits, so the notation of values right beside them
    // is not judged.
    if (std::fabs(x) < plainLimit * 0.9 && std::fabs(x) >= 1e-4 * 1.0000001)
        expectTrue("plain notation between 1e-4 and 1e12", e == std::string::npos);
    expectTrue("textToNumber reads it back", cr::textToNumber(text) == back);
}

void checkFormatFixed(double x, std::uint16_t v)
{
    for (int d = 1; d <= 4; ++d) {
        static const double tens[] = {1, 10, 100, 1000, 10000};
        // The expected text is built from the digits of v without floating point: 1234 with d = 2
        // gives "12.34", and 5 gives "0.05".
        expectEqual("v / 10^d with d decimals", cr::formatFixed(double(v) / tens[d], d), scaled(v, d));
        // Larger values skip the tolerance check below; the check on v above still runs for them.
        if (!std::isfinite(x) || std::fabs(x) >= 1e9)
            continue;
        const std::string text = cr::formatFixed(x, d);
        const std::size_t point = text.find('.');
        expectTrue("a decimal point", point != std::string::npos);
        expectTrue("exactly d decimals", text.size() - point - 1 == std::size_t(d));
        const double back = readBack(text);
        // Half a unit of the last decimal, 0.005 for d = 2, plus a small allowance for
        // floating-point error.
        expectTrue("rounded to d decimals", std::fabs(back - x) <= 0.5 / tens[d] + std::fabs(x) * 1e-12 + 1e-12);
    }
}

void checkNumbers(double x, std::int32_t n, const std::string& text)
{
    const std::string nText = cr::intToText(n);
    expectEqual("intToText", nText, format("%d", n));
    expectTrue("textToInt reads intToText back", cr::textToInt(nText) == n);
    expectTrue("textToNumber reads intToText back", cr::textToNumber(nText) == double(n));
    const unsigned char first = text.empty() ? 0 : static_cast<unsigned char>(text[0]);
    // Only an ASCII non-digit is sure to end the number. A byte from 0x80 up could begin a
    // full-width character that folding turns into a digit.
    if (first != 0 && first < 0x80 && !(first >= '0' && first <= '9')) {
        expectTrue("a non-digit ends the integer", cr::textToInt(nText + text) == n);
        // These characters can carry a number on: 12 followed by ".5" reads as 12.5, and the
        // letters may introduce an exponent.
        if (text[0] != '.' && text[0] != 'e' && text[0] != 'E' && text[0] != 'd' && text[0] != 'D')
            expectTrue("a non-digit ends the number", cr::textToNumber(nText + text) == double(n));
    }
    // A negative number is expected in two's complement, so -1 gives "FFFFFFFF".
    expectEqual("hexText", cr::hexText(n), format("%X", unsigned(n)));

    expectTrue("realToInt of an integer", cr::realToInt(double(n)) == n);
    // From 2^63 up the cast to int64 below would be undefined, so 0 is expected there. Smaller
    // values are truncated and cut to 32 bits: 4294967301.9 becomes 4294967301, which is 2^32 + 5,
    // and gives 5.
    if (std::isnan(x) || std::fabs(x) >= 9223372036854775808.0)
        expectTrue("realToInt out of range", cr::realToInt(x) == 0);
    else
        expectTrue("realToInt keeps the low 32 bits",
            cr::realToInt(x) == std::int32_t(std::uint32_t(std::uint64_t(std::int64_t(x)))));

    if (std::isfinite(x)) {
        // The remainder takes the sign of x, so -61 against 60 gives -1 and not 59.
        for (double b : {256.0, 60.0, 16.0})
            expectTrue("realMod is the remainder", cr::realMod(x, b) == std::fmod(x, b) || (std::isnan(cr::realMod(x, b)) && std::isnan(std::fmod(x, b))));
    }
    // The upper bound keeps whole + 1 within a 32-bit integer in the branch that rounds up.
    if (std::isfinite(x) && x >= 0 && x < 2147483647.0) {
        const double whole = std::floor(x);
        const std::int32_t f = cr::floorToInt(x);
        // A value less than 1e-12 below the next integer counts as that integer: 2.9999999999999
        // gives 3, while 2.999 gives 2.
        if (x - whole > 0.999999999999)
            expectTrue("floorToInt near the next integer", f == std::int32_t(whole) + 1);
        else
            expectTrue("floorToInt", f == std::int32_t(whole));
    }
}

void checkTexts(const std::string& text, const std::string& other)
{
    expectTrue("textLength is the byte count", cr::textLength(text) == std::int32_t(text.size()));
    expectTrue("textEquals", cr::textEquals(text, other) == (text == other));
    expectEqual("joinText", cr::joinText(text, other, text), text + other + text);

    const std::string folded = cr::foldFullWidth(text);
    // A full-width character takes three bytes in UTF-8 and its ASCII form one, so folding can
    // only keep or shorten the length.
    expectTrue("folding never lengthens a text", folded.size() <= text.size());
    if (isAscii(text))
        expectEqual("folding leaves ASCII alone", folded, text);
    // The integer and number readers start by folding, so both readings agree.
    expectTrue("textToInt folds first", cr::textToInt(text) == cr::textToInt(folded));
    const double a = cr::textToNumber(text);
    const double b = cr::textToNumber(folded);
    // NaN does not equal itself, so two NaN results have to be accepted separately.
    expectTrue("textToNumber folds first", a == b || (std::isnan(a) && std::isnan(b)));
}

} // namespace

// Runs once before the first input. setlocale returns null when the German locale is not
// installed, and the run then goes on under C.UTF-8, which writes a decimal point.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // A locale with a decimal comma: the rules must not notice it.
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
        std::setlocale(LC_ALL, "C.UTF-8");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // 8 + 4 + 1 bytes come before the text; an input of exactly 13 bytes is used with an empty
    // text.
    if (size < 13)
        return 0;
    double x;
    // Copied because data need not be aligned for a double. Any bit pattern can turn up, NaN and
    // infinities included.
    std::memcpy(&x, data, sizeof x);
    std::int32_t n;
    std::memcpy(&n, data + 8, sizeof n);
    const std::uint8_t choice = data[12];
    const std::string text(reinterpret_cast<const char*>(data + 13), size - 13);

    static const char* const delimiters[] = {",", "//", "", "分"};
    std::string delimiter = delimiters[choice % 4];
    // The low two bits choose 1 to 4 bytes from the front: 130 & 3 is 2, so 3 bytes are taken.
    // This makes sure the delimiter occurs in the text; an empty text gives an empty delimiter.
    if (choice >= 128) // a delimiter taken from the text itself
        delimiter = text.substr(0, (choice & 3) + 1);
    checkSplit(text, delimiter);

    const std::size_t half = text.size() / 2;
    checkTexts(text, text.substr(half));
    checkRealToText(x);
    // Also tries numbers as they are typed, which random bytes read as a double seldom resemble.
    checkRealToText(cr::textToNumber(text));
    // Only the low 16 bits of n are used here, the width of one register.
    checkFormatFixed(x, std::uint16_t(n));
    checkNumbers(x, n, text);
    return 0;
}
