#pragma once

#include <string>

// The five-column text table of the 42 registers. The console implements it on
// the list view's rows; headless code and tests use MemoryTable.
class RegisterTable {
public:
    virtual ~RegisterTable() = default;
    virtual int rowCount() const = 0;
    // Row at or beyond rowCount(): nothing happens.
    virtual void deleteRow(int row) = 0;
    // New row with column 0 = text, columns 1..4 empty; row == rowCount() appends.
    virtual void insertRow(int row, const std::string& text) = 0;
    virtual void setCellText(int row, int column, const std::string& text) = 0;
    virtual std::string getCellText(int row, int column = 0) const = 0;
};
