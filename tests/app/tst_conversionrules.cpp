/*
 * Checks the conversion functions that split, read, fold, round, join and format text and numbers,
 * mostly by comparing their results with tables of expected values. Qt Test calls a slot ending in
 * _data first to fill a table, then runs the slot of the same name once per row, where QFETCH
 * reads the columns by name. Byte strings go in as views, and returned strings come back as
 * QByteArray so that a mismatch can be printed. initTestCase must run before the rest, because it
 * switches the whole process to a decimal-comma locale that the later tests depend on.
 */
#include "app/conversionrules.h"
#include "../commalocale.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QStringDecoder>
#include <QTest>

#include <bit>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <locale>
#include <sstream>
#include <string>

using namespace ConversionRules;

namespace {

// The size is passed explicitly so that a NUL inside the string survives; joinTextCases depends on
// this.
QByteArray bytes(const std::string& s)
{
    return QByteArray(s.data(), static_cast<qsizetype>(s.size()));
}

// The view borrows b's buffer, so b must outlive its use. Callers pass named arrays, not
// temporaries kept beyond a call. The explicit size keeps embedded NULs in view.
std::string_view view(const QByteArray& b)
{
    return std::string_view(b.constData(), static_cast<std::size_t>(b.size()));
}

// Doubles are compared bit for bit: QCOMPARE's fuzzy compare would hide rounding faults.
bool sameDouble(double a, double b)
{
    // NaNs can differ in sign and payload bits, so two NaNs of whatever pattern count as equal,
    // while a NaN against a number does not.
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) && std::isnan(b);
    // Comparing bits also separates 0.0 from -0.0, which == would call equal. A row expecting 0.0
    // therefore fails if the result carries a minus sign.
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

// Hexadecimal notation shows a double's exact bits, so two neighbours that would look alike in
// short decimal form still differ in a failure message. The longest such text is about 24
// characters, well within the buffer.
QByteArray describe(double x)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%a", x);
    return buffer;
}

// Decodes one pair with Qt's own codec, giving the fold test an input that does not come from the
// code under test. The returned bytes mean something only when *ok is true; a missing codec, a
// decoding error or a replacement character sets it to false.
QByteArray gbkToUtf8(unsigned char lead, unsigned char trail, bool* ok)
{
    // A decoder keeps state between calls, so each pair gets a new one and a bad pair cannot spoil
    // the next.
    QStringDecoder decoder("GBK");
    const char pair[2] = {static_cast<char>(lead), static_cast<char>(trail)};
    const QString decoded = decoder.decode(QByteArray(pair, 2));
    *ok = decoder.isValid() && !decoder.hasError() && decoded.size() >= 1 && decoded != QChar::ReplacementCharacter;
    return decoded.toUtf8();
}

// The ASCII byte a GBK pair of the fold table becomes, or -1 for pairs outside it.
int gbkFoldTable(unsigned char lead, unsigned char trail)
{
    if (lead == 0xA1 && trail == 0xA1)
        return ' ';
    if (lead == 0xA1 && trail == 0xAB)
        return 0x7E;
    if (lead == 0xA1 && (trail == 0xEE || trail == 0xEF))
        return 0x2A;
    // The row A3A1 to A3FE maps by a fixed offset onto 0x21 to 0x7E. For example A3B1 gives 0xB1 -
    // 0x80 = 0x31, the digit 1.
    if (lead == 0xA3 && trail >= 0xA1 && trail <= 0xFE)
        return trail - 0x80;
    // No folded byte can be mistaken for this marker, since the table yields values from 0x20 to
    // 0x7E.
    return -1;
}

} // namespace

// Qt Test finds the private slots through the meta-object, so a new test needs no registration
// beyond its declaration here. A slot and its _data partner must keep matching names, or the slot
// runs without its rows.
class TestConversionRules : public QObject {
    Q_OBJECT

private slots:
    // A failure here makes Qt Test skip the remaining tests, so none of them runs under an
    // unsuitable locale.
    void initTestCase();

    void splitTextItems_data();
    void splitTextItems();

    void textToIntAndNumber_data();
    void textToIntAndNumber();
    // Kept apart from textToIntAndNumber because these rows state no expected integer, just the
    // double.
    void textToNumberOnly_data();
    void textToNumberOnly();

    void foldMatchesGbkTable();
    void foldKeepsOtherCharacters_data();
    void foldKeepsOtherCharacters();
    void foldDropsCutSequence();

    void realToIntCases_data();
    void realToIntCases();
    void floorToIntCases_data();
    void floorToIntCases();
    void realModCases_data();
    void realModCases();

    void intToTextCases_data();
    void intToTextCases();
    void realToTextCases_data();
    void realToTextCases();
    void hexTextCases_data();
    void hexTextCases();

    void formatFixedCases_data();
    void formatFixedCases();
    void formatFixedRegisterValues_data();
    void formatFixedRegisterValues();
    void formatFixedEveryRegisterValue();
    void formatFixedThousands_data();
    void formatFixedThousands();

    void textLengthCases_data();
    void textLengthCases();
    void joinTextCases();
    void textEqualsCases_data();
    void textEqualsCases();
};

void TestConversionRules::initTestCase()
{
    // Formatting must not follow the process locale: run everything under one that
    // writes a decimal comma.
    const QString failed = setCommaLocale();
    // An empty string means the locale was set; otherwise it is the text shown with the failure.
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
    char buffer[16];
    // Proves that the C locale really took effect. If printf still wrote a point, the later tests
    // would pass without showing that the conversions ignore the locale.
    std::snprintf(buffer, sizeof buffer, "%.1f", 0.5);
    QCOMPARE(QByteArray(buffer), QByteArray("0,5"));
    // C++ streams follow the global std::locale, which can differ from the C locale, so it gets
    // its own check where namedCppLocales holds. The stream picks up that locale when it is
    // constructed.
    if (namedCppLocales) {
        std::ostringstream stream;
        stream << 0.5;
        QCOMPARE(QByteArray::fromStdString(stream.str()), QByteArray("0,5"));
    }
}

void TestConversionRules::splitTextItems_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("delimiter");
    QTest::addColumn<QByteArrayList>("items");

    // One empty piece after the last delimiter is dropped, while empty pieces at the start or in
    // the middle are kept. So "a//b//" gives two items, and "////" gives two empty ones rather
    // than three.
    QTest::newRow("a//b//") << QByteArray("a//b//") << QByteArray("//") << QByteArrayList {"a", "b"};
    QTest::newRow("//a") << QByteArray("//a") << QByteArray("//") << QByteArrayList {"", "a"};
    QTest::newRow("a////b") << QByteArray("a////b") << QByteArray("//") << QByteArrayList {"a", "", "b"};
    // Matching goes from left to right without overlap: the delimiter is taken at index 1, the
    // scan resumes at index 3, and the third slash stays with the b.
    QTest::newRow("a///b") << QByteArray("a///b") << QByteArray("//") << QByteArrayList {"a", "/b"};
    QTest::newRow("//") << QByteArray("//") << QByteArray("//") << QByteArrayList {""};
    QTest::newRow("////") << QByteArray("////") << QByteArray("//") << QByteArrayList {"", ""};
    // Empty text yields no item at all, unlike "//", which yields one empty item.
    QTest::newRow("(empty)") << QByteArray() << QByteArray("//") << QByteArrayList {};
    QTest::newRow("abc") << QByteArray("abc") << QByteArray("//") << QByteArrayList {"abc"};
    QTest::newRow("1,2,,3,") << QByteArray("1,2,,3,") << QByteArray(",") << QByteArrayList {"1", "2", "", "3"};
    QTest::newRow("℃//V") << QByteArray("℃//V") << QByteArray("//") << QByteArrayList {"℃", "V"};

    // An empty delimiter splits nothing: the text comes back whole, and empty text still gives an
    // empty list.
    QTest::newRow("abc, empty delimiter") << QByteArray("abc") << QByteArray() << QByteArrayList {"abc"};
    QTest::newRow("(empty), empty delimiter") << QByteArray() << QByteArray() << QByteArrayList {};
    // The delimiter's first two bytes match at index 1, but the text ends there. A partial match
    // at the end must neither split nor read past the text.
    QTest::newRow("a,b, delimiter longer than the rest") << QByteArray("a,b") << QByteArray(",b,") << QByteArrayList {"a,b"};
    QTest::newRow("1℃2℃") << QByteArray("1℃2℃") << QByteArray("℃") << QByteArrayList {"1", "2"};
    QTest::newRow("分,秒") << QByteArray("分,秒") << QByteArray(",") << QByteArrayList {"分", "秒"};
    QTest::newRow("😀,x") << QByteArray("😀,x") << QByteArray(",") << QByteArrayList {"😀", "x"};
    // ℃ is E2 84 83: a delimiter equal to a continuation byte is never found inside it.
    QTest::newRow("℃, delimiter 84") << QByteArray("℃") << QByteArray("\x84") << QByteArrayList {"℃"};
    // Here the 84 stands on its own after an ASCII byte, at a character boundary, so it does
    // match. The literal is split in two because b is a hex digit and would otherwise be absorbed
    // into the escape.
    QTest::newRow("a84b, delimiter 84") << QByteArray("a\x84" "b") << QByteArray("\x84") << QByteArrayList {"a", "b"};
    // A lead byte swallows the bytes of its sequence whatever they are.
    QTest::newRow("C3,,x") << QByteArray("\xC3,,x") << QByteArray(",") << QByteArrayList {"\xC3,", "x"};
    // 80 and FF do not start a valid sequence, so the scan moves on by one byte and still finds
    // the comma right after them.
    QTest::newRow("80,b") << QByteArray("\x80,b") << QByteArray(",") << QByteArrayList {"\x80", "b"};
    QTest::newRow("FF,b") << QByteArray("\xFF,b") << QByteArray(",") << QByteArrayList {"\xFF", "b"};
    // A sequence cut short by the end of the text ends the scan.
    QTest::newRow("a,E2,") << QByteArray("a,\xE2,") << QByteArray(",") << QByteArrayList {"a", "\xE2,"};
    // F0 announces four bytes and three are left, so both commas stay in the last item. Compare C3
    // above, whose two bytes are all present and where the second comma splits.
    QTest::newRow("a,F0,,") << QByteArray("a,\xF0,,") << QByteArray(",") << QByteArrayList {"a", "\xF0,,"};
    QTest::newRow("a,E2") << QByteArray("a,\xE2") << QByteArray(",") << QByteArrayList {"a", "\xE2"};
}

void TestConversionRules::splitTextItems()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, delimiter);
    QFETCH(QByteArrayList, items);

    QByteArrayList actual;
    // The whole list is gathered before comparing, so a wrong count or order fails as well as a
    // wrong item.
    for (const std::string& item : splitText(view(text), view(delimiter)))
        actual << bytes(item);
    QCOMPARE(actual, items);
}

void TestConversionRules::textToIntAndNumber_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("integer");
    QTest::addColumn<double>("number");

    QTest::newRow("123") << QByteArray("123") << 123 << 123.0;
    QTest::newRow("00123") << QByteArray("00123") << 123 << 123.0;
    QTest::newRow(" 42") << QByteArray(" 42") << 42 << 42.0;
    QTest::newRow("+7") << QByteArray("+7") << 7 << 7.0;
    QTest::newRow("-7") << QByteArray("-7") << -7 << -7.0;
    // The integer reading stops at the point, which truncates rather than rounds: 12.9 gives 12.
    QTest::newRow("12.9") << QByteArray("12.9") << 12 << 12.9;
    QTest::newRow(".5") << QByteArray(".5") << 0 << 0.5;
    QTest::newRow("2s") << QByteArray("2s") << 2 << 2.0;
    // An exponent, written with e or d, counts for the double but ends the integer reading, so the
    // same text gives 1 and 10.
    QTest::newRow("1e1") << QByteArray("1e1") << 1 << 10.0;
    QTest::newRow("1d1") << QByteArray("1d1") << 1 << 10.0;
    // An exponent letter with no digits after it is ignored and the number before it stands.
    QTest::newRow("1e") << QByteArray("1e") << 1 << 1.0;
    // There is no hexadecimal form: reading stops at the x, leaving the leading 0.
    QTest::newRow("0x1F") << QByteArray("0x1F") << 0 << 0.0;
    QTest::newRow("abc") << QByteArray("abc") << 0 << 0.0;
    QTest::newRow("(empty)") << QByteArray() << 0 << 0.0;
    // Blanks may come before the sign but not between sign and digits; without a digit the result
    // is plain zero, not -0.0.
    QTest::newRow("- 5") << QByteArray("- 5") << 0 << 0.0;
    // Integers too large for 32 bits keep their low 32 bits instead of saturating. 4294967297 is
    // 2^32 + 1 and gives 1, and 2147483648 becomes the smallest int.
    QTest::newRow("4294967297") << QByteArray("4294967297") << 1 << 4294967297.0;
    QTest::newRow("2147483648") << QByteArray("2147483648") << std::numeric_limits<int>::min() << 2147483648.0;

    QTest::newRow("\\t\\n\\v\\f\\r 9") << QByteArray("\t\n\v\f\r 9") << 9 << 9.0;
    QTest::newRow("-2147483648") << QByteArray("-2147483648") << std::numeric_limits<int>::min() << -2147483648.0;
    QTest::newRow("2147483647") << QByteArray("2147483647") << std::numeric_limits<int>::max() << 2147483647.0;
    QTest::newRow("-4294967297") << QByteArray("-4294967297") << -1 << -4294967297.0;
    // The same wrapping over several turns: 99999999999 - 23 * 4294967296 = 1215752191, which is
    // below 2^31 and so stays positive.
    QTest::newRow("99999999999") << QByteArray("99999999999") << 1215752191 << 99999999999.0;
    QTest::newRow("1.5d2") << QByteArray("1.5d2") << 1 << 150.0;
    QTest::newRow("1E-2") << QByteArray("1E-2") << 1 << 0.01;
    QTest::newRow("1D+3") << QByteArray("1D+3") << 1 << 1000.0;
    QTest::newRow("1e+") << QByteArray("1e+") << 1 << 1.0;
    QTest::newRow("5.") << QByteArray("5.") << 5 << 5.0;
    QTest::newRow(".") << QByteArray(".") << 0 << 0.0;
    // Digits before the point are optional. The integer reading finds none and gives 0, while the
    // double keeps its sign and fraction.
    QTest::newRow("-.5") << QByteArray("-.5") << 0 << -0.5;
    QTest::newRow("+.5e1") << QByteArray("+.5e1") << 0 << 5.0;
    // A comma ends the number even though the active locale uses it as the decimal sign; a
    // locale-aware parser would return 3.5.
    QTest::newRow("3,5") << QByteArray("3,5") << 3 << 3.0;
    QTest::newRow("1 2") << QByteArray("1 2") << 1 << 1.0;
    QTest::newRow("--1") << QByteArray("--1") << 0 << 0.0;
    QTest::newRow("0.1") << QByteArray("0.1") << 0 << 0.1;
    // Needs the double nearest to the written decimal. Building the value digit by digit with
    // rounding at each step could end one bit away, which sameDouble would report.
    QTest::newRow("0.30000000000000004") << QByteArray("0.30000000000000004") << 0 << 0.30000000000000004;

    // Full-width characters, here in UTF-8, read like their ASCII forms.
    QTest::newRow("１２") << QByteArray("１２") << 12 << 12.0;
    QTest::newRow("－５") << QByteArray("－５") << -5 << -5.0;
    QTest::newRow("＋７") << QByteArray("＋７") << 7 << 7.0;
    QTest::newRow("　42") << QByteArray("　42") << 42 << 42.0;
    QTest::newRow("１２．５") << QByteArray("１２．５") << 12 << 12.5;
    QTest::newRow("１ｅ２") << QByteArray("１ｅ２") << 1 << 100.0;
    // ASCII and full-width digits may be mixed within one number.
    QTest::newRow("3０") << QByteArray("3０") << 30 << 30.0;
    // A full-width character cut off by the end of the text ends the number without harming the
    // digits before it.
    QTest::newRow("１ EF BC") << QByteArray("１\xEF\xBC") << 1 << 1.0;
    // Digits of other scripts are not read as digits, so this behaves like "abc".
    QTest::newRow("٣ (Arabic-Indic three)") << QByteArray("٣") << 0 << 0.0;
    QTest::newRow("5℃") << QByteArray("5℃") << 5 << 5.0;
}

void TestConversionRules::textToIntAndNumber()
{
    QFETCH(QByteArray, text);
    QFETCH(int, integer);
    QFETCH(double, number);

    QCOMPARE(textToInt(view(text)), integer);
    const double actual = textToNumber(view(text));
    // The failure text gives both values in hexadecimal, because a one-bit difference is what this
    // check is meant to show.
    QVERIFY2(sameDouble(actual, number), describe(actual) + " != " + describe(number));
}

void TestConversionRules::textToNumberOnly_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<double>("number");

    constexpr double inf = std::numeric_limits<double>::infinity();
    // Values too large for a double become infinity with the sign kept, and values too small
    // become 0.0.
    QTest::newRow("1e400") << QByteArray("1e400") << inf;
    QTest::newRow("-1e400") << QByteArray("-1e400") << -inf;
    QTest::newRow("1e-400") << QByteArray("1e-400") << 0.0;
    // The exponent itself does not fit in a signed 64-bit integer, so reading it must not wrap
    // round to a small or negative one.
    QTest::newRow("1e99999999999999999999") << QByteArray("1e99999999999999999999") << inf;
    QTest::newRow("400 digits") << QByteArray(400, '9') << inf;
    // Long runs of zeros must not disturb the scale. Zeros after the point push the value down to
    // 1e-401, while leading zeros in the next row add nothing to its size, so both underflow to
    // 0.0.
    QTest::newRow("0.(400 zeros)1") << (QByteArray("0.") + QByteArray(400, '0') + "1") << 0.0;
    QTest::newRow("(400 zeros)1e-400") << (QByteArray(400, '0') + "1e-400") << 0.0;
    // The smallest subnormal and the largest finite double: the limits must be read exactly and
    // not slip to zero or infinity.
    QTest::newRow("4.9e-324") << QByteArray("4.9e-324") << 4.9e-324;
    QTest::newRow("1.7976931348623157e308") << QByteArray("1.7976931348623157e308") << 1.7976931348623157e308;
}

void TestConversionRules::textToNumberOnly()
{
    QFETCH(QByteArray, text);
    QFETCH(double, number);

    const double actual = textToNumber(view(text));
    QVERIFY2(sameDouble(actual, number), describe(actual) + " != " + describe(number));
}

// Runs every two-byte GBK pair that Qt can decode through foldFullWidth. The result must be the
// single ASCII byte given by gbkFoldTable, or the unchanged UTF-8 where the table gives -1.
void TestConversionRules::foldMatchesGbkTable()
{
    // Without the codec every pair would be passed over and the count at the end would fail, so
    // the test is skipped instead.
    if (!QStringDecoder("GBK").isValid())
        QSKIP("this Qt has no GBK codec (built without ICU) to check the table against");
    int folded = 0;
    int kept = 0;
    // The ranges cover 126 lead bytes with 190 trail bytes each, 7F being left out: 23940
    // candidates, including pairs that have no character assigned.
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
        for (int trail = 0x40; trail <= 0xFE; ++trail) {
            if (trail == 0x7F)
                continue;
            bool ok = false;
            const QByteArray utf8 = gbkToUtf8(static_cast<unsigned char>(lead), static_cast<unsigned char>(trail), &ok);
            if (!ok)
                continue;
            int expected = gbkFoldTable(static_cast<unsigned char>(lead), static_cast<unsigned char>(trail));
            // A1E7 decodes to U+FF04, the full-width dollar of the full-width block,
            // which folds whatever GBK pair it came from.
            if (lead == 0xA1 && trail == 0xE7)
                expected = '$';
            const QByteArray actual = bytes(foldFullWidth(view(utf8)));
            const QByteArray want = expected < 0 ? utf8 : QByteArray(1, static_cast<char>(expected));
            if (actual != want) {
                // The three texts go into one arg call, which replaces its markers in a single
                // pass. A percent sign produced by folding therefore cannot be taken for a marker.
                QFAIL(qPrintable(QStringLiteral("GBK %1%2 (%3) folds to \"%4\", expected \"%5\"")
                                     .arg(lead, 2, 16).arg(trail, 2, 16)
                                     .arg(QString::fromUtf8(utf8), QString::fromUtf8(actual), QString::fromUtf8(want))));
            }
            ++(expected < 0 ? kept : folded);
        }
    }
    // The 94 + 4 pairs of the table plus A1E7.
    QCOMPARE(folded, 99);
    // Guards against a hollow pass: if the codec refused many pairs, they would be skipped
    // silently and the comparisons above would prove little.
    QVERIFY(kept > 20000);
}

void TestConversionRules::foldKeepsOtherCharacters_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("folded");

    QTest::newRow("(empty)") << QByteArray() << QByteArray();
    QTest::newRow("abc 123") << QByteArray("abc 123") << QByteArray("abc 123");
    QTest::newRow("１２３") << QByteArray("１２３") << QByteArray("123");
    // U+FF01 to U+FF5E fold by subtracting 0xFEE0: Ａ is U+FF21 and gives 0x41.
    QTest::newRow("Ａｚ！～") << QByteArray("Ａｚ！～") << QByteArray("Az!~");
    QTest::newRow("a　b") << QByteArray("a　b") << QByteArray("a b");
    QTest::newRow("☆★") << QByteArray("☆★") << QByteArray("**");
    // These two lie outside that range and do not follow its offset, so they need mappings of
    // their own.
    QTest::newRow("￥￣") << QByteArray("￥￣") << QByteArray("$~");
    QTest::newRow("℃") << QByteArray("℃") << QByteArray("℃");
    QTest::newRow("分 中文") << QByteArray("分 中文") << QByteArray("分 中文");
    // From here on come the direct neighbours of the folded characters, such as U+FF00 and U+FF5F
    // on either side of the main range, or U+2604 and U+2607 around the two stars. They catch a
    // range that is one too wide.
    QTest::newRow("U+FF00") << QByteArray("\xEF\xBC\x80") << QByteArray("\xEF\xBC\x80");
    QTest::newRow("U+FF5F ｟") << QByteArray("｟") << QByteArray("｟");
    QTest::newRow("U+FF61 ｡") << QByteArray("｡") << QByteArray("｡");
    QTest::newRow("U+FFE0 ￠") << QByteArray("￠") << QByteArray("￠");
    QTest::newRow("U+FFE6 ￦") << QByteArray("￦") << QByteArray("￦");
    QTest::newRow("U+2604 ☄") << QByteArray("☄") << QByteArray("☄");
    QTest::newRow("U+2607 ☇") << QByteArray("☇") << QByteArray("☇");
    QTest::newRow("U+3001 、") << QByteArray("、") << QByteArray("、");
    QTest::newRow("é") << QByteArray("é") << QByteArray("é");
    QTest::newRow("😀") << QByteArray("😀") << QByteArray("😀");
    // Bytes that cannot start a sequence pass through unchanged and do not swallow the ASCII digit
    // after them.
    QTest::newRow("stray 80 and FF") << QByteArray("\x80" "1\xFF" "2") << QByteArray("\x80" "1\xFF" "2");
    // A full-width form with a broken continuation byte is not that character.
    QTest::newRow("EF BC 31") << QByteArray("\xEF\xBC" "1") << QByteArray("\xEF\xBC" "1");
}

void TestConversionRules::foldKeepsOtherCharacters()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, folded);

    QCOMPARE(bytes(foldFullWidth(view(text))), folded);
}

// An incomplete sequence at the very end of the text is removed, including the bytes that are
// there. This differs from EF BC 31 in the table above, where enough bytes follow the lead and all
// three are kept.
void TestConversionRules::foldDropsCutSequence()
{
    QCOMPARE(bytes(foldFullWidth("12\xEF\xBC")), QByteArray("12"));
    QCOMPARE(bytes(foldFullWidth("1\xE2")), QByteArray("1"));
    // Three of the four bytes of an emoji are present, so nothing of it remains and the result is
    // empty.
    QCOMPARE(bytes(foldFullWidth("\xF0\x9F\x98")), QByteArray());
    QCOMPARE(bytes(foldFullWidth("１\xC3")), QByteArray("1"));
}

// The expected values follow two steps: cut the fraction toward zero as a 64-bit integer, then
// keep the low 32 bits as a signed int. Whatever does not fit in 64 bits gives 0.
void TestConversionRules::realToIntCases_data()
{
    QTest::addColumn<double>("x");
    QTest::addColumn<int>("result");

    constexpr double inf = std::numeric_limits<double>::infinity();
    QTest::newRow("7.9") << 7.9 << 7;
    QTest::newRow("-7.9") << -7.9 << -7;
    // 3000000000 - 2^32 = -1294967296: the value wraps and is not clamped to the largest int.
    QTest::newRow("3000000000.0") << 3000000000.0 << -1294967296;
    // The product falls just short of 1001, so truncation must give 1000; realToInt applies no
    // nudge, unlike floorToInt. The check below confirms that premise before the row is added.
    const double justBelow1001 = 1.001 * 1000;
    QVERIFY(justBelow1001 < 1001.0);
    QTest::newRow("1.001 * 1000") << justBelow1001 << 1000;
    QTest::newRow("0.3 * 1000") << 0.3 * 1000 << 300;
    QTest::newRow("0") << 0.0 << 0;
    QTest::newRow("-0.5") << -0.5 << 0;
    QTest::newRow("2^31 - 1") << 2147483647.0 << std::numeric_limits<int>::max();
    QTest::newRow("2^31") << 2147483648.0 << std::numeric_limits<int>::min();
    QTest::newRow("-2^31") << -2147483648.0 << std::numeric_limits<int>::min();
    QTest::newRow("-3000000000.0") << -3000000000.0 << 1294967296;
    QTest::newRow("2^32 + 5.5") << 4294967301.5 << 5;
    QTest::newRow("-(2^32 + 5.5)") << -4294967301.5 << -5;
    QTest::newRow("2^62") << 4611686018427387904.0 << 0;
    // The largest double below 2^63 still fits in 64 bits. Its low half is FFFFFC00, which read as
    // a signed int is -1024.
    QTest::newRow("2^63 - 1024") << 9223372036854774784.0 << -1024;
    QTest::newRow("-(2^63 - 1024)") << -9223372036854774784.0 << 1024;
    // The first value that no longer fits in 64 bits. In C++ converting it, an infinity or a NaN
    // to an integer is undefined, so these inputs have to be caught before the cast.
    QTest::newRow("2^63") << 9223372036854775808.0 << 0;
    QTest::newRow("-2^63") << -9223372036854775808.0 << 0;
    QTest::newRow("1e300") << 1e300 << 0;
    QTest::newRow("-1e300") << -1e300 << 0;
    QTest::newRow("inf") << inf << 0;
    QTest::newRow("-inf") << -inf << 0;
    QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN() << 0;
}

void TestConversionRules::realToIntCases()
{
    QFETCH(double, x);
    QFETCH(int, result);

    QCOMPARE(realToInt(x), result);
}

void TestConversionRules::floorToIntCases_data()
{
    QTest::addColumn<double>("x");
    QTest::addColumn<int>("result");

    QTest::newRow("21.765625") << 21.765625 << 21;
    QTest::newRow("255.99609375") << 255.99609375 << 255;
    // A value a hair below an integer counts as that integer: 5e-13 short still gives 3, while
    // 1e-11 short, as in 0.99999999999, is floored to 0.
    QTest::newRow("2.9999999999995") << 2.9999999999995 << 3;
    QTest::newRow("0.4375") << 0.4375 << 0;
    QTest::newRow("0") << 0.0 << 0;
    QTest::newRow("5") << 5.0 << 5;
    QTest::newRow("0.9999999999995") << 0.9999999999995 << 1;
    QTest::newRow("0.99999999999") << 0.99999999999 << 0;
    QTest::newRow("65535.999") << 65535.999 << 65535;
    // The floored value wraps to 32 bits in the same way as in realToInt.
    QTest::newRow("3000000000.5") << 3000000000.5 << -1294967296;
}

void TestConversionRules::floorToIntCases()
{
    QFETCH(double, x);
    QFETCH(int, result);

    QCOMPARE(floorToInt(x), result);
}

void TestConversionRules::realModCases_data()
{
    QTest::addColumn<double>("a");
    QTest::addColumn<double>("b");
    QTest::addColumn<double>("result");

    // 5572 = 21 * 256 + 196. The result takes the sign of the first operand and ignores that of
    // the second, so -5572 gives -196 and a divisor of -256 still gives 196.
    QTest::newRow("5572, 256") << 5572.0 << 256.0 << 196.0;
    QTest::newRow("65535, 256") << 65535.0 << 256.0 << 255.0;
    QTest::newRow("125, 60") << 125.0 << 60.0 << 5.0;
    QTest::newRow("-1, 256") << -1.0 << 256.0 << -1.0;
    QTest::newRow("-5572, 256") << -5572.0 << 256.0 << -196.0;
    QTest::newRow("5572, -256") << 5572.0 << -256.0 << 196.0;
    // The operands are not cut to integers first; the fraction carries over into the remainder.
    QTest::newRow("5572.5, 256") << 5572.5 << 256.0 << 196.5;
    QTest::newRow("255, 16") << 255.0 << 16.0 << 15.0;
    QTest::newRow("60, 60") << 60.0 << 60.0 << 0.0;
    // 10^17 leaves 40 when divided by 60, and 16 more makes 56. Doubles of this size are 16 apart,
    // so dividing, truncating and multiplying back would round; the remainder has to be computed
    // exactly.
    QTest::newRow("1e17 + 16, 60") << 100000000000000016.0 << 60.0 << 56.0;
}

void TestConversionRules::realModCases()
{
    QFETCH(double, a);
    QFETCH(double, b);
    QFETCH(double, result);

    const double actual = realMod(a, b);
    QVERIFY2(sameDouble(actual, result), describe(actual) + " != " + describe(result));
}

void TestConversionRules::intToTextCases_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<QByteArray>("text");

    QTest::newRow("-5") << -5 << QByteArray("-5");
    QTest::newRow("0") << 0 << QByteArray("0");
    QTest::newRow("65535") << 65535 << QByteArray("65535");
    // No grouping marks appear, whatever the locale.
    QTest::newRow("1234567") << 1234567 << QByteArray("1234567");
    QTest::newRow("INT_MAX") << std::numeric_limits<int>::max() << QByteArray("2147483647");
    // The smallest int has no positive counterpart, so negating it as an int before writing the
    // digits would overflow.
    QTest::newRow("INT_MIN") << std::numeric_limits<int>::min() << QByteArray("-2147483648");
}

void TestConversionRules::intToTextCases()
{
    QFETCH(int, value);
    QFETCH(QByteArray, text);

    QCOMPARE(bytes(intToText(value)), text);
}

// Expected texts have at most 13 significant digits, no trailing zeros, a point whatever the
// locale, and an exponent of at least three digits.
void TestConversionRules::realToTextCases_data()
{
    QTest::addColumn<double>("x");
    QTest::addColumn<QByteArray>("text");

    QTest::newRow("5.0") << 5.0 << QByteArray("5");
    QTest::newRow("-4096.0") << -4096.0 << QByteArray("-4096");
    // The sum is really 0.30000000000000004; rounding to 13 digits hides the excess.
    QTest::newRow("0.1 + 0.2") << 0.1 + 0.2 << QByteArray("0.3");
    QTest::newRow("1/3") << 1.0 / 3.0 << QByteArray("0.3333333333333");
    QTest::newRow("12.5") << 12.5 << QByteArray("12.5");
    QTest::newRow("0.0001") << 0.0001 << QByteArray("0.0001");
    // 10^12 has exactly 13 digits and is written out; 10^13 would need 14 and switches to exponent
    // form.
    QTest::newRow("10^12") << 1e12 << QByteArray("1000000000000");
    QTest::newRow("10^13") << 1e13 << QByteArray("1e+013");
    QTest::newRow("-96.0") << -96.0 << QByteArray("-96");
    QTest::newRow("0.0") << 0.0 << QByteArray("0");
    // Below 0.0001 the exponent form takes over, with its exponent padded to three digits.
    QTest::newRow("0.00001") << 0.00001 << QByteArray("1e-005");

    // Negative zero loses its sign.
    QTest::newRow("-0.0") << -0.0 << QByteArray("0");
    QTest::newRow("2/3") << 2.0 / 3.0 << QByteArray("0.6666666666667");
    QTest::newRow("-2/3") << -2.0 / 3.0 << QByteArray("-0.6666666666667");
    QTest::newRow("0.00012345") << 0.00012345 << QByteArray("0.00012345");
    QTest::newRow("0.000012345") << 0.000012345 << QByteArray("1.2345e-005");
    QTest::newRow("123456789012.5") << 123456789012.5 << QByteArray("123456789012.5");
    QTest::newRow("1234567890123.4") << 1234567890123.4 << QByteArray("1234567890123");
    // Rounding comes before the choice of form: this value rounds up to 10^13 and therefore needs
    // an exponent, though it has 13 digits before the point.
    QTest::newRow("9999999999999.5") << 9999999999999.5 << QByteArray("1e+013");
    QTest::newRow("99999999999994") << 99999999999994.0 << QByteArray("9.999999999999e+013");
    // Exact halves of the 13th digit go away from zero, not to even.
    QTest::newRow("1000000000000.5") << 1000000000000.5 << QByteArray("1000000000001");
    // Rounding to even would leave ...122, as printf commonly does for an exact tie; the expected
    // result is ...123. The negative row shows the same step away from zero.
    QTest::newRow("1234567890122.5") << 1234567890122.5 << QByteArray("1234567890123");
    QTest::newRow("-1234567890122.5") << -1234567890122.5 << QByteArray("-1234567890123");
    QTest::newRow("12345678901225") << 12345678901225.0 << QByteArray("1.234567890123e+013");
    QTest::newRow("-1e13") << -1e13 << QByteArray("-1e+013");
    QTest::newRow("1.5e300") << 1.5e300 << QByteArray("1.5e+300");
    QTest::newRow("2.5e-310") << 2.5e-310 << QByteArray("2.5e-310");
    QTest::newRow("1.7976931348623157e308") << 1.7976931348623157e308 << QByteArray("1.797693134862e+308");
    QTest::newRow("65535") << 65535.0 << QByteArray("65535");
    QTest::newRow("6553.5") << 6553.5 << QByteArray("6553.5");
    QTest::newRow("0.1") << 0.1 << QByteArray("0.1");
    QTest::newRow("100") << 100.0 << QByteArray("100");
    QTest::newRow("inf") << std::numeric_limits<double>::infinity() << QByteArray("inf");
    QTest::newRow("-inf") << -std::numeric_limits<double>::infinity() << QByteArray("-inf");
    QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN() << QByteArray("nan");
}

void TestConversionRules::realToTextCases()
{
    QFETCH(double, x);
    QFETCH(QByteArray, text);

    QCOMPARE(bytes(realToText(x)), text);
}

// Hex text is upper case without prefix or leading zeros, and zero is a single digit. Negative
// values appear as their 32-bit two's complement, so -1 gives eight F's.
void TestConversionRules::hexTextCases_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<QByteArray>("text");

    QTest::newRow("0") << 0 << QByteArray("0");
    QTest::newRow("10") << 10 << QByteArray("A");
    QTest::newRow("255") << 255 << QByteArray("FF");
    QTest::newRow("41") << 41 << QByteArray("29");
    QTest::newRow("4096") << 4096 << QByteArray("1000");
    QTest::newRow("-1") << -1 << QByteArray("FFFFFFFF");
    QTest::newRow("11259375") << 11259375 << QByteArray("ABCDEF");
    QTest::newRow("INT_MAX") << std::numeric_limits<int>::max() << QByteArray("7FFFFFFF");
    QTest::newRow("INT_MIN") << std::numeric_limits<int>::min() << QByteArray("80000000");
}

void TestConversionRules::hexTextCases()
{
    QFETCH(int, value);
    QFETCH(QByteArray, text);

    QCOMPARE(bytes(hexText(value)), text);
}

// The second column is the number of decimals, which are padded with zeros. Halves round away from
// zero, judged by the decimal as written and not by its slightly different binary value.
void TestConversionRules::formatFixedCases_data()
{
    QTest::addColumn<double>("x");
    QTest::addColumn<int>("d");
    QTest::addColumn<QByteArray>("text");

    QTest::newRow("12.34, 2") << 12.34 << 2 << QByteArray("12.34");
    QTest::newRow("12, 2") << 12.0 << 2 << QByteArray("12.00");
    QTest::newRow("0, 1") << 0.0 << 1 << QByteArray("0.0");
    QTest::newRow("0.05, 2") << 0.05 << 2 << QByteArray("0.05");
    QTest::newRow("0.01, 3") << 0.01 << 3 << QByteArray("0.010");
    QTest::newRow("0.0001, 4") << 0.0001 << 4 << QByteArray("0.0001");
    QTest::newRow("6.5535, 4") << 6.5535 << 4 << QByteArray("6.5535");
    QTest::newRow("655.35, 2") << 655.35 << 2 << QByteArray("655.35");
    // The double nearest to 2.675 lies a little below it, so rounding the stored value alone would
    // give 2.67. The same holds for 1.005 in the next row.
    QTest::newRow("2.675, 2") << 2.675 << 2 << QByteArray("2.68");
    QTest::newRow("1.005, 2") << 1.005 << 2 << QByteArray("1.01");
    QTest::newRow("0.125, 2") << 0.125 << 2 << QByteArray("0.13");
    // The carry runs through the decimals into the whole part and adds a digit.
    QTest::newRow("99.995, 2") << 99.995 << 2 << QByteArray("100.00");
    QTest::newRow("123.456, 2") << 123.456 << 2 << QByteArray("123.46");
    QTest::newRow("0.5, 0") << 0.5 << 0 << QByteArray("1");
    QTest::newRow("2.5, 0") << 2.5 << 0 << QByteArray("3");
    QTest::newRow("-2.5, 0") << -2.5 << 0 << QByteArray("-3");
    QTest::newRow("65535, 0") << 65535.0 << 0 << QByteArray("65535");

    QTest::newRow("-12.34, 2") << -12.34 << 2 << QByteArray("-12.34");
    QTest::newRow("-0.125, 2") << -0.125 << 2 << QByteArray("-0.13");
    QTest::newRow("0.4, 0") << 0.4 << 0 << QByteArray("0");
    QTest::newRow("0.001, 2") << 0.001 << 2 << QByteArray("0.00");
    // A negative value that rounds to zero is written without a minus sign.
    QTest::newRow("-0.001, 2") << -0.001 << 2 << QByteArray("0.00");
    QTest::newRow("-0.0, 2") << -0.0 << 2 << QByteArray("0.00");
    QTest::newRow("0.5, 1") << 0.5 << 1 << QByteArray("0.5");
    // From 2^14 on the 1e-12 bias is lost in u, so these halves round up through f >= 0.5 alone.
    QTest::newRow("16384.5, 0") << 16384.5 << 0 << QByteArray("16385");
    QTest::newRow("-100000.5, 0") << -100000.5 << 0 << QByteArray("-100001");
    QTest::newRow("65535.25, 1") << 65535.25 << 1 << QByteArray("65535.3");
    QTest::newRow("1/3, 4") << 1.0 / 3.0 << 4 << QByteArray("0.3333");
    // A negative count rounds to the left of the point: -1 means tens, so 1235 gives 1240, and no
    // point is written.
    QTest::newRow("1234.5, -1") << 1234.5 << -1 << QByteArray("1230");
    QTest::newRow("1235, -1") << 1235.0 << -1 << QByteArray("1240");
    // From 10^13 the whole part takes the exponent form seen in realToText, and the decimals are
    // still appended after it.
    QTest::newRow("1e13, 2") << 1e13 << 2 << QByteArray("1e+013.00");
}

void TestConversionRules::formatFixedCases()
{
    QFETCH(double, x);
    QFETCH(int, d);
    QFETCH(QByteArray, text);

    QCOMPARE(bytes(formatFixed(x, d)), text);
}

void TestConversionRules::formatFixedRegisterValues_data()
{
    QTest::addColumn<int>("v");
    QTest::addColumn<int>("d");
    QTest::addColumn<QByteArray>("text");

    QTest::newRow("1234, 2") << 1234 << 2 << QByteArray("12.34");
    QTest::newRow("5, 1") << 5 << 1 << QByteArray("0.5");
    QTest::newRow("0, 2") << 0 << 2 << QByteArray("0.00");
    QTest::newRow("100, 2") << 100 << 2 << QByteArray("1.00");
    QTest::newRow("10, 3") << 10 << 3 << QByteArray("0.010");
    QTest::newRow("1, 4") << 1 << 4 << QByteArray("0.0001");
    QTest::newRow("65535, 4") << 65535 << 4 << QByteArray("6.5535");
    QTest::newRow("65535, 1") << 65535 << 1 << QByteArray("6553.5");
}

void TestConversionRules::formatFixedRegisterValues()
{
    QFETCH(int, v);
    QFETCH(int, d);
    QFETCH(QByteArray, text);

    // Indexed by d, so a row may use 0 to 4 decimals. The powers of ten are exact doubles, which
    // leaves the division as the one rounding before formatFixed.
    const double divisor[] = {1.0, 10.0, 100.0, 1000.0, 10000.0};
    QCOMPARE(bytes(formatFixed(v / divisor[d], d)), text);
}

// Tries all 65536 values with one to four decimals, 262144 cases. The expected text is built from
// integer digits alone, so no floating-point rounding can affect both sides alike.
void TestConversionRules::formatFixedEveryRegisterValue()
{
    const double divisor[] = {1.0, 10.0, 100.0, 1000.0, 10000.0};
    int failures = 0;
    QByteArray firstFailures;
    for (int d = 1; d <= 4; ++d) {
        for (int v = 0; v <= 65535; ++v) {
            QByteArray expected = QByteArray::number(v);
            // At least one digit must stand before the point: for v = 5 and d = 2, "5" is padded
            // to "005" and the point then makes it "0.05".
            if (expected.size() < d + 1)
                expected.prepend(QByteArray(d + 1 - expected.size(), '0'));
            expected.insert(expected.size() - d, '.');
            const QByteArray actual = bytes(formatFixed(v / divisor[d], d));
            if (actual != expected) {
                // Every mismatch is counted but just the first five are spelled out, which keeps
                // the message readable if a whole range fails.
                if (++failures <= 5)
                    firstFailures += "v=" + QByteArray::number(v) + " d=" + QByteArray::number(d) + ": \"" + actual
                        + "\" != \"" + expected + "\"; ";
            }
        }
    }
    QVERIFY2(failures == 0, QByteArray::number(failures) + " mismatches: " + firstFailures);
}

void TestConversionRules::formatFixedThousands_data()
{
    QTest::addColumn<double>("x");
    QTest::addColumn<int>("d");
    QTest::addColumn<QByteArray>("text");

    // Grouping applies to the digits before the point, not to the decimals.
    QTest::newRow("1234567.891, 2") << 1234567.891 << 2 << QByteArray("1,234,567.89");
    // Rounding happens before grouping, and the minus sign is not counted as a digit.
    QTest::newRow("-1234.5, 0") << -1234.5 << 0 << QByteArray("-1,235");
    QTest::newRow("999, 1") << 999.0 << 1 << QByteArray("999.0");
    QTest::newRow("100000, 0") << 100000.0 << 0 << QByteArray("100,000");
    QTest::newRow("0.5, 2") << 0.5 << 2 << QByteArray("0.50");
}

void TestConversionRules::formatFixedThousands()
{
    QFETCH(double, x);
    QFETCH(int, d);
    QFETCH(QByteArray, text);

    QCOMPARE(bytes(formatFixed(x, d, true)), text);
    // Without grouping there must be no comma at all, which also catches a decimal comma taken
    // from the locale.
    QVERIFY(!bytes(formatFixed(x, d, false)).contains(','));
}

void TestConversionRules::textLengthCases_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("length");

    QTest::newRow("12.34") << QByteArray("12.34") << 5;
    // The length is in UTF-8 bytes, not characters: this sign takes three. Full-width digits are
    // not folded first, so two of them count as six.
    QTest::newRow("℃") << QByteArray("℃") << 3;
    QTest::newRow("(empty)") << QByteArray() << 0;
    QTest::newRow("１２") << QByteArray("１２") << 6;
    QTest::newRow("5分3") << QByteArray("5分3") << 5;
    // The size is given because the constructor would otherwise stop at the NUL, which has to be
    // counted like any other byte.
    QTest::newRow("a, NUL, b") << QByteArray("a\0b", 3) << 3;
}

void TestConversionRules::textLengthCases()
{
    QFETCH(QByteArray, text);
    QFETCH(int, length);

    QCOMPARE(textLength(view(text)), length);
}

void TestConversionRules::joinTextCases()
{
    const std::string absent;
    QCOMPARE(bytes(joinText("0x", "A")), QByteArray("0xA"));
    QCOMPARE(bytes(joinText(absent, "5")), QByteArray("5"));
    // A default string_view has a null data pointer and length zero; it must add nothing to the
    // result.
    QCOMPARE(bytes(joinText(std::string_view(), std::string("5"))), QByteArray("5"));
    QCOMPARE(bytes(joinText("-", absent, "12.34", "", "V")), QByteArray("-12.34V"));
    QCOMPARE(bytes(joinText("", "")), QByteArray());
    // The braced form takes a list of pieces, and an empty list gives empty text.
    QCOMPARE(bytes(joinText({})), QByteArray());
    QCOMPARE(bytes(joinText({"1", ",", "2", ","})), QByteArray("1,2,"));
    QCOMPARE(bytes(joinText("5", "分", std::string_view("3"))), QByteArray("5分3"));
    const char withNul[] = {'a', '\0', 'b'};
    // The expected size of 4 includes the NUL, so joining has to go by length and not by
    // terminator.
    QCOMPARE(bytes(joinText(std::string_view(withNul, 3), "c")), QByteArray("a\0bc", 4));
}

// Equality is byte for byte: blanks, letter case and full-width forms all make a difference.
void TestConversionRules::textEqualsCases_data()
{
    QTest::addColumn<QByteArray>("a");
    QTest::addColumn<QByteArray>("b");
    QTest::addColumn<bool>("equal");

    // A null QByteArray and an empty one both become views of length zero and are equal.
    QTest::newRow("(absent), (empty)") << QByteArray() << QByteArray("") << true;
    QTest::newRow("1,  1") << QByteArray("1") << QByteArray(" 1") << false;
    QTest::newRow("1, 1") << QByteArray("1") << QByteArray("1") << true;
    QTest::newRow("1, 1 ") << QByteArray("1") << QByteArray("1 ") << false;
    QTest::newRow("a, A") << QByteArray("a") << QByteArray("A") << false;
    QTest::newRow("℃, ℃") << QByteArray("℃") << QByteArray("℃") << true;
    QTest::newRow("１, 1") << QByteArray("１") << QByteArray("1") << false;
    // A comparison that stopped at the NUL would see "a" on both sides and wrongly call them
    // equal.
    QTest::newRow("a NUL b, a") << QByteArray("a\0b", 3) << QByteArray("a") << false;
}

void TestConversionRules::textEqualsCases()
{
    QFETCH(QByteArray, a);
    QFETCH(QByteArray, b);
    QFETCH(bool, equal);

    // Both orders are tried, so a comparison that looks at the length of one side alone and
    // accepts a prefix is caught.
    QCOMPARE(textEquals(view(a), view(b)), equal);
    QCOMPARE(textEquals(view(b), view(a)), equal);
}

// This main creates no application object, as the tests need neither an event loop nor a GUI. The
// moc output is included below it because the Q_OBJECT class is defined in a source file.
QTEST_APPLESS_MAIN(TestConversionRules)

#include "tst_conversionrules.moc"
