/*
 * Checks how MemoryTable moves, clears and bounds its rows and cells. Each test builds its own
 * table, so nothing carries over between them, and columnZero turns the first column into one
 * string that shows row count and order in a single comparison.
 */
#include "registers/memorytable.h"

#include <QtTest>

#include <string>

namespace {

// The semicolon follows the text even when it is empty, so an empty cell still shows as a row and
// an empty table gives an empty string.
std::string columnZero(const MemoryTable& table)
{
    std::string out;
    for (int r = 0; r < table.rowCount(); ++r)
        out += table.getCellText(r) + ";";
    return out;
}

} // namespace

class TestMemoryTable : public QObject {
    Q_OBJECT

private slots:
    void insertAppendsAndShiftsDown();
    void insertedRowHasOnlyColumnZero();
    void deleteShiftsUpAndIgnoresMissingRows();
    void cellsOutsideTheTable();
};

void TestMemoryTable::insertAppendsAndShiftsDown()
{
    MemoryTable table;
    table.insertRow(0, "a");
    table.insertRow(1, "c");
    // Inserting at 1 pushes "c" to row 2, giving a, b, c.
    table.insertRow(1, "b");
    table.insertRow(0, "start");
    QCOMPARE(columnZero(table), std::string("start;a;b;c;"));
    table.insertRow(table.rowCount(), "end");
    QCOMPARE(columnZero(table), std::string("start;a;b;c;end;"));
}

void TestMemoryTable::insertedRowHasOnlyColumnZero()
{
    MemoryTable table;
    table.insertRow(0, "00001");
    table.setCellText(0, 1, "one");
    table.setCellText(0, 4, "remark");
    table.insertRow(0, "00002");
    QCOMPARE(table.getCellText(0, 0), std::string("00002"));
    for (int c = 1; c < MemoryTable::ColumnCount; ++c)
        QCOMPARE(table.getCellText(0, c), std::string());
    QCOMPARE(table.getCellText(1, 1), std::string("one"));
    QCOMPARE(table.getCellText(1, 4), std::string("remark"));
}

void TestMemoryTable::deleteShiftsUpAndIgnoresMissingRows()
{
    MemoryTable table;
    for (const char* t : {"a", "b", "c"})
        table.insertRow(table.rowCount(), t);
    // With three rows, 3 is the first index past the end.
    table.deleteRow(3);
    table.deleteRow(-1);
    QCOMPARE(columnZero(table), std::string("a;b;c;"));
    table.deleteRow(1);
    QCOMPARE(columnZero(table), std::string("a;c;"));
    table.deleteRow(0);
    table.deleteRow(0);
    QCOMPARE(table.rowCount(), 0);
    // The table is already empty here, so the call must change nothing.
    table.deleteRow(0);
    QCOMPARE(table.rowCount(), 0);
}

void TestMemoryTable::cellsOutsideTheTable()
{
    MemoryTable table;
    table.insertRow(0, "x");
    table.setCellText(1, 0, "nowhere");
    table.setCellText(0, 5, "nowhere");
    // A write outside the table is dropped and adds no row.
    QCOMPARE(table.rowCount(), 1);
    QCOMPARE(table.getCellText(1, 0), std::string());
    QCOMPARE(table.getCellText(0, 5), std::string());
    QCOMPARE(table.getCellText(0, -1), std::string());
}

QTEST_APPLESS_MAIN(TestMemoryTable)
#include "tst_memorytable.moc"
