// The settings file: what the writer puts out, byte for byte, and what the
// parser accepts from it, from editors and from spreadsheets that saved it
// again, and what it refuses, with the line it names.

#include "backup/settingsfile.h"

#include <QStringEncoder>
#include <QtTest>

using SettingsFile::Problem;

// addColumn and QFETCH carry Problem through Qt's meta-type system, which needs this declaration
// at global scope, outside any namespace, ahead of the rows that use it.
Q_DECLARE_METATYPE(SettingsFile::Problem)

namespace {

// Borrows the bytes without copying, so the array must outlive the view and stay unchanged.
// Passing the size keeps zero bytes inside the text, which the UTF-16 rows contain.
std::string_view view(const QByteArray& bytes)
{
    return std::string_view(bytes.constData(), std::size_t(bytes.size()));
}

// The header and two registers as the writer puts them, without the comment line.
const QByteArray Header = "\"地址\",\"备注\",\"原始值\",\"显示值\",\"写入上限\"\r\n";

} // namespace

// Qt Test runs the private slots in order and pairs each test with the slot of the same name
// ending in _data, so the two must be renamed together.
class TestSettingsFile : public QObject {
    Q_OBJECT

private slots:
    void writtenText();
    void commentStaysOneCell();
    void accepted_data();
    void accepted();
    void refused_data();
    void refused();
    void writtenFileReadsBack();
    void fileNameSafe_data();
    void fileNameSafe();
};

void TestSettingsFile::writtenText()
{
    // The rows cover an empty value, the top register 41, the largest 16-bit value 65535, a remark
    // with quotes and an empty display text.
    const std::vector<SettingsFile::Row> rows{
        {0, "地址:0000H 本设备地址ID号", 1, "00001", 50},
        {18, "地址:0012H ", 0, "00000", 1250},
        {28, "地址:001CH 过压和过温状态：高位:过压状态,低位:过温状态", 256, "00256", 65535},
        {41, "say \"hi\"", 65535, "", 65535},
    };
    const std::string text = SettingsFile::write("2026-12-22 08:00:00 ID 1", {"地址", "备注", "原始值", "显示值", "写入上限"}, rows);
    // Numbers stand bare and texts are always quoted, even the empty one. A quote inside a text is
    // doubled, so say "hi" becomes "say ""hi""". Each line, the last included, ends in CR LF.
    const QByteArray expected = QByteArray("\xEF\xBB\xBF# 2026-12-22 08:00:00 ID 1\r\n") + Header
                                + "0,\"地址:0000H 本设备地址ID号\",1,\"00001\",50\r\n"
                                  "18,\"地址:0012H \",0,\"00000\",1250\r\n"
                                  "28,\"地址:001CH 过压和过温状态：高位:过压状态,低位:过温状态\",256,\"00256\",65535\r\n"
                                  "41,\"say \"\"hi\"\"\",65535,\"\",65535\r\n";
    QCOMPARE(QByteArray::fromStdString(text), expected);
}

void TestSettingsFile::commentStaysOneCell()
{
    // Each comma, quote, CR and LF turns into one blank of its own: CR LF gives the two blanks
    // before c, and the blank and quote before d give two more. A comma left in would split the
    // comment into cells, and a line break would push part of it into the header's place.
    const std::string text = SettingsFile::write("a,b\r\nc \"d\"", {"1", "2", "3", "4", "5"}, {});
    QVERIFY(QByteArray::fromStdString(text).startsWith("\xEF\xBB\xBF# a b  c  d \r\n"));
}

void TestSettingsFile::accepted_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("entries"); // "address=raw@line ..."
    QTest::addColumn<QString>("comment");

    QTest::newRow("as written") << (QByteArray("\xEF\xBB\xBF# saved\r\n") + Header
                                    + "9,\"a\",1000,\"100.0Ah\",10000\r\n12,\"b\",1460,\"14.60V\",10000\r\n")
                                << "9=1000@3 12=1460@4" << "saved";
    QTest::newRow("no BOM, LF") << QByteArray("# x\nA,B,C,D,E\n9,a,1000,x,10000\n") << "9=1000@3" << "x";
    // A lone CR counts as a line end, and the last row needs none.
    QTest::newRow("CR only") << QByteArray("A,B,C,D,E\r9,a,1000,x,10000\r10,a,144,x,1000") << "9=1000@2 10=144@3"
                             << "";
    QTest::newRow("no comment line") << QByteArray("A,B,C,D,E\r\n0,a,7,x,50\r\n") << "0=7@2" << "";
    // A spreadsheet pads the comment row to five cells; the empty ones must not leave commas in
    // the comment.
    QTest::newRow("spreadsheet: comment split into cells")
        << QByteArray("# 2026-12-22 ID 1,,,,\r\n地址,备注,原始值,显示值,写入上限\r\n9,a,1000,100.0Ah,10000\r\n")
        << "9=1000@3" << "2026-12-22 ID 1";
    QTest::newRow("spreadsheet: quoted comment") << QByteArray("\"# a, b\",,,,\r\nA,B,C,D,E\r\n9,a,1000,x,10000\r\n")
                                                 << "9=1000@3" << "a, b";
    // With semicolons as separator the comma in 14,60V is plain text, and the semicolon in the
    // quoted "a;b" does not split the cell.
    QTest::newRow("spreadsheet: semicolons") << QByteArray("# x;;;;\r\nA;B;C;D;E\r\n12;\"a;b\";1460;14,60V;10000\r\n")
                                             << "12=1460@3" << "x";
    QTest::newRow("tabs") << QByteArray("A\tB\tC\tD\tE\n12\ta\t1460\tx\t10000\n") << "12=1460@2" << "";
    QTest::newRow("blank lines and empty rows") << QByteArray("\r\nA,B,C,D,E\r\n\r\n,,,,\r\n9,a,1000,x,10000\r\n\r\n")
                                                << "9=1000@5" << "";
    // Leading zeros do not switch to octal: 09 is address 9 and 01000 is 1000.
    QTest::newRow("blanks and leading zeros") << QByteArray("A,B,C,D,E\n 09 , a , 01000 ,x,10000\n") << "9=1000@2"
                                              << "";
    QTest::newRow("extra cells") << QByteArray("A,B,C,D,E,F\n9,a,1000,x,10000,note\n") << "9=1000@2" << "";
    QTest::newRow("line break inside a quoted remark")
        << QByteArray("A,B,C,D,E\r\n9,\"two\r\nlines\",1000,x,10000\r\n10,a,144,x,1000\r\n") << "9=1000@2 10=144@4"
        << "";
    QTest::newRow("quoted numbers") << QByteArray("A,B,C,D,E\n\"9\",a,\"1000\",x,\"10000\"\n") << "9=1000@2" << "";
    QTest::newRow("0 and 65535, address 41") << QByteArray("A,B,C,D,E\n0,a,0,x,50\n41,a,65535,x,65535\n")
                                              << "0=0@2 41=65535@3" << "";
    // The limit is not needed for reading back, so its cell may be empty, though the column itself
    // must be there.
    QTest::newRow("empty limit cell") << QByteArray("A,B,C,D,E\n9,a,1000,x,\n") << "9=1000@2" << "";
    QTest::newRow("blanks after a closing quote") << QByteArray("A,B,C,D,E\n9,\"a\"  ,\"1000\" ,x,10000\n")
                                                  << "9=1000@2" << "";
}

void TestSettingsFile::accepted()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, entries);
    QFETCH(QString, comment);
    const SettingsFile::Parsed parsed = SettingsFile::parse(view(text));
    QCOMPARE(parsed.problem, Problem::None);
    QStringList got;
    // Joining all entries into one string makes a missing, extra or reordered entry fail along
    // with a wrong number.
    for (const SettingsFile::Entry& entry : parsed.entries)
        got << QStringLiteral("%1=%2@%3").arg(entry.address).arg(entry.raw).arg(entry.line);
    QCOMPARE(got.join(QLatin1Char(' ')), entries);
    QCOMPARE(QString::fromStdString(parsed.comment), comment);
}

void TestSettingsFile::refused_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<SettingsFile::Problem>("problem");
    QTest::addColumn<int>("line");

    const QByteArray top = QByteArray("\xEF\xBB\xBF# saved\r\n") + Header + "9,\"a\",1000,\"100.0Ah\",10000\r\n";
    QTest::newRow("letter in a value") << top + "12,\"b\",14O0,\"14.60V\",10000\r\n" << Problem::BadValue << 4;
    QTest::newRow("letter in an address") << top + "1x,\"b\",1400,\"14.00V\",10000\r\n" << Problem::BadAddress << 4;
    QTest::newRow("missing column") << top + "12,\"b\",1460,\"14.60V\"\r\n" << Problem::MissingColumn << 4;
    QTest::newRow("missing column in the header") << QByteArray("A,B,C,D\r\n9,a,1000,x,10000\r\n")
                                                  << Problem::MissingColumn << 1;
    QTest::newRow("duplicated address") << top + "13,\"b\",1050,\"x\",10000\r\n09,\"c\",900,\"x\",10000\r\n"
                                        << Problem::DuplicateAddress << 5;
    QTest::newRow("address 42") << top + "42,\"b\",1,\"x\",65535\r\n" << Problem::AddressOutOfRange << 4;
    // Too large for 32 bits, yet still made of digits only, so it must come out as out of range
    // and not as a bad address or a wrapped number.
    QTest::newRow("address 99999999999") << top + "99999999999,\"b\",1,\"x\",65535\r\n" << Problem::AddressOutOfRange
                                         << 4;
    // A sign is not a digit, so -1 is a bad address rather than one out of range.
    QTest::newRow("negative address") << top + "-1,\"b\",1,\"x\",65535\r\n" << Problem::BadAddress << 4;
    QTest::newRow("empty file") << QByteArray() << Problem::Empty << 1;
    QTest::newRow("only a BOM and blank lines") << QByteArray("\xEF\xBB\xBF\r\n\r\n") << Problem::Empty << 1;
    QTest::newRow("only a comment") << QByteArray("# nothing\r\n") << Problem::Empty << 1;
    // With no row to point at, the header's line is named.
    QTest::newRow("header only") << QByteArray("# x\r\n") + Header << Problem::NoRegisters << 2;
    QTest::newRow("value 65536") << top + "12,\"b\",65536,\"x\",10000\r\n" << Problem::ValueOutOfRange << 4;
    QTest::newRow("negative value") << top + "12,\"b\",-1,\"x\",10000\r\n" << Problem::BadValue << 4;
    QTest::newRow("decimal value") << top + "12,\"b\",14.6,\"x\",10000\r\n" << Problem::BadValue << 4;
    QTest::newRow("empty value") << top + "12,\"b\",,\"x\",10000\r\n" << Problem::BadValue << 4;
    // If this row passed for a header, its register would be dropped without a word.
    QTest::newRow("no header") << QByteArray("9,a,1000,x,10000\r\n") << Problem::MissingHeader << 1;
    QTest::newRow("unclosed quote") << top + "12,\"b,1460,x,10000\r\n13,c,1,x,1\r\n" << Problem::UnclosedQuote << 4;
    // A quote left out at the end of a cell pairs with the next cell's opening quote.
    QTest::newRow("unclosed quote in a remark")
        << top + "12,\"b,1460,\"14.60V\",10000\r\n13,\"c\",1,\"x\",1\r\n" << Problem::UnclosedQuote << 4;
    // The quote before 14.60V closes at the one before c on the next line, and the c after it
    // gives the fault away. The line named is where the quote opened.
    QTest::newRow("unclosed quote before the line end")
        << top + "12,\"b\",1460,\"14.60V,10000\r\n13,\"c\",1,\"x\",1\r\n" << Problem::UnclosedQuote << 4;
    QTest::newRow("unclosed quote in the header")
        << QByteArray("# x\r\n\"地址,\"备注\",\"原始值\",\"显示值\",\"写入上限\"\r\n9,\"a\",1000,\"x\",10000\r\n")
        << Problem::UnclosedQuote << 2;
    QTest::newRow("unclosed quote after a quoted line break")
        << QByteArray("A,B,C,D,E\r\n9,\"two\r\nlines\",1000,\"x,10000\r\n10,\"a\",144,\"x\",1000\r\n")
        << Problem::UnclosedQuote << 3;
    // Only blanks may follow a closing quote, as an accepted row above shows.
    QTest::newRow("text after a closing quote") << top + "12,\"b\"c,1460,x,10000\r\n" << Problem::UnclosedQuote << 4;

    // What Windows Notepad saves as "Unicode": the written file, in UTF-16 after its mark.
    const QString written = QString::fromUtf8(top.mid(3));
    // The three bytes of the UTF-8 mark were cut off above. These encoders write no mark unless
    // told to, so the rows put the UTF-16 one in front by hand.
    QStringEncoder little(QStringEncoder::Utf16LE);
    QStringEncoder big(QStringEncoder::Utf16BE);
    QTest::newRow("UTF-16 LE with its mark") << QByteArray("\xFF\xFE") + QByteArray(little(written))
                                             << Problem::Utf16 << 1;
    QTest::newRow("UTF-16 BE with its mark") << QByteArray("\xFE\xFF") + QByteArray(big(written))
                                             << Problem::Utf16 << 1;
    // The text in top already begins with a mark, so this makes two.
    QTest::newRow("two UTF-8 marks") << QByteArray("\xEF\xBB\xBF") + top << Problem::RepeatedBom << 1;
    QTest::newRow("two UTF-8 marks before the header")
        << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF") + Header + "9,\"a\",1000,\"x\",10000\r\n" << Problem::RepeatedBom << 1;
    QTest::newRow("bad line after a quoted line break")
        << QByteArray("A,B,C,D,E\r\n9,\"two\r\nlines\",1000,x,10000\r\n10,a,x,x,1000\r\n") << Problem::BadValue << 4;
}

void TestSettingsFile::refused()
{
    QFETCH(QByteArray, text);
    QFETCH(SettingsFile::Problem, problem);
    QFETCH(int, line);
    const SettingsFile::Parsed parsed = SettingsFile::parse(view(text));
    QCOMPARE(parsed.problem, problem);
    QCOMPARE(parsed.line, line);
    // A refused file yields nothing at all, not even the rows before the fault.
    QVERIFY(parsed.entries.empty());
}

void TestSettingsFile::writtenFileReadsBack()
{
    std::vector<SettingsFile::Row> rows;
    // The remark holds a comma, quotes and a line break, so reading back depends on the quoting.
    // The values differ for each register, and the largest, 41 * 1500 + 7 = 61507, still fits 16
    // bits.
    for (int r = 0; r < SettingsFile::RegisterCount; ++r)
        rows.push_back({r, "备注, \"引号\"\n", std::uint16_t(r * 1500 + 7), "x,y", 65535});
    const std::string text = SettingsFile::write("c", {"a", "b", "c", "d", "e"}, rows);
    const SettingsFile::Parsed parsed = SettingsFile::parse(text);
    QCOMPARE(parsed.problem, Problem::None);
    // The plain 42 also pins RegisterCount, which the loop above took from the code under test.
    QCOMPARE(parsed.entries.size(), std::size_t(42));
    for (int r = 0; r < 42; ++r) {
        QCOMPARE(parsed.entries[std::size_t(r)].address, r);
        QCOMPARE(int(parsed.entries[std::size_t(r)].raw), r * 1500 + 7);
    }
}

void TestSettingsFile::fileNameSafe_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("safe");
    QTest::newRow("2021年9月28日:3 01234") << QStringLiteral("2021年9月28日:3 01234") << QStringLiteral("2021年9月28日-3-01234");
    // A run of unusable characters becomes a single dash: the six between c and d leave one.
    QTest::newRow("slashes and stars") << QStringLiteral("a/b\\c*?\"<>|d") << QStringLiteral("a-b-c-d");
    QTest::newRow("blanks at the ends") << QStringLiteral("  x  ") << QStringLiteral("x");
    QTest::newRow("dots at the ends") << QStringLiteral("..x..") << QStringLiteral("x");
    // Replacement alone would leave nothing but a dash here, so the fixed word stands in, as it
    // does for an empty text.
    QTest::newRow("nothing usable") << QStringLiteral(": /") << QStringLiteral("unknown");
    QTest::newRow("empty") << QString() << QStringLiteral("unknown");
}

void TestSettingsFile::fileNameSafe()
{
    QFETCH(QString, text);
    QFETCH(QString, safe);
    QCOMPARE(QString::fromStdString(SettingsFile::fileNameSafe(text.toStdString())), safe);
}

// No application object is created, so code under test that needs one would not work here.
QTEST_APPLESS_MAIN(TestSettingsFile)
#include "tst_settingsfile.moc"
