/*
 * Tests how renderRegisters() turns a meter reply into a table of 42 rows with five columns: raw
 * decimal, value with unit, the two bytes in hex, register address and remark. A ReplyFixture
 * supplies the reply as decimal byte texts, the lists built by buildRegisterMap() supply decimals,
 * units and remarks, and the cells are read back from a MemoryTable. Rendering also writes to the
 * state, because register 2 changes the decimals of other registers, so init() rebuilds state and
 * table before each test or data row. The last tests compare englishValueText(), which works from
 * register and raw value alone, with the Chinese value column.
 */
#include "app/appstate.h"
#include "registers/memorytable.h"
#include "registers/registermap.h"
#include "registers/renderregisters.h"
#include "replyfixture.h"

#include <QByteArray>
#include <QtTest>

#include <string>
#include <vector>

namespace {

// Brings a cell text to the type of the expected columns, as QCOMPARE needs equal types. The UTF-8
// bytes are kept unchanged.
QByteArray q(const std::string& text)
{
    return QByteArray::fromStdString(text);
}

// Records the row operations so the order of a rendering can be checked.
class RecordingTable final : public RegisterTable {
public:
    // Forwards to a real MemoryTable, so a rendering sees true row counts and its cells can still
    // be read afterwards. Only deleting and inserting are logged; cell writes pass through
    // unrecorded.
    int rowCount() const override { return inner.rowCount(); }
    void deleteRow(int row) override
    {
        // The row count is noted before the operation takes effect. Replacing row 0 of a full
        // table therefore logs "delete 0 of 42" and then "insert 0 of 41".
        log.push_back("delete " + std::to_string(row) + " of " + std::to_string(inner.rowCount()));
        inner.deleteRow(row);
    }
    void insertRow(int row, const std::string& text) override
    {
        log.push_back("insert " + std::to_string(row) + " of " + std::to_string(inner.rowCount()));
        inner.insertRow(row, text);
    }
    void setCellText(int row, int column, const std::string& text) override { inner.setCellText(row, column, text); }
    std::string getCellText(int row, int column) const override { return inner.getCellText(row, column); }

    MemoryTable inner;
    std::vector<std::string> log;
};

} // namespace

// Private slots are run by QtTest as tests, with those ending in _data supplying the rows of their
// namesake. render() is private but no slot, so it stays a plain helper.
class TestRenderRegisters : public QObject {
    Q_OBJECT

private slots:
    void init();
    void singleRegister_data();
    void singleRegister();
    void register2Controls_data();
    void register2Controls();
    void firstReplyFillsTheTableInOrder();
    void secondReplyRewritesEveryRow();
    void addressesAndRemarks();
    void hexBytes_data();
    void hexBytes();
    void shortReplyRendersNothing();
    void englishValueTexts_data();
    void englishValueTexts();
    void everyChineseValueHasAnEnglishForm();

private:
    void render(const ReplyFixture& reply) { renderRegisters(reply.items(), state, table); }

    // Changed by a rendering, not just read: the decimals of the registers that depend on register
    // 2 are stored back into decimalsList.
    AppState state;
    MemoryTable table;
};

void TestRenderRegisters::init()
{
    // The lists have to be built before anything is rendered, and from an empty state, so that
    // decimals left by an earlier row cannot influence this one. The table is emptied as well
    // because rendering works on the rows it finds.
    state = AppState{};
    buildRegisterMap(state);
    table = MemoryTable{};
}

void TestRenderRegisters::singleRegister_data()
{
    QTest::addColumn<int>("reg");
    QTest::addColumn<int>("raw");
    QTest::addColumn<QByteArray>("col0");
    QTest::addColumn<QByteArray>("col1");
    QTest::addColumn<QByteArray>("col2");
    QTest::addColumn<QByteArray>("col3");

    // With no decimals the value column keeps the five-digit zero-padded form of the raw column,
    // followed by the unit if there is one, as in "00123Wh" for register 8.
    QTest::newRow("register 0 = 1") << 0 << 1 << QByteArray("00001") << QByteArray("00001") << QByteArray("0x00 0x01") << QByteArray("0x0000");
    QTest::newRow("register 5 = 253") << 5 << 253 << QByteArray("00253") << QByteArray("+25.3℃") << QByteArray("0x00 0xFD") << QByteArray("0x0005");
    // The temperature carries its sign above the low 12 bits: 4121 is 0x1019, where the leading 1
    // means minus and 0x019 = 25 gives 2.5. 253 is 0x00FD, has no such digit and shows a plus.
    QTest::newRow("register 5 = 4121") << 5 << 4121 << QByteArray("04121") << QByteArray("-2.5℃") << QByteArray("0x10 0x19") << QByteArray("0x0005");
    QTest::newRow("register 8 = 123") << 8 << 123 << QByteArray("00123") << QByteArray("00123Wh") << QByteArray("0x00 0x7B") << QByteArray("0x0008");
    QTest::newRow("register 20 = 125") << 20 << 125 << QByteArray("00125") << QByteArray("2分5秒") << QByteArray("0x00 0x7D") << QByteArray("0x0014");
    QTest::newRow("register 24 = 1000") << 24 << 1000 << QByteArray("01000") << QByteArray("75mV100.0A") << QByteArray("0x03 0xE8") << QByteArray("0x0018");
    // Register 25 is shifted by 100. Up to 100 the value is negative and is the raw number in
    // hundredths, so 50 gives -0.50; above that 100 is subtracted first, so 101 gives +0.01.
    QTest::newRow("register 25 = 50") << 25 << 50 << QByteArray("00050") << QByteArray("-0.50A") << QByteArray("0x00 0x32") << QByteArray("0x0019");
    QTest::newRow("register 25 = 100") << 25 << 100 << QByteArray("00100") << QByteArray("-1.00A") << QByteArray("0x00 0x64") << QByteArray("0x0019");
    QTest::newRow("register 25 = 101") << 25 << 101 << QByteArray("00101") << QByteArray("+0.01A") << QByteArray("0x00 0x65") << QByteArray("0x0019");
    QTest::newRow("register 26 = 123") << 26 << 123 << QByteArray("00123") << QByteArray("1A+1.23mV") << QByteArray("0x00 0x7B") << QByteArray("0x001A");
    // Registers 35 and 36 each hold two numbers, one per byte: 49320 is 0xC0A8, hence 192 and 168,
    // and 356 is 0x0164, hence 1 and 100. The leading dot of register 36 lets the two cells read
    // as one address.
    QTest::newRow("register 35 = 49320") << 35 << 49320 << QByteArray("49320") << QByteArray("192.168") << QByteArray("0xC0 0xA8") << QByteArray("0x0023");
    QTest::newRow("register 36 = 356") << 36 << 356 << QByteArray("00356") << QByteArray(".1.100") << QByteArray("0x01 0x64") << QByteArray("0x0024");
    QTest::newRow("register 37 = 502") << 37 << 502 << QByteArray("00502") << QByteArray(":502") << QByteArray("0x01 0xF6") << QByteArray("0x0025");
    // High byte year, low byte month: 5385 is 0x1509, so 21 and 9. Register 39 is split the same
    // way, 7171 = 0x1C03 giving 28 and 3.
    QTest::newRow("register 38 = 5385") << 38 << 5385 << QByteArray("05385") << QByteArray("2021年9月") << QByteArray("0x15 0x09") << QByteArray("0x0026");
    QTest::newRow("register 39 = 7171") << 39 << 7171 << QByteArray("07171") << QByteArray("28日:3") << QByteArray("0x1C 0x03") << QByteArray("0x0027");

    // Boundaries of the same rules, worked out by hand from the rules.
    QTest::newRow("register 5 = 4095") << 5 << 4095 << QByteArray("04095") << QByteArray("+409.5℃") << QByteArray("0x0F 0xFF") << QByteArray("0x0005");
    // The first value on the negative side: the low 12 bits are zero, yet the minus sign stays.
    QTest::newRow("register 5 = 4096") << 5 << 4096 << QByteArray("04096") << QByteArray("-0.0℃") << QByteArray("0x10 0x00") << QByteArray("0x0005");
    QTest::newRow("register 7 = 1234") << 7 << 1234 << QByteArray("01234") << QByteArray("123.4Ah") << QByteArray("0x04 0xD2") << QByteArray("0x0007");
    QTest::newRow("register 11 = 10000") << 11 << 10000 << QByteArray("10000") << QByteArray("100.00%") << QByteArray("0x27 0x10") << QByteArray("0x000B");
    QTest::newRow("register 21 = 0") << 21 << 0 << QByteArray("00000") << QByteArray("0分0秒") << QByteArray("0x00 0x00") << QByteArray("0x0015");
    // Whole minutes and the rest: 1092 * 60 = 65520, which leaves 15 seconds. Minutes are not
    // carried over into hours.
    QTest::newRow("register 20 = 65535") << 20 << 65535 << QByteArray("65535") << QByteArray("1092分15秒") << QByteArray("0xFF 0xFF") << QByteArray("0x0014");
    QTest::newRow("register 22 = 5") << 22 << 5 << QByteArray("00005") << QByteArray("0.05A") << QByteArray("0x00 0x05") << QByteArray("0x0016");
    QTest::newRow("register 25 = 0") << 25 << 0 << QByteArray("00000") << QByteArray("-0.00A") << QByteArray("0x00 0x00") << QByteArray("0x0019");
    // The largest raw value after the shift: 65535 - 100 = 65435 hundredths.
    QTest::newRow("register 25 = 65535") << 25 << 65535 << QByteArray("65535") << QByteArray("+654.35A") << QByteArray("0xFF 0xFF") << QByteArray("0x0019");
    QTest::newRow("register 34 = 12") << 34 << 12 << QByteArray("00012") << QByteArray("00012次") << QByteArray("0x00 0x0C") << QByteArray("0x0022");
    QTest::newRow("register 35 = 0") << 35 << 0 << QByteArray("00000") << QByteArray("0.0") << QByteArray("0x00 0x00") << QByteArray("0x0023");
    QTest::newRow("register 36 = 255") << 36 << 255 << QByteArray("00255") << QByteArray(".0.255") << QByteArray("0x00 0xFF") << QByteArray("0x0024");
    QTest::newRow("register 37 = 0") << 37 << 0 << QByteArray("00000") << QByteArray(":0") << QByteArray("0x00 0x00") << QByteArray("0x0025");
    // The year is "20" followed by the high byte without padding, so zero gives "200" and not
    // "2000".
    QTest::newRow("register 38 = 0") << 38 << 0 << QByteArray("00000") << QByteArray("200年0月") << QByteArray("0x00 0x00") << QByteArray("0x0026");
    QTest::newRow("register 39 = 65535") << 39 << 65535 << QByteArray("65535") << QByteArray("255日:255") << QByteArray("0xFF 0xFF") << QByteArray("0x0027");
    QTest::newRow("register 41 = 65535") << 41 << 65535 << QByteArray("65535") << QByteArray("65535") << QByteArray("0xFF 0xFF") << QByteArray("0x0029");
}

void TestRenderRegisters::singleRegister()
{
    QFETCH(int, reg);
    QFETCH(int, raw);
    QFETCH(QByteArray, col0);
    QFETCH(QByteArray, col1);
    QFETCH(QByteArray, col2);
    QFETCH(QByteArray, col3);

    // set() returns a reference to the temporary fixture, which lives until the end of this
    // statement and so outlasts the render() call. The other registers stay zero, register 2 among
    // them; registers 3, 4 and 30, which depend on it, are tested in register2Controls().
    render(ReplyFixture{}.set(reg, static_cast<std::uint16_t>(raw)));

    QCOMPARE(table.rowCount(), 42);
    // Without a column argument getCellText() reads column 0, so this and the next line must
    // agree.
    QCOMPARE(q(table.getCellText(reg)), col0);
    QCOMPARE(q(table.getCellText(reg, 0)), col0);
    QCOMPARE(q(table.getCellText(reg, 1)), col1);
    QCOMPARE(q(table.getCellText(reg, 2)), col2);
    QCOMPARE(q(table.getCellText(reg, 3)), col3);
    // The remark is copied from the state unchanged, so it is compared with the list and not with
    // a literal.
    QCOMPARE(table.getCellText(reg, 4), state.remarkList[static_cast<std::size_t>(reg)]);
}

// Register 2 sets the decimal places of registers 3 and 30 and the sign and
// decimal places of register 4 in the same reply.
void TestRenderRegisters::register2Controls_data()
{
    QTest::addColumn<int>("reg2");
    QTest::addColumn<int>("reg");
    QTest::addColumn<int>("raw");
    QTest::addColumn<QByteArray>("decimals");
    QTest::addColumn<QByteArray>("col1");

    // The high byte of register 2 serves two registers: its low digit is the decimals of register
    // 3, its high digit those of register 30. In 0x0203 these are 2 and 0, in 0x1213 they are 2
    // and 1.
    QTest::newRow("0x0203, register 3 = 1234") << 0x0203 << 3 << 1234 << QByteArray("2") << QByteArray("12.34V");
    QTest::newRow("0x0203, register 4 = 1500") << 0x0203 << 4 << 1500 << QByteArray("3") << QByteArray("1.500A");
    QTest::newRow("0x0203, register 30 = 500") << 0x0203 << 30 << 500 << QByteArray("0") << QByteArray("00500");
    QTest::newRow("0x0203, register 2 itself") << 0x0203 << 2 << 0x0203 << QByteArray("0") << QByteArray("00515");
    QTest::newRow("0x1213, register 3 = 1234") << 0x1213 << 3 << 1234 << QByteArray("2") << QByteArray("12.34V");
    QTest::newRow("0x1213, register 30 = 500") << 0x1213 << 30 << 500 << QByteArray("1") << QByteArray("50.0");
    // The low byte belongs to register 4. From 16 upwards it means minus, and 16 is taken off to
    // get the decimals: 0x13 = 19 gives a minus sign and 3.
    QTest::newRow("0x1213, register 4 = 1500") << 0x1213 << 4 << 1500 << QByteArray("3") << QByteArray("-1.500A");
    // Up to four decimals can be shown. With five or more the value column is left empty, unit and
    // sign included, while the number itself is still stored in decimalsList.
    QTest::newRow("0x0005, register 4 = 1500") << 0x0005 << 4 << 1500 << QByteArray("5") << QByteArray("");
    QTest::newRow("0x0A00, register 3 = 1234") << 0x0A00 << 3 << 1234 << QByteArray("10") << QByteArray("");
    QTest::newRow("0x0000, register 3 = 1234") << 0x0000 << 3 << 1234 << QByteArray("0") << QByteArray("01234V");
    QTest::newRow("0x000F, register 4 = 1500") << 0x000F << 4 << 1500 << QByteArray("15") << QByteArray("");
    QTest::newRow("0x0010, register 4 = 1500") << 0x0010 << 4 << 1500 << QByteArray("0") << QByteArray("-01500A");
    QTest::newRow("0x0014, register 4 = 1") << 0x0014 << 4 << 1 << QByteArray("4") << QByteArray("-0.0001A");
    // Only 16 is subtracted, the upper digit is not masked away: 255 - 16 = 239, where a mask
    // would give 15.
    QTest::newRow("0x00FF, register 4 = 1500") << 0x00FF << 4 << 1500 << QByteArray("239") << QByteArray("");
    QTest::newRow("0x4000, register 30 = 65535") << 0x4000 << 30 << 65535 << QByteArray("4") << QByteArray("6.5535");
    QTest::newRow("0xF000, register 30 = 500") << 0xF000 << 30 << 500 << QByteArray("15") << QByteArray("");
    QTest::newRow("0xF000, register 3 = 1234") << 0xF000 << 3 << 1234 << QByteArray("0") << QByteArray("01234V");
    QTest::newRow("0x0F00, register 3 = 1") << 0x0F00 << 3 << 1 << QByteArray("15") << QByteArray("");
}

void TestRenderRegisters::register2Controls()
{
    QFETCH(int, reg2);
    QFETCH(int, reg);
    QFETCH(int, raw);
    QFETCH(QByteArray, decimals);
    QFETCH(QByteArray, col1);

    ReplyFixture reply;
    reply.set(2, static_cast<std::uint16_t>(reg2));
    // For register 2 the control value is itself the reading, so it is not set again.
    if (reg != 2)
        reply.set(reg, static_cast<std::uint16_t>(raw));
    render(reply);

    // Checks the stored decimals as well as the visible text, because an empty cell alone would
    // not tell 5 from 15.
    QCOMPARE(q(state.decimalsList[static_cast<std::size_t>(reg)]), decimals);
    QCOMPARE(q(table.getCellText(reg, 1)), col1);
    // The decimals are replaced in place; appending them would let the list grow with each reply.
    QCOMPARE(state.decimalsList.size(), std::size_t(43));
}

void TestRenderRegisters::firstReplyFillsTheTableInOrder()
{
    RecordingTable recording;
    ReplyFixture reply;
    // Distinct values make a swapped or repeated row visible. Register 2 receives an arbitrary
    // value this way, which does no harm as only the raw column is compared.
    for (int r = 0; r < 42; ++r)
        reply.set(r, static_cast<std::uint16_t>(1000 + r));
    renderRegisters(reply.items(), state, recording);

    QCOMPARE(recording.rowCount(), 42);
    std::vector<std::string> expected;
    for (int r = 0; r < 42; ++r) {
        // On an empty table too, each row is deleted before it is inserted. Row r does not exist
        // yet at that point, so the delete has to leave the table as it is, which the unchanged
        // count in the insert entry confirms.
        expected.push_back("delete " + std::to_string(r) + " of " + std::to_string(r));
        expected.push_back("insert " + std::to_string(r) + " of " + std::to_string(r));
    }
    QCOMPARE(recording.log, expected);
    for (int r = 0; r < 42; ++r)
        QCOMPARE(q(recording.getCellText(r, 0)), QByteArray::number(1000 + r).rightJustified(5, '0'));
}

void TestRenderRegisters::secondReplyRewritesEveryRow()
{
    RecordingTable recording;
    ReplyFixture first;
    for (int r = 0; r < 42; ++r)
        first.set(r, static_cast<std::uint16_t>(r));
    renderRegisters(first.items(), state, recording);
    // Drops the 84 entries of the first rendering, so that the comparison below covers the second
    // alone.
    recording.log.clear();

    ReplyFixture second;
    for (int r = 0; r < 42; ++r)
        second.set(r, static_cast<std::uint16_t>(50000 + r));
    renderRegisters(second.items(), state, recording);

    QCOMPARE(recording.rowCount(), 42);
    std::vector<std::string> expected;
    for (int r = 0; r < 42; ++r) {
        // Each row is replaced before the next is touched, so the table shrinks to 41 rows at most
        // and never runs empty. Clearing it first would give other counts.
        expected.push_back("delete " + std::to_string(r) + " of 42");
        expected.push_back("insert " + std::to_string(r) + " of 41");
    }
    QCOMPARE(recording.log, expected);
    for (int r = 0; r < 42; ++r) {
        QCOMPARE(q(recording.getCellText(r, 0)), QByteArray::number(50000 + r));
        // The byte column is derived independently here: 50000 is 0xC350 and has to appear as
        // "0xC3 0x50".
        const int hi = (50000 + r) >> 8;
        const int lo = (50000 + r) & 0xFF;
        QCOMPARE(q(recording.getCellText(r, 2)),
                 "0x" + QByteArray::number(hi, 16).toUpper() + " 0x" + QByteArray::number(lo, 16).toUpper().rightJustified(2, '0'));
    }
}

void TestRenderRegisters::addressesAndRemarks()
{
    render(ReplyFixture{});
    QCOMPARE(table.rowCount(), 42);
    for (int r = 0; r < 42; ++r) {
        const QByteArray address = "0x" + QByteArray::number(r, 16).toUpper().rightJustified(4, '0');
        QCOMPARE(q(table.getCellText(r, 3)), address);
        QCOMPARE(table.getCellText(r, 4), state.remarkList[static_cast<std::size_t>(r)]);
    }
    // Written out as literals so that they do not depend on the formatting used in the loop: 15
    // needs an upper-case digit, 16 is the first address with two hex digits, and 41 is the last
    // row.
    QCOMPARE(q(table.getCellText(15, 3)), QByteArray("0x000F"));
    QCOMPARE(q(table.getCellText(16, 3)), QByteArray("0x0010"));
    QCOMPARE(q(table.getCellText(41, 3)), QByteArray("0x0029"));
    QCOMPARE(q(table.getCellText(41, 4)), QByteArray("地址:0029H"));
}

void TestRenderRegisters::hexBytes_data()
{
    QTest::addColumn<int>("raw");
    QTest::addColumn<QByteArray>("col2");
    // Both bytes are two upper-case digits each, high byte first. A zero in different places shows
    // whether padding is applied to each byte separately.
    QTest::newRow("0x0AA0") << 0x0AA0 << QByteArray("0x0A 0xA0");
    QTest::newRow("0xA00A") << 0xA00A << QByteArray("0xA0 0x0A");
    QTest::newRow("0x0000") << 0x0000 << QByteArray("0x00 0x00");
    QTest::newRow("0x0F10") << 0x0F10 << QByteArray("0x0F 0x10");
    QTest::newRow("0xFFFF") << 0xFFFF << QByteArray("0xFF 0xFF");
}

void TestRenderRegisters::hexBytes()
{
    QFETCH(int, raw);
    QFETCH(QByteArray, col2);
    // Register 8 has no decimals and does not depend on register 2, so the row exercises the byte
    // column alone.
    render(ReplyFixture{}.set(8, static_cast<std::uint16_t>(raw)));
    QCOMPARE(q(table.getCellText(8, 2)), col2);
}

void TestRenderRegisters::shortReplyRendersNothing()
{
    std::vector<std::string> items = ReplyFixture{}.items();
    // A complete reply has 3 + 84 + 2 = 89 items; one less must be rejected as a whole.
    items.pop_back();
    renderRegisters(items, state, table);
    QCOMPARE(table.rowCount(), 0);
    // Register 2 is zero in this reply, so a rendering that got as far as the decimals would have
    // stored "0" here. The "2" from the build shows that the state was left alone too.
    QCOMPARE(state.decimalsList[3], std::string("2"));
}

// The English window's words for the value columns that the rendering writes
// in Chinese; the Chinese column of the same value is in singleRegister.
void TestRenderRegisters::englishValueTexts_data()
{
    QTest::addColumn<int>("reg");
    QTest::addColumn<int>("raw");
    QTest::addColumn<QByteArray>("english");

    QTest::newRow("register 20 = 125") << 20 << 125 << QByteArray("2 min 5 s");
    QTest::newRow("register 21 = 10") << 21 << 10 << QByteArray("0 min 10 s");
    QTest::newRow("register 21 = 0") << 21 << 0 << QByteArray("0 min 0 s");
    QTest::newRow("register 20 = 65535") << 20 << 65535 << QByteArray("1092 min 15 s");
    QTest::newRow("register 34 = 3") << 34 << 3 << QByteArray("3 times");
    // Exactly one takes the singular; zero takes the plural like larger counts. The number is not
    // padded, unlike "00012次" in the Chinese column.
    QTest::newRow("register 34 = 1") << 34 << 1 << QByteArray("1 time");
    QTest::newRow("register 34 = 0") << 34 << 0 << QByteArray("0 times");
    QTest::newRow("register 38 = 5385") << 38 << 5385 << QByteArray("2021-09");
    QTest::newRow("register 38 = 0x1A0C") << 38 << 0x1A0C << QByteArray("2026-12");
    // Here year and month are both padded to two digits: 0x0501 gives 5 and 1, hence "2005-01".
    // The Chinese form leaves the month as a single digit.
    QTest::newRow("register 38 = 0x0501") << 38 << 0x0501 << QByteArray("2005-01");
    QTest::newRow("register 39 = 7171") << 39 << 7171 << QByteArray("day 28 #3");
    QTest::newRow("register 39 = 65535") << 39 << 65535 << QByteArray("day 255 #255");
    // Numbers and units that read the same in either language.
    QTest::newRow("register 3") << 3 << 1234 << QByteArray();
    // An empty result means that there is no separate English form and the value column can be
    // shown as it is.
    QTest::newRow("register 5") << 5 << 253 << QByteArray();
    QTest::newRow("register 37") << 37 << 502 << QByteArray();
    QTest::newRow("register 40") << 40 << 1234 << QByteArray();
}

void TestRenderRegisters::englishValueTexts()
{
    QFETCH(int, reg);
    QFETCH(int, raw);
    QFETCH(QByteArray, english);
    // Needs neither state nor table: register and raw value decide the text. A null QByteArray in
    // the data equals the empty one that q() returns.
    QCOMPARE(q(englishValueText(reg, raw)), english);
}

// A register whose value column gains Chinese words later must get an English
// form too, or the English window shows Chinese again.
void TestRenderRegisters::everyChineseValueHasAnEnglishForm()
{
    ReplyFixture reply;
    // Gives each register a different value that is not zero; the largest is 2560 + 37 * 41 =
    // 4077, well within 16 bits.
    for (int r = 0; r < 42; ++r)
        reply.set(r, static_cast<std::uint16_t>(0x0A00 + 37 * r));
    render(reply);
    for (int r = 0; r < 42; ++r) {
        // Decoded to QString so that characters are examined and not single UTF-8 bytes.
        QString shown = QString::fromStdString(table.getCellText(r, 1));
        // "℃" lies outside ASCII but reads the same in both languages. Left in, it would mark row
        // 5 as Chinese although that register has no English form.
        shown.remove(QStringLiteral("℃"));
        bool chinese = false;
        for (QChar c : shown)
            chinese = chinese || c.unicode() > 0x7F;
        const QByteArray english = q(englishValueText(r, 0x0A00 + 37 * r));
        // Holds in both directions: a Chinese value without an English text fails, and so does an
        // English text for a value that needs none.
        QVERIFY2(chinese == !english.isEmpty(), qPrintable(QStringLiteral("row %1: %2").arg(r).arg(shown)));
        // The cast matters where char is signed: a byte of 0x80 or more would be negative there
        // and pass the comparison.
        for (char c : english)
            QVERIFY2(static_cast<unsigned char>(c) < 0x80, english.constData());
    }
}

// Runs without an application object. The .moc include after it supplies the meta-object code of
// the class defined above.
QTEST_APPLESS_MAIN(TestRenderRegisters)
#include "tst_renderregisters.moc"
