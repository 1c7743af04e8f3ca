/*
 * Keeps the register table in a vector of fixed-size rows, with out-of-range indexes ignored so
 * that callers need no checks of their own.
 */
#include "registers/memorytable.h"

int MemoryTable::rowCount() const
{
    return static_cast<int>(rows.size());
}

void MemoryTable::deleteRow(int row)
{
    if (row < 0 || row >= rowCount())
        return;
    // Later rows move up by one, so a caller replacing a row must insert at the same index
    // afterwards.
    rows.erase(rows.begin() + row);
}

// Like the list view: an index past the end appends, a negative one inserts nothing.
void MemoryTable::insertRow(int row, const std::string& text)
{
    if (row < 0)
        return;
    Row fresh;
    fresh[0] = text;
    if (row >= rowCount())
        rows.push_back(std::move(fresh));
    else
        rows.insert(rows.begin() + row, std::move(fresh));
}

void MemoryTable::setCellText(int row, int column, const std::string& text)
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= ColumnCount)
        return;
    rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)] = text;
}

std::string MemoryTable::getCellText(int row, int column) const
{
    // The empty result looks the same as that of an empty cell.
    if (row < 0 || row >= rowCount() || column < 0 || column >= ColumnCount)
        return {};
    return rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
}
