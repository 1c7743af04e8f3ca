/*
 * Checks that the number logged for each of the 42 registers is the one the table shows. The broad
 * test renders a reply, reads the number back from the text of column 1 and compares it with what
 * numbersOf gives for the same registers. A second set of texts and values written by hand covers
 * the case where table and log agree on the same mistake. The remaining tests cover the decoding
 * of a frame and the column names of the CSV header.
 */
#include "app/appstate.h"
#include "record/readingnumbers.h"
#include "registers/memorytable.h"
#include "registers/registermap.h"
#include "registers/renderregisters.h"
#include "../registers/replyfixture.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QtTest>

#include <vector>

using namespace ReadingNumbers;

namespace {

// What column 1 of a rendered row says as a number, read off the text alone:
// an optional fixed prefix, an optional sign, digits with an optional decimal
// part, then a unit that holds no digit. Anything else is no number with a unit.
struct ShownNumber {
    // Stays false for a cell without a unit, and the other members then keep their defaults.
    bool isNumber = false;
    bool negative = false;
    QString digits; // "12.34", "01234"
    int decimals = 0;
};

// Uses the text alone and no knowledge of the register, so it cannot repeat an error of the code
// under test. "-1.500A" gives negative, digits "1.500" and 3 decimals; "1500" has no unit and is
// no number here.
ShownNumber readColumn1(const std::string& cell)
{
    // The two prefixes contain digits, so they are matched apart from the value. The unit must
    // have at least one character and may hold neither digit nor point, which rejects times,
    // addresses and bare counts.
    static const QRegularExpression shape(QStringLiteral("^(?:75mV|1A\\+)?([+-]?)([0-9]+(?:\\.([0-9]+))?)([^0-9.]+)$"));
    const QRegularExpressionMatch m = shape.match(QString::fromStdString(cell));
    ShownNumber shown;
    if (!m.hasMatch())
        return shown;
    shown.isNumber = true;
    shown.negative = m.captured(1) == QLatin1String("-");
    shown.digits = m.captured(2);
    shown.decimals = int(m.captured(3).size());
    return shown;
}

ReplyFixture replyOf(const Registers& registers)
{
    ReplyFixture reply;
    reply.registers = registers;
    return reply;
}

} // namespace

// A slot ending in _data fills the rows for the test of the same name, which then runs once for
// each row.
class TestReadingNumbers : public QObject {
    Q_OBJECT

private slots:
    void sameNumberAsTheTable_data();
    void sameNumberAsTheTable();
    void fixedReply_data();
    void fixedReply();
    void frameRegisters();
    void columnNames_data();
    void columnNames();
    void everyUnitRegisterIsNamed();
};

// Many renderings: the register-2 cases and edge values of every special rule
// with every register set alike, and random replies.
void TestReadingNumbers::sameNumberAsTheTable_data()
{
    QTest::addColumn<std::vector<std::uint16_t>>("registers");
    const std::vector<int> reg2Cases{0x0203, 0x1213, 0x0005, 0x0A00, 0x0000, 0x000F, 0x0010, 0x0014, 0x00FF, 0x4F13, 0xFFFF};
    // Values on both sides of a rule's border: 100 and 101 for register 25, 4095 and 4096 for the
    // sign of the temperature, 9999 and 10000 for the step to five digits. With 11 values of
    // register 2 this makes 154 rows.
    const std::vector<int> edges{0, 1, 9, 99, 100, 101, 4095, 4096, 4097, 9999, 10000, 10001, 32768, 65535};
    for (int reg2 : reg2Cases) {
        for (int v : edges) {
            std::vector<std::uint16_t> regs(42, static_cast<std::uint16_t>(v));
            // Set after the fill, since register 2 selects the decimals of voltage and current and
            // the sign of the current.
            regs[2] = static_cast<std::uint16_t>(reg2);
            QTest::addRow("register 2 = 0x%04X, others = %d", reg2, v) << regs;
        }
    }
    // The fixed seed gives the same 300 replies in each run, so a failing row can be found again
    // by its name.
    QRandomGenerator random(20261222);
    for (int n = 0; n < 300; ++n) {
        std::vector<std::uint16_t> regs(42);
        for (auto& value : regs)
            value = static_cast<std::uint16_t>(random.bounded(65536));
        QTest::addRow("random %d", n) << regs;
    }
}

void TestReadingNumbers::sameNumberAsTheTable()
{
    QFETCH(std::vector<std::uint16_t>, registers);
    Registers regs{};
    std::copy(registers.begin(), registers.end(), regs.begin());

    // State and table are new for each row, so no cell can be left over from an earlier rendering.
    AppState state;
    buildRegisterMap(state);
    MemoryTable table;
    renderRegisters(replyOf(regs).items(), state, table);
    QCOMPARE(table.rowCount(), 42);

    const Reading reading = numbersOf(regs);
    for (int r = 0; r < 42; ++r) {
        const RegisterNumber& number = reading[std::size_t(r)];
        const std::string cell = table.getCellText(r, 1);
        const ShownNumber shown = readColumn1(cell);
        const QByteArray where = QByteArray("register ") + QByteArray::number(r) + " shows \"" + QByteArray::fromStdString(cell)
                                 + "\", logged " + QByteArray::fromStdString(number.text());
        QCOMPARE(number.raw, regs[std::size_t(r)]);
        QVERIFY2(number.scaled == shown.isNumber, where.constData());
        // Without a unit the log must hold the raw value, whatever form the table gives it, so the
        // cell text is not compared any further.
        if (!number.scaled) {
            QVERIFY2(number.text() == std::to_string(regs[std::size_t(r)]), where.constData());
            QCOMPARE(number.value(), double(regs[std::size_t(r)]));
            continue;
        }
        // The sign is checked by itself because the value cannot show it for zero: 4096 in the
        // temperature register reads "-0.0", which compares equal to 0.0.
        QVERIFY2(number.negative == shown.negative, where.constData());
        QVERIFY2(number.decimals == shown.decimals, where.constData());
        // Whole numbers are shown zero-padded to five digits; the log drops the padding.
        QString expected = shown.digits;
        // "01234" becomes "1234" and "00000" stops at "0". With decimals the leading zero belongs
        // to the number, as in "0.50", and stays.
        while (shown.decimals == 0 && expected.size() > 1 && expected.startsWith(QLatin1Char('0')))
            expected.remove(0, 1);
        // Added after the padding is gone, as a sign in front would hide the zeros from the loop.
        if (shown.negative)
            expected.prepend(QLatin1Char('-'));
        QVERIFY2(QString::fromStdString(number.text()) == expected, where.constData());
        bool ok = false;
        const double shownValue = expected.toDouble(&ok); // QString parses with "." always
        QVERIFY(ok);
        QCOMPARE(number.value(), shownValue);
    }
}

// One reply, the logged texts written by hand from the rendering rules.
void TestReadingNumbers::fixedReply_data()
{
    QTest::addColumn<int>("reg2");
    QTest::addColumn<int>("reg");
    QTest::addColumn<int>("raw");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<double>("value");

    // In register 2 the second hex digit gives the decimals of the voltage and the last one those
    // of the current: 0x0203 turns 1234 into 12.34 and 1500 into 1.500. A third digit of 1 makes
    // the current negative, as in 0x1213. Digits out of range, such as the 5 in 0x0005 or the A in
    // 0x0A00, leave the value raw.
    QTest::newRow("0x0203, voltage 1234") << 0x0203 << 3 << 1234 << QByteArray("12.34") << 12.34;
    QTest::newRow("0x0203, current 1500") << 0x0203 << 4 << 1500 << QByteArray("1.500") << 1.5;
    QTest::newRow("0x0203, register 30 = 500 is raw") << 0x0203 << 30 << 500 << QByteArray("500") << 500.0;
    QTest::newRow("0x1213, current 1500") << 0x1213 << 4 << 1500 << QByteArray("-1.500") << -1.5;
    QTest::newRow("0x1213, register 30 = 500 is raw") << 0x1213 << 30 << 500 << QByteArray("500") << 500.0;
    QTest::newRow("0x0005, current 1500 is raw") << 0x0005 << 4 << 1500 << QByteArray("1500") << 1500.0;
    QTest::newRow("0x0A00, voltage 1234 is raw") << 0x0A00 << 3 << 1234 << QByteArray("1234") << 1234.0;
    QTest::newRow("0x0000, voltage 1234") << 0x0000 << 3 << 1234 << QByteArray("1234") << 1234.0;
    QTest::newRow("0x0010, current 1500") << 0x0010 << 4 << 1500 << QByteArray("-1500") << -1500.0;
    QTest::newRow("0x0014, current 1") << 0x0014 << 4 << 1 << QByteArray("-0.0001") << -0.0001;
    QTest::newRow("temperature 253") << 0 << 5 << 253 << QByteArray("25.3") << 25.3;
    QTest::newRow("temperature 4095") << 0 << 5 << 4095 << QByteArray("409.5") << 409.5;
    // 4096 is the minus sign with a magnitude of zero. The text keeps the sign, whereas the value
    // is plain zero.
    QTest::newRow("temperature 4096") << 0 << 5 << 4096 << QByteArray("-0.0") << 0.0;
    QTest::newRow("temperature 4121") << 0 << 5 << 4121 << QByteArray("-2.5") << -2.5;
    QTest::newRow("power 1234") << 0 << 6 << 1234 << QByteArray("123.4") << 123.4;
    QTest::newRow("energy 123") << 0 << 8 << 123 << QByteArray("123") << 123.0;
    QTest::newRow("percentage 10000") << 0 << 11 << 10000 << QByteArray("100.00") << 100.0;
    QTest::newRow("minutes 125 is raw") << 0 << 20 << 125 << QByteArray("125") << 125.0;
    QTest::newRow("shunt 1000") << 0 << 24 << 1000 << QByteArray("100.0") << 100.0;
    // Register 25 changes its rule at 100. Up to there the value is -raw / 100, so 50 gives -0.50;
    // above it is (raw - 100) / 100, so 101 gives 0.01 and 65535 gives 654.35.
    QTest::newRow("zero cut 0") << 0 << 25 << 0 << QByteArray("-0.00") << 0.0;
    QTest::newRow("zero cut 50") << 0 << 25 << 50 << QByteArray("-0.50") << -0.5;
    QTest::newRow("zero cut 100") << 0 << 25 << 100 << QByteArray("-1.00") << -1.0;
    QTest::newRow("zero cut 101") << 0 << 25 << 101 << QByteArray("0.01") << 0.01;
    QTest::newRow("zero cut 65535") << 0 << 25 << 65535 << QByteArray("654.35") << 654.35;
    QTest::newRow("line loss 123") << 0 << 26 << 123 << QByteArray("1.23") << 1.23;
    QTest::newRow("cycles 12") << 0 << 34 << 12 << QByteArray("12") << 12.0;
    QTest::newRow("address 49320 is raw") << 0 << 35 << 49320 << QByteArray("49320") << 49320.0;
    QTest::newRow("serial 7171 is raw") << 0 << 39 << 7171 << QByteArray("7171") << 7171.0;
}

void TestReadingNumbers::fixedReply()
{
    QFETCH(int, reg2);
    QFETCH(int, reg);
    QFETCH(int, raw);
    QFETCH(QByteArray, text);
    QFETCH(double, value);

    Registers regs{};
    regs[2] = static_cast<std::uint16_t>(reg2);
    regs[std::size_t(reg)] = static_cast<std::uint16_t>(raw);
    const RegisterNumber number = numbersOf(regs)[std::size_t(reg)];
    QCOMPARE(QByteArray::fromStdString(number.text()), text);
    QCOMPARE(number.value(), value);
    // Begins with some text to show that appendText adds to the string and does not replace it.
    std::string appended = "x,";
    number.appendText(appended);
    QCOMPARE(QByteArray::fromStdString(appended), "x," + text);
}

void TestReadingNumbers::frameRegisters()
{
    ReplyFixture reply;
    // High and low byte differ in each value, so swapped bytes would be noticed: 0x0102 would come
    // out as 0x0201. Registers 0 and 41 are the two ends of the frame.
    reply.set(0, 0x0102).set(3, 0xABCD).set(41, 0xFFFE);
    const std::vector<std::uint8_t> wire = reply.bytes();
    const Registers regs = registersOfFrame(wire.data(), wire.size());
    QCOMPARE(regs[0], std::uint16_t(0x0102));
    QCOMPARE(regs[3], std::uint16_t(0xABCD));
    QCOMPARE(regs[41], std::uint16_t(0xFFFE));
    QCOMPARE(regs[40], std::uint16_t(0));
    // A frame that is not a whole reply gives nothing.
    const Registers shortFrame = registersOfFrame(wire.data(), wire.size() - 1);
    QCOMPARE(shortFrame[0], std::uint16_t(0));
}

void TestReadingNumbers::columnNames_data()
{
    QTest::addColumn<int>("reg");
    QTest::addColumn<QByteArray>("name");
    // The register number has two digits in each name, and a register without a unit gets "raw" in
    // place of name and unit.
    QTest::newRow("0") << 0 << QByteArray("r00 raw");
    QTest::newRow("3") << 3 << QByteArray("r03 voltage (V)");
    QTest::newRow("4") << 4 << QByteArray("r04 current (A)");
    QTest::newRow("5") << 5 << QByteArray("r05 temperature (°C)");
    QTest::newRow("6") << 6 << QByteArray("r06 power (W)");
    QTest::newRow("11") << 11 << QByteArray("r11 state of charge (%)");
    QTest::newRow("20") << 20 << QByteArray("r20 raw");
    QTest::newRow("26") << 26 << QByteArray("r26 line loss compensation (mV)");
    QTest::newRow("30") << 30 << QByteArray("r30 raw");
    QTest::newRow("34") << 34 << QByteArray("r34 charge cycles (count)");
    QTest::newRow("41") << 41 << QByteArray("r41 raw");
}

void TestReadingNumbers::columnNames()
{
    QFETCH(int, reg);
    QFETCH(QByteArray, name);
    QCOMPARE(QByteArray::fromStdString(columnName(reg)), name);
}

// Every register that can show a number with a unit has a name and a unit in
// the header, and exactly those.
void TestReadingNumbers::everyUnitRegisterIsNamed()
{
    // Kept as a list of its own, so a register that gains or loses its unit in the code fails here
    // until the list is changed too.
    const std::vector<int> withUnit{3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 22, 24, 25, 26, 34};
    for (int r = 0; r < 42; ++r) {
        const bool expected = std::find(withUnit.begin(), withUnit.end(), r) != withUnit.end();
        QCOMPARE(hasUnit(r), expected);
        QCOMPARE(!shortName(r).empty(), expected);
        // Registers 20 and 21 are the exception: they have a unit name, but hasUnit is false for
        // them, so they are logged raw and column 20 is headed "r20 raw".
        QCOMPARE(!unitName(r).empty(), expected || r == 20 || r == 21);
    }
}

// Runs without an application object, as nothing here needs a window or an event loop.
QTEST_APPLESS_MAIN(TestReadingNumbers)
#include "tst_readingnumbers.moc"
