/*
 * Tests the per-register lists that buildRegisterMap() puts into an AppState, and the constant
 * texts in RegisterMapTexts that hold the same data with "//" between items. Before a test or data
 * row runs, init() replaces the shared state with a freshly built one, so a test may spoil the
 * lists without affecting the next. A list position is a register number, 0 to 41; some lists have
 * further items after that, and their number and content are fixed here too. Most checks are data
 * driven: a function ending in _data supplies the rows and its partner looks up one register per
 * row.
 */
#include "app/appstate.h"
#include "registers/registermap.h"

#include <QByteArray>
#include <QString>
#include <QStringEncoder>
#include <QtTest>

#include <string>

namespace {

// Turns an expected value from a data column into the std::string type of the lists, since
// QCOMPARE wants the same type on both sides. The bytes are copied as they are, so "℃" stays the
// three UTF-8 bytes of the literal.
std::string s(const QByteArray& bytes)
{
    return bytes.toStdString();
}

} // namespace

// QtTest finds the tests through the meta-object: a private slot is run as a test, in order of
// declaration, except that init() runs before each of them and a slot ending in _data only feeds
// its namesake. A helper declared among these slots would be run as a test.
class TestRegisterMap : public QObject {
    Q_OBJECT

private slots:
    void init();
    void itemCounts();
    void buildingAgainReplacesTheLists();
    void perRegister_data();
    void perRegister();
    void emptyUnitsAreItems_data();
    void emptyUnitsAreItems();
    void remarks_data();
    void remarks();
    void smallestLimits_data();
    void smallestLimits();
    void itemsBeyondTheLastRegister();
    void configurationTexts();
    void gbkByteLengths_data();
    void gbkByteLengths();

private:
    AppState state;
};

// QtTest calls this before each data row as well, not just once per test function. The state is
// emptied first so that the lists come from this one build alone.
void TestRegisterMap::init()
{
    state = AppState{};
    buildRegisterMap(state);
}

void TestRegisterMap::itemCounts()
{
    // The decimals text has 42 separators and none at its end, which makes 43 items: one for each
    // register 0 to 41 and one more.
    QCOMPARE(state.decimalsList.size(), std::size_t(43));
    // The units text ends with a separator, and that last one opens no further item: 45 separators
    // give 45 items, not 46. The limits text also ends this way, with 43 values and 43 separators
    // giving 43 items.
    QCOMPARE(state.unitList.size(), std::size_t(45));
    QCOMPARE(state.remarkList.size(), std::size_t(42));
    QCOMPARE(state.limitList.size(), std::size_t(43));
}

void TestRegisterMap::buildingAgainReplacesTheLists()
{
    // Fifty entries are more than the 43 a build produces, so both ways of going wrong would show:
    // appending would give 93 items, and overwriting in place would leave 50.
    state.decimalsList.assign(50, std::string("stale"));
    state.unitList.push_back("stale");
    buildRegisterMap(state);
    QCOMPARE(state.decimalsList.size(), std::size_t(43));
    QCOMPARE(state.unitList.size(), std::size_t(45));
    // The size alone would not reveal stale content, so one item is compared as well; register 3
    // has two decimals.
    QCOMPARE(state.decimalsList[3], std::string("2"));
}

// Decimals, unit and write limit of every register, as the register-map table lists them.
void TestRegisterMap::perRegister_data()
{
    QTest::addColumn<int>("reg");
    QTest::addColumn<QByteArray>("decimals");
    QTest::addColumn<QByteArray>("unit");
    QTest::addColumn<QByteArray>("limit");

    // An empty unit column means that the list holds an empty item at that position, not that the
    // item is absent. Were empty items dropped while splitting, "V" would move from position 3 to
    // 0 and later units would shift too.
    QTest::newRow("register 0") << 0 << QByteArray("0") << QByteArray("") << QByteArray("50");
    QTest::newRow("register 1") << 1 << QByteArray("0") << QByteArray("") << QByteArray("255");
    QTest::newRow("register 2") << 2 << QByteArray("0") << QByteArray("") << QByteArray("65535");
    QTest::newRow("register 3") << 3 << QByteArray("2") << QByteArray("V") << QByteArray("65535");
    QTest::newRow("register 4") << 4 << QByteArray("2") << QByteArray("A") << QByteArray("65535");
    QTest::newRow("register 5") << 5 << QByteArray("1") << QByteArray("℃") << QByteArray("1250");
    QTest::newRow("register 6") << 6 << QByteArray("1") << QByteArray("W") << QByteArray("1250");
    QTest::newRow("register 7") << 7 << QByteArray("1") << QByteArray("Ah") << QByteArray("65535");
    QTest::newRow("register 8") << 8 << QByteArray("0") << QByteArray("Wh") << QByteArray("65535");
    QTest::newRow("register 9") << 9 << QByteArray("1") << QByteArray("Ah") << QByteArray("10000");
    QTest::newRow("register 10") << 10 << QByteArray("1") << QByteArray("V") << QByteArray("1000");
    QTest::newRow("register 11") << 11 << QByteArray("2") << QByteArray("%") << QByteArray("10000");
    QTest::newRow("register 12") << 12 << QByteArray("2") << QByteArray("V") << QByteArray("10000");
    QTest::newRow("register 13") << 13 << QByteArray("2") << QByteArray("V") << QByteArray("10000");
    QTest::newRow("register 14") << 14 << QByteArray("2") << QByteArray("A") << QByteArray("10000");
    QTest::newRow("register 15") << 15 << QByteArray("2") << QByteArray("A") << QByteArray("10000");
    QTest::newRow("register 16") << 16 << QByteArray("1") << QByteArray("℃") << QByteArray("1250");
    QTest::newRow("register 17") << 17 << QByteArray("1") << QByteArray("℃") << QByteArray("1250");
    QTest::newRow("register 18") << 18 << QByteArray("0") << QByteArray("") << QByteArray("1250");
    QTest::newRow("register 19") << 19 << QByteArray("0") << QByteArray("") << QByteArray("1250");
    QTest::newRow("register 20") << 20 << QByteArray("0") << QByteArray("秒") << QByteArray("65535");
    QTest::newRow("register 21") << 21 << QByteArray("0") << QByteArray("秒") << QByteArray("65535");
    QTest::newRow("register 22") << 22 << QByteArray("2") << QByteArray("A") << QByteArray("255");
    QTest::newRow("register 23") << 23 << QByteArray("0") << QByteArray("") << QByteArray("65535");
    QTest::newRow("register 24") << 24 << QByteArray("1") << QByteArray("A") << QByteArray("10000");
    QTest::newRow("register 25") << 25 << QByteArray("2") << QByteArray("A") << QByteArray("200");
    QTest::newRow("register 26") << 26 << QByteArray("2") << QByteArray("mV") << QByteArray("10000");
    QTest::newRow("register 27") << 27 << QByteArray("0") << QByteArray("") << QByteArray("5");
    QTest::newRow("register 28") << 28 << QByteArray("0") << QByteArray("") << QByteArray("65535");
    QTest::newRow("register 29") << 29 << QByteArray("0") << QByteArray("") << QByteArray("65535");
    QTest::newRow("register 30") << 30 << QByteArray("0") << QByteArray("") << QByteArray("65535");
    QTest::newRow("register 31") << 31 << QByteArray("0") << QByteArray("") << QByteArray("10000");
    QTest::newRow("register 32") << 32 << QByteArray("0") << QByteArray("") << QByteArray("10000");
    QTest::newRow("register 33") << 33 << QByteArray("0") << QByteArray("") << QByteArray("65535");
    QTest::newRow("register 34") << 34 << QByteArray("0") << QByteArray("次") << QByteArray("65535");
    QTest::newRow("register 35") << 35 << QByteArray("0") << QByteArray("") << QByteArray("65535");
    QTest::newRow("register 36") << 36 << QByteArray("0") << QByteArray("") << QByteArray("65535");
    QTest::newRow("register 37") << 37 << QByteArray("0") << QByteArray("") << QByteArray("65535");
    QTest::newRow("register 38") << 38 << QByteArray("0") << QByteArray("") << QByteArray("65535");
    QTest::newRow("register 39") << 39 << QByteArray("0") << QByteArray("") << QByteArray("65535");
    QTest::newRow("register 40") << 40 << QByteArray("0") << QByteArray("") << QByteArray("65535");
    QTest::newRow("register 41") << 41 << QByteArray("0") << QByteArray("") << QByteArray("65535");}

void TestRegisterMap::perRegister()
{
    QFETCH(int, reg);
    QFETCH(QByteArray, decimals);
    QFETCH(QByteArray, unit);
    QFETCH(QByteArray, limit);
    // The row's register number is used directly as the index into all four lists, which therefore
    // have to stay aligned. at() checks the index, so a list that is too short raises an exception
    // instead of reading past its end.
    const auto n = static_cast<std::size_t>(reg);
    QCOMPARE(state.decimalsList.at(n), s(decimals));
    QCOMPARE(state.unitList.at(n), s(unit));
    QCOMPARE(state.limitList.at(n), s(limit));
    // The remark has to open with its own register address as four upper-case hex digits, which
    // catches a remark that slipped by one position: register 26 needs "地址:001AH" and register 41
    // "地址:0029H".
    const QString address = QString::number(reg, 16).toUpper().rightJustified(4, QLatin1Char('0'));
    QVERIFY(state.remarkList.at(n).starts_with(QStringLiteral("地址:%1H").arg(address).toStdString()));
}

void TestRegisterMap::emptyUnitsAreItems_data()
{
    QTest::addColumn<int>("reg");
    // These are the 20 registers without a unit. The runs 0 to 2, 27 to 33 and 35 to 41 matter
    // most, because there several separators follow each other directly in the text.
    for (int reg : {0, 1, 2, 18, 19, 23, 27, 28, 29, 30, 31, 32, 33, 35, 36, 37, 38, 39, 40, 41})
        QTest::newRow(qPrintable(QStringLiteral("register %1").arg(reg))) << reg;
}

void TestRegisterMap::emptyUnitsAreItems()
{
    QFETCH(int, reg);
    // operator[] does not check its index. QVERIFY leaves the function when it fails, so the
    // access below is reached only with a valid position.
    QVERIFY(static_cast<std::size_t>(reg) < state.unitList.size());
    QCOMPARE(state.unitList[static_cast<std::size_t>(reg)], std::string());
}

void TestRegisterMap::remarks_data()
{
    QTest::addColumn<int>("reg");
    QTest::addColumn<QByteArray>("remark");
    QTest::newRow("register 0") << 0 << QByteArray("地址:0000H 本设备地址ID号");
    QTest::newRow("register 2") << 2 << QByteArray("地址:0002H 高位:电压正负及小数位 低位:电流正负及小数位");
    QTest::newRow("register 4") << 4 << QByteArray("地址:0004H 当前电流值，正负及小数位受地址0002H低位控制");
    // Registers 18 and 19 have no description, but the blank after the "H" belongs to the item;
    // trimming items while splitting would fail here. Register 41 ends at the "H" without a blank.
    QTest::newRow("register 18") << 18 << QByteArray("地址:0012H ");
    QTest::newRow("register 19") << 19 << QByteArray("地址:0013H ");
    QTest::newRow("register 21") << 21 << QByteArray("地址:0015H 背景光自动关闭倒计时时间(电流小于以下电流值时开始计时)");
    QTest::newRow("register 26") << 26 << QByteArray("地址:001AH 线损补偿参数1A补偿***.**mV 2位小数");
    QTest::newRow("register 27") << 27 << QByteArray("地址:001BH 输出模式：0:HEX模式，1:TXT模式，2:Modbus模式");
    QTest::newRow("register 29") << 29 << QByteArray("地址:001DH 过流和JDQ输出状态：高位:过流状态、低位:JDQ输出状态");
    QTest::newRow("register 33") << 33 << QByteArray("地址:0021H 电压10~95V档校准ADC值(注意:非专业人士不要修改!!!)");
    QTest::newRow("register 34") << 34 << QByteArray("地址:0022H 充放电循环次数 充电电流超过-1.000A且持续30秒才算1次有效充电");
    QTest::newRow("register 40") << 40 << QByteArray("地址:0028H 序列号：序列号");
    QTest::newRow("register 41") << 41 << QByteArray("地址:0029H");
}

void TestRegisterMap::remarks()
{
    QFETCH(int, reg);
    QFETCH(QByteArray, remark);
    QCOMPARE(state.remarkList.at(static_cast<std::size_t>(reg)), s(remark));
}

void TestRegisterMap::smallestLimits_data()
{
    QTest::addColumn<int>("reg");
    QTest::addColumn<QByteArray>("limit");
    // The five registers with a limit of 255 or less; the next larger limit is 1000, at register
    // 10.
    QTest::newRow("register 0") << 0 << QByteArray("50");
    QTest::newRow("register 1") << 1 << QByteArray("255");
    QTest::newRow("register 22") << 22 << QByteArray("255");
    QTest::newRow("register 25") << 25 << QByteArray("200");
    QTest::newRow("register 27") << 27 << QByteArray("5");
}

void TestRegisterMap::smallestLimits()
{
    QFETCH(int, reg);
    QFETCH(QByteArray, limit);
    QCOMPARE(state.limitList.at(static_cast<std::size_t>(reg)), s(limit));
    // Stops before item 42, which belongs to no register. The limits of the 42 registers must come
    // from this set of eight values, so a truncated number such as "6553" is reported with its
    // text.
    for (std::size_t n = 0; n < 42; ++n) {
        const std::string& other = state.limitList[n];
        QVERIFY2(other == "5" || other == "50" || other == "200" || other == "255" || other == "1000"
                     || other == "1250" || other == "10000" || other == "65535",
                 other.c_str());
    }
}

// Fixes what follows position 41: one extra item for decimals and limits, three empty ones for
// units. The index operator is unchecked, so these reads rely on the sizes that itemCounts()
// verifies.
void TestRegisterMap::itemsBeyondTheLastRegister()
{
    QCOMPARE(state.decimalsList[42], std::string("0"));
    QCOMPARE(state.limitList[42], std::string("65535"));
    QCOMPARE(state.unitList[42], std::string());
    QCOMPARE(state.unitList[43], std::string());
    QCOMPARE(state.unitList[44], std::string());
}

void TestRegisterMap::configurationTexts()
{
    // Compares the whole constant, separators included, so a change that happens to leave the
    // split lists equal is still noticed. Both sides are made std::string to give QCOMPARE one
    // type.
    QCOMPARE(std::string(RegisterMapTexts::decimals),
             std::string("0//0//0//2//2//1//1//1//0//1//1//2//2//2//2//2//1//1//0//0//0//0//2//0//1//2//2//0//0//0//0//0//0//0//0//0//0//0//0//0//0//0//0"));
    QCOMPARE(std::string(RegisterMapTexts::units),
             std::string("//////V//A//℃//W//Ah//Wh//Ah//V//%//V//V//A//A//℃//℃//////秒//秒//A////A//A//mV////////////////次//////////////////////"));
    QCOMPARE(std::string(RegisterMapTexts::limits),
             std::string("50//255//65535//65535//65535//1250//1250//65535//65535//10000//1000//10000//10000//10000//10000//10000//1250//1250//1250//1250//65535//65535//255//65535//10000//200//10000//5//65535//65535//65535//10000//10000//65535//65535//65535//65535//65535//65535//65535//65535//65535//65535//"));
    // The remarks are too long to repeat in full, so only the two ends and the delicate places in
    // the middle are compared; gbkByteLengths() covers the total length.
    QVERIFY(RegisterMapTexts::remarks.starts_with("地址:0000H 本设备地址ID号//地址:0001H 当前设置界面步骤//"));
    QVERIFY(RegisterMapTexts::remarks.ends_with("//地址:0028H 序列号：序列号//地址:0029H"));
    QVERIFY(RegisterMapTexts::remarks.find('\n') == std::string_view::npos);
    // The blank before each separator is the one that the remarks of registers 18 and 19 keep.
    QVERIFY(RegisterMapTexts::remarks.find("地址:0012H //地址:0013H //地址:0014H") != std::string_view::npos);
}

// In GBK, the meter's code page, the texts have these byte lengths; a wrong
// character or a full-width/ASCII mix-up changes them.
void TestRegisterMap::gbkByteLengths_data()
{
    QTest::addColumn<int>("which");
    QTest::addColumn<int>("bytes");
    // 43 single digits and 42 two-byte separators: 43 + 84 = 127.
    QTest::newRow("decimals") << 0 << 127;
    // The units take 32 bytes, with "℃", "秒" and "次" counting two each, and the 45 separators take
    // 90, together 122. In UTF-8 those characters take three bytes, so the length there differs.
    QTest::newRow("units") << 1 << 122;
    QTest::newRow("remarks") << 2 << 1661;
    // 195 digits and 43 separators: 195 + 86 = 281.
    QTest::newRow("limits") << 3 << 281;
}

void TestRegisterMap::gbkByteLengths()
{
    QFETCH(int, which);
    QFETCH(int, bytes);
    // The order has to match the numbers in the "which" column of the data function, 0 for
    // decimals up to 3 for limits.
    const std::string_view texts[] = {RegisterMapTexts::decimals, RegisterMapTexts::units,
                                      RegisterMapTexts::remarks, RegisterMapTexts::limits};
    const std::string_view text = texts[which];
    QStringEncoder gbk("GBK");
    // Without the codec there is nothing to measure, so the row counts as skipped rather than
    // failed.
    if (!gbk.isValid())
        QSKIP("this Qt has no GBK codec (built without ICU)");
    // Naming QByteArray as the type makes the encoding happen in this statement; hasError()
    // afterwards tells whether a character had no GBK form.
    const QByteArray encoded = gbk(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    QVERIFY(!gbk.hasError());
    QCOMPARE(encoded.size(), bytes);
}

// The tests need no application object, so none is created. The .moc include has to follow because
// the Q_OBJECT class is defined in this source file and not in a header.
QTEST_APPLESS_MAIN(TestRegisterMap)
#include "tst_registermap.moc"
