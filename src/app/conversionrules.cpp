/*
 * Converts between UTF-8 text and numbers, using to_chars and from_chars for most of the digit
 * work. Both text parsers first send their input through foldFullWidth, then read the number at
 * the front and ignore what follows, so text without a number gives zero instead of an error. In
 * the other direction realToText rounds to 13 significant digits, and formatFixed rounds to a
 * number of decimals before handing its result to realToText. floorToInt leaves the narrowing to
 * 32 bits to realToInt. No function keeps state between calls.
 */
#include "app/conversionrules.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace ConversionRules {

namespace {

// Bytes taken by the character that starts with lead; a stray continuation
// byte or an invalid lead counts as a character of its own.
std::size_t sequenceLength(unsigned char lead)
{
    // Only the lead byte is examined, so a caller has to check that the whole sequence fits into
    // its text before taking it.
    if (lead >= 0xC0 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF0 && lead <= 0xF7)
        return 4;
    return 1;
}

// Code point of a complete, well-formed sequence of 2 to 4 bytes; 0 otherwise.
char32_t decodeSequence(std::string_view seq)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(seq[i]); };
    for (std::size_t i = 1; i < seq.size(); ++i)
        if ((byte(i) & 0xC0) != 0x80)
            return 0;
    // Each case drops the length bits of the lead and joins six bits from every following byte: E3
    // 80 80 gives 3 << 12 = 0x3000, the full-width space.
    switch (seq.size()) {
    case 2:
        return (char32_t(byte(0) & 0x1F) << 6) | (byte(1) & 0x3F);
    case 3:
        return (char32_t(byte(0) & 0x0F) << 12) | (char32_t(byte(1) & 0x3F) << 6) | (byte(2) & 0x3F);
    case 4:
        return (char32_t(byte(0) & 0x07) << 18) | (char32_t(byte(1) & 0x3F) << 12)
            | (char32_t(byte(2) & 0x3F) << 6) | (byte(3) & 0x3F);
    default:
        // A single stray byte ends here; with 0 foldedAscii reports no replacement, and
        // foldFullWidth copies the byte unchanged.
        return 0;
    }
}

// The ASCII byte a full-width character stands for, or 0 to keep it. Besides the
// full-width block this covers what the GBK fold pairs decode to: A1A1 is U+3000,
// A1EE/A1EF are the stars, A3A4 and A3FE are U+FFE5 and U+FFE3.
char foldedAscii(char32_t c)
{
    // This block runs parallel to ASCII 0x21 to 0x7E: U+FF11 gives 0xFF11 - 0xFF01 + 0x21 = 0x31,
    // the digit 1.
    if (c >= 0xFF01 && c <= 0xFF5E)
        return static_cast<char>(c - 0xFF01 + 0x21);
    switch (c) {
    case 0x3000:
        return ' ';
    case 0x2605:
    case 0x2606:
        return '*';
    case 0xFFE5:
        return '$';
    case 0xFFE3:
        return '~';
    default:
        return 0;
    }
}

// A fixed set instead of isspace, whose answer depends on the locale and which is undefined for
// negative char values, as UTF-8 bytes can be.
bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Powers up to 1e22 are exact doubles, so the table adds no error of its own to the scaling in
// formatFixed. Larger powers come from std::pow and may already be rounded.
double powerOfTen(std::int32_t n)
{
    static constexpr std::array<double, 23> exact = {
        1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11,
        1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22,
    };
    if (n >= 0 && n < static_cast<std::int32_t>(exact.size()))
        return exact[static_cast<std::size_t>(n)];
    return std::pow(10.0, n);
}

// Digits and decimal exponent of a to_chars scientific text such as "1.25e+03".
void readScientific(const char* begin, const char* end, std::string& digits, int& exponent)
{
    const std::string_view text(begin, static_cast<std::size_t>(end - begin));
    // The text must contain an 'e', which the scientific form always has; without it the loop and
    // the pointer below would run past the text. "1.25e+03" gives the digits 125 and the exponent
    // 3.
    const std::size_t ePos = text.find('e');
    digits.clear();
    for (std::size_t i = 0; i < ePos; ++i)
        if (text[i] != '.')
            digits.push_back(text[i]);
    const char* exponentBegin = begin + ePos + 1;
    // from_chars accepts a minus sign but no plus sign, so the plus is stepped over.
    if (*exponentBegin == '+')
        ++exponentBegin;
    std::from_chars(exponentBegin, end, exponent);
}

// 13 significant decimal digits of m (finite, positive), rounded to nearest with
// an exact half going away from zero, and the decimal exponent of the first digit.
void roundTo13Digits(double m, std::string& digits, int& exponent)
{
    // The shortest text that reads back as m: when it has at most 13 digits it is
    // already the nearest 13-digit value, as a double is far finer than that.
    char shortest[64];
    auto res = std::to_chars(shortest, shortest + sizeof shortest, m, std::chars_format::scientific);
    readScientific(shortest, res.ptr, digits, exponent);
    if (digits.size() <= 13)
        return;

    // Otherwise round the exact binary value by hand, as to_chars would round an
    // exact half to even; 800 digits hold every double's expansion exactly.
    char exact[900];
    // One digit, the point, 800 decimals and an exponent of at most five characters make 807, so
    // the buffer suffices and the error code needs no test.
    res = std::to_chars(exact, exact + sizeof exact, m, std::chars_format::scientific, 800);
    readScientific(exact, res.ptr, digits, exponent);
    // The digits are exact, so the fourteenth alone decides: 5 or more means at least half a unit
    // of the thirteenth.
    const bool up = digits[13] >= '5';
    digits.resize(13);
    if (!up)
        return;
    // The carry runs left through the nines, turning each into 0, until a digit can take it.
    std::size_t i = 13;
    while (i > 0 && digits[i - 1] == '9')
        digits[--i] = '0';
    if (i > 0) {
        ++digits[i - 1];
    } else {
        // All thirteen digits were nines: 0.99999999999999 becomes 1 followed by zeros, and its
        // exponent goes from -1 to 0.
        digits.insert(digits.begin(), '1');
        digits.resize(13);
        ++exponent;
    }
}

void insertThousands(std::string& text)
{
    std::size_t begin = (!text.empty() && text[0] == '-') ? 1 : 0;
    std::size_t end = begin;
    while (end < text.size() && isDigit(text[end]))
        ++end;
    for (std::size_t pos = end; pos > begin + 3; pos -= 3)
        text.insert(pos - 3, 1, ',');
}

} // namespace

// Copies every item, so the result does not depend on the lifetime of text. "a,,b," split at ","
// gives a, an empty item and b.
std::vector<std::string> splitText(std::string_view text, std::string_view delimiter)
{
    std::vector<std::string> items;
    if (text.empty())
        return items;
    if (delimiter.empty()) {
        items.emplace_back(text);
        return items;
    }
    std::size_t itemBegin = 0;
    std::size_t pos = 0;
    // pos never passes the end, because a step that would is refused below; otherwise this
    // unsigned difference would wrap to a huge number.
    while (text.size() - pos >= delimiter.size()) {
        if (text.compare(pos, delimiter.size(), delimiter) == 0) {
            items.emplace_back(text.substr(itemBegin, pos - itemBegin));
            pos += delimiter.size();
            itemBegin = pos;
            continue;
        }
        // Moving by whole characters means the delimiter is compared only at character starts, not
        // in the middle of a multi-byte character.
        const std::size_t step = sequenceLength(static_cast<unsigned char>(text[pos]));
        // A sequence cut off by the end of the text stops the search; its bytes still go into the
        // last item.
        if (pos + step > text.size())
            break;
        pos += step;
    }
    if (itemBegin < text.size())
        items.emplace_back(text.substr(itemBegin));
    return items;
}

// The result is never longer than the input, as a sequence is either kept or replaced by one byte,
// so the space reserved here is enough.
std::string foldFullWidth(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        const auto lead = static_cast<unsigned char>(text[pos]);
        if (lead < 0x80) {
            out.push_back(static_cast<char>(lead));
            ++pos;
            continue;
        }
        const std::size_t length = sequenceLength(lead);
        // An incomplete sequence at the end is dropped here, whereas splitText keeps it.
        if (pos + length > text.size())
            break;
        const std::string_view seq = text.substr(pos, length);
        if (const char ascii = foldedAscii(decodeSequence(seq)))
            out.push_back(ascii);
        else
            out.append(seq);
        pos += length;
    }
    return out;
}

std::int32_t textToInt(std::string_view text)
{
    const std::string folded = foldFullWidth(text);
    std::size_t pos = 0;
    while (pos < folded.size() && isBlank(folded[pos]))
        ++pos;
    bool negative = false;
    if (pos < folded.size() && (folded[pos] == '+' || folded[pos] == '-')) {
        negative = folded[pos] == '-';
        ++pos;
    }
    std::uint32_t value = 0;
    while (pos < folded.size() && isDigit(folded[pos])) {
        // Unsigned arithmetic makes overflow wrap instead of being undefined: "4294967297" gives
        // 1.
        value = value * 10u + static_cast<std::uint32_t>(folded[pos] - '0');
        ++pos;
    }
    // Negating while still unsigned also covers "-2147483648", whose magnitude does not fit a
    // signed 32-bit value.
    if (negative)
        value = 0u - value;
    return static_cast<std::int32_t>(value);
}

double textToNumber(std::string_view text)
{
    const std::string folded = foldFullWidth(text);
    const std::size_t size = folded.size();
    std::size_t pos = 0;
    while (pos < size && isBlank(folded[pos]))
        ++pos;
    bool negative = false;
    if (pos < size && (folded[pos] == '+' || folded[pos] == '-')) {
        negative = folded[pos] == '-';
        ++pos;
    }
    // from_chars takes no '+' and no 'd' marker, so the number is copied in its form.
    std::string number;
    std::size_t mantissaDigits = 0;
    while (pos < size && isDigit(folded[pos])) {
        number.push_back(folded[pos++]);
        ++mantissaDigits;
    }
    // The point is consumed only when a digit stands on at least one side, so "5." and ".5" are
    // numbers and a lone "." is not.
    if (pos < size && folded[pos] == '.') {
        std::size_t after = pos + 1;
        std::string fraction;
        while (after < size && isDigit(folded[after]))
            fraction.push_back(folded[after++]);
        if (mantissaDigits + fraction.size() > 0) {
            number.push_back('.');
            number += fraction;
            mantissaDigits += fraction.size();
            pos = after;
        }
    }
    // Without a digit the sign is dropped as well, so "-" gives plain zero.
    if (mantissaDigits == 0)
        return 0.0;
    if (pos < size) {
        const char marker = folded[pos];
        if (marker == 'e' || marker == 'E' || marker == 'd' || marker == 'D') {
            std::size_t after = pos + 1;
            std::string exponent = "e";
            if (after < size && (folded[after] == '+' || folded[after] == '-'))
                exponent.push_back(folded[after++]);
            const std::size_t digitsBegin = after;
            while (after < size && isDigit(folded[after]))
                exponent.push_back(folded[after++]);
            // A marker counts only with digits after it: "12days" reads as 12, while "1.5D3" is
            // copied as 1.5e3 and gives 1500.
            if (after > digitsBegin)
                number += exponent;
        }
    }
    double value = 0.0;
    const auto res = std::from_chars(number.data(), number.data() + number.size(), value,
                                     std::chars_format::general);
    if (res.ec == std::errc::result_out_of_range) {
        // Beyond a double: overflow reads as infinity, underflow as zero. The
        // position of the first non-zero digit tells which.
        const std::size_t e = std::min(number.find('e'), number.size());
        double magnitude = 0.0;
        if (e < number.size())
            std::from_chars(number.data() + e + 1, number.data() + number.size(), magnitude);
        const std::size_t point = std::min(number.find('.'), e);
        const std::size_t first = number.find_first_of("123456789");
        if (first < point)
            magnitude += static_cast<double>(point - first);
        else if (first < e)
            magnitude -= static_cast<double>(first - point - 1);
        value = magnitude > 0.0 ? std::numeric_limits<double>::infinity() : 0.0;
    }
    // The sign is applied last, so "-0" gives a negative zero; realToText prints that as 0.
    return negative ? -value : value;
}

std::int32_t realToInt(double x)
{
    constexpr double twoTo63 = 9223372036854775808.0;
    // This test must precede the cast, since converting a double that does not fit the integer
    // type is undefined.
    if (std::isnan(x) || std::fabs(x) >= twoTo63)
        return 0;
    const auto truncated = static_cast<std::int64_t>(x);
    // Going through unsigned types keeps the low 32 bits: 4294967301 gives 5, and 3000000000 gives
    // -1294967296.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(truncated)));
}

std::string intToText(std::int32_t value)
{
    char buffer[16];
    const auto res = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, res.ptr);
}

std::string realToText(double x)
{
    if (std::isnan(x))
        return "nan";
    if (std::isinf(x))
        return x < 0 ? "-inf" : "inf";
    // Zero prints without a sign: the value is not negative.
    if (x == 0.0)
        return "0";

    std::string rounded;
    int e = 0;
    // Rounding comes before the choice of notation because it can raise the exponent:
    // 9999999999999.9 has exponent 12 but rounds to 1e13 and prints as 1e+013.
    roundTo13Digits(std::fabs(x), rounded, e);
    std::string_view digits(rounded);
    while (digits.size() > 1 && digits.back() == '0')
        digits.remove_suffix(1);

    std::string out;
    if (x < 0)
        out.push_back('-');
    // Exponents from -4 to 12 are written plainly. 0.00012 has the digits 12 and exponent -4,
    // hence three zeros after the point; 1500 has 15 and exponent 3, hence two zeros appended.
    if (e >= -4 && e <= 12) {
        if (e < 0) {
            out += "0.";
            out.append(static_cast<std::size_t>(-e - 1), '0');
            out += digits;
        } else {
            const auto intDigits = static_cast<std::size_t>(e) + 1;
            if (digits.size() <= intDigits) {
                out += digits;
                out.append(intDigits - digits.size(), '0');
            } else {
                out += digits.substr(0, intDigits);
                out.push_back('.');
                out += digits.substr(intDigits);
            }
        }
        return out;
    }
    out.push_back(digits[0]);
    if (digits.size() > 1) {
        out.push_back('.');
        out += digits.substr(1);
    }
    out.push_back('e');
    out.push_back(e < 0 ? '-' : '+');
    const std::string magnitude = intToText(e < 0 ? -e : e);
    if (magnitude.size() < 3)
        out.append(3 - magnitude.size(), '0');
    out += magnitude;
    return out;
}

std::string formatFixed(double x, std::int32_t d, bool thousands)
{
    double rounded = 0.0;
    if (x != 0.0) {
        const double m = std::fabs(x);
        double t = m;
        if (d > 0)
            t = m * powerOfTen(d);
        else if (d < 0)
            t = m / powerOfTen(-d);
        // The small addition lifts halves that binary scaling left just short: 1.005 * 100 is
        // slightly below 100.5, but still becomes 101 and so 1.01. Working on the magnitude makes
        // negative values round the same way.
        const double u = t + 1e-12;
        double i = 0.0;
        const double f = std::modf(u, &i);
        if (f >= 0.5)
            i += 1.0;
        // Undoes the scaling. A negative d rounds to the left of the point: 1250 with d = -2
        // becomes 12.5, then 13, then 1300.
        if (d > 0)
            rounded = i / powerOfTen(d);
        else if (d < 0)
            rounded = i * powerOfTen(-d);
        else
            rounded = i;
        if (x < 0)
            rounded = -rounded;
    }

    // A small negative value that rounded to zero loses its sign here, so -0.001 with two decimals
    // gives 0.00.
    std::string text = realToText(rounded);
    if (d > 0) {
        const std::size_t point = text.find('.');
        if (point == std::string::npos) {
            text.push_back('.');
            text.append(static_cast<std::size_t>(d), '0');
        } else {
            // realToText drops trailing zeros, so they are put back: 2.5 with two decimals becomes
            // 2.50.
            const std::size_t decimals = text.size() - point - 1;
            if (decimals < static_cast<std::size_t>(d))
                text.append(static_cast<std::size_t>(d) - decimals, '0');
        }
    }
    if (thousands)
        insertThousands(text);
    return text;
}

// The cast to unsigned yields the two's complement pattern, so -1 gives FFFFFFFF; a signed value
// would come out with a minus sign.
std::string hexText(std::int32_t value)
{
    char buffer[16];
    const auto res = std::to_chars(buffer, buffer + sizeof buffer, static_cast<std::uint32_t>(value), 16);
    std::string out(buffer, res.ptr);
    for (char& c : out)
        if (c >= 'a' && c <= 'f')
            c = static_cast<char>(c - 'a' + 'A');
    return out;
}

std::int32_t textLength(std::string_view text)
{
    return static_cast<std::int32_t>(text.size());
}

// The result takes the sign of a: -7 and 3 give -1. With b zero it is NaN.
double realMod(double a, double b)
{
    return std::fmod(a, b);
}

std::int32_t floorToInt(double x)
{
    double whole = 0.0;
    const double fraction = std::modf(x, &whole);
    // 2.9999999999999 is taken as 3. The fraction of a negative x is not positive, so such values
    // get a plain floor: -1.5 gives -2.
    if (fraction > 0.999999999999)
        x = whole + 1.0;
    return realToInt(std::floor(x));
}

std::string joinText(std::initializer_list<std::string_view> parts)
{
    std::size_t size = 0;
    for (const auto part : parts)
        size += part.size();
    std::string out;
    out.reserve(size);
    for (const auto part : parts)
        out.append(part);
    return out;
}

// Compares bytes, so a full-width digit and its ASCII form differ unless both texts were folded
// first.
bool textEquals(std::string_view a, std::string_view b)
{
    return a == b;
}

} // namespace ConversionRules
