/*
 * Holds the register table as plain strings in memory, so rendering can run without a list view.
 */
#pragma once

#include "registers/registertable.h"

#include <array>
#include <string>
#include <vector>

class MemoryTable final : public RegisterTable {
public:
    static constexpr int ColumnCount = 5;
    using Row = std::array<std::string, ColumnCount>;

    int rowCount() const override;
    void deleteRow(int row) override;
    void insertRow(int row, const std::string& text) override;
    void setCellText(int row, int column, const std::string& text) override;
    std::string getCellText(int row, int column = 0) const override;

    /* Open to direct changes, which bypass the index checks of the methods. */
    std::vector<Row> rows;
};
