/*
 * Runs checkEditValue over a table of edited texts and compares the verdict, the value and
 * writes() with what the row expects. checked_data fills the columns, and Qt Test then calls
 * checked once for each row, which passes the text on as UTF-8 with its register and limit. The
 * limit is worked out from the register number in checked_data, so the cases themselves don't
 * carry it.
 */
#include "registers/editvalue.h"

#include <QtTest>

// Lets a test data column hold the verdict, which addColumn and QFETCH carry by its Qt metatype.
Q_DECLARE_METATYPE(EditValue::Verdict)

// What an edited text writes, register by register; limits are the write
// limits of the register map (register 0: 50, register 9: 10000, register 27: 5).
class TestEditValue : public QObject {
    Q_OBJECT
private slots:
    void checked_data();
    void checked();
};

void TestEditValue::checked_data()
{
    using V = EditValue::Verdict;
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("limit");
    QTest::addColumn<QString>("text");
    QTest::addColumn<EditValue::Verdict>("verdict");
    QTest::addColumn<int>("value");

    // Register 9 (limit 10000) and register 0 (limit 50, an address).
    const struct {
        // The long numbers catch narrowing before the range check: 4294968296 is 2^32 + 1000 and
        // would wrap to 1000 in 32 bits, yet register 9 must clamp it to 10000. Register 0 has two
        // bounds: 51, 100 and 247 clamp to 50, while 248, 0 and -5 are no address and give value
        // 0.
        int row;
        const char* text;
        V verdict;
        int value;
    } cases[] = {
        {9, "42", V::Write, 42},
        {9, "  42 ", V::Write, 42},
        {9, "\t42\t", V::Write, 42},
        {9, "+42", V::Write, 42},
        {9, "0", V::Write, 0},
        {9, "10000", V::Write, 10000},
        {9, "10001", V::Clamped, 10000},
        {9, "70000", V::Clamped, 10000},
        {9, "4294968296", V::Clamped, 10000},
        {9, "4294967297", V::Clamped, 10000},
        {9, "2147483648", V::Clamped, 10000},
        {9, "99999999999999999999999999", V::Clamped, 10000},
        {9, "-5", V::Clamped, 0},
        {9, "-99999999999999999999", V::Clamped, 0},
        {9, "abc", V::NotAWholeNumber, 0},
        {9, "", V::NotAWholeNumber, 0},
        {9, "   ", V::NotAWholeNumber, 0},
        {9, "0x10", V::NotAWholeNumber, 0},
        {9, "1e3", V::NotAWholeNumber, 0},
        {9, "12.9", V::NotAWholeNumber, 0},
        {9, "12.", V::NotAWholeNumber, 0},
        {9, "4 2", V::NotAWholeNumber, 0},
        {9, "42abc", V::NotAWholeNumber, 0},
        {9, "+", V::NotAWholeNumber, 0},
        {9, "-", V::NotAWholeNumber, 0},
        {9, "--5", V::NotAWholeNumber, 0},
        {9, "１２", V::Write, 12},
        {9, "　１２　", V::Write, 12},
        {9, "－５", V::Clamped, 0},
        {9, "１２．９", V::NotAWholeNumber, 0},
        {0, "1", V::Write, 1},
        {0, "7", V::Write, 7},
        {0, "50", V::Write, 50},
        {0, "51", V::Clamped, 50},
        {0, "100", V::Clamped, 50},
        {0, "247", V::Clamped, 50},
        {0, "248", V::NotAnAddress, 0},
        {0, "0", V::NotAnAddress, 0},
        {0, "-5", V::NotAnAddress, 0},
        {0, "70000", V::NotAnAddress, 0},
        {0, "4294968296", V::NotAnAddress, 0},
        {0, "4294967297", V::NotAnAddress, 0},
        {0, "abc", V::NotAWholeNumber, 0},
        {0, "", V::NotAWholeNumber, 0},
        {0, "0x10", V::NotAWholeNumber, 0},
        {0, "1e3", V::NotAWholeNumber, 0},
        {0, " 42 ", V::Write, 42},
        {0, "１２", V::Write, 12},
        {27, "9", V::Clamped, 5},
    };
    for (const auto& c : cases) {
        // A row for a further register gets limit 5 unless it is added here.
        const int limit = c.row == 0 ? 50 : c.row == 9 ? 10000 : 5;
        QTest::addRow("register %d, \"%s\"", c.row, c.text) << c.row << limit << QString::fromUtf8(c.text) << c.verdict << c.value;
    }
}

void TestEditValue::checked()
{
    QFETCH(int, row);
    QFETCH(int, limit);
    QFETCH(QString, text);
    QFETCH(EditValue::Verdict, verdict);
    QFETCH(int, value);
    // The string_view owns no bytes, so the encoded text stays in a local while it is read.
    const QByteArray utf8 = text.toUtf8();
    const EditValue result = checkEditValue(std::string_view(utf8.constData(), std::size_t(utf8.size())), row, limit);
    QCOMPARE(result.verdict, verdict);
    QCOMPARE(result.value, value);
    QCOMPARE(result.writes(), verdict == EditValue::Verdict::Write || verdict == EditValue::Verdict::Clamped);
}

QTEST_APPLESS_MAIN(TestEditValue)
#include "tst_editvalue.moc"
