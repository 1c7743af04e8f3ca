/*
 * Turns one reading into the text of a settings file: the table is rendered once, then each
 * register adds a row with its raw value beside the text the table shows for it.
 */
#include "backup/backupfile.h"

#include "app/appstate.h"
#include "app/conversionrules.h"
#include "modbus/modbuswire.h"

#include <vector>

namespace BackupFile {

std::string text(const AppState& state, const RegisterValues& values, std::string_view comment,
                 const std::array<std::string, SettingsFile::ColumnCount>& titles)
{
    const MemoryTable table = renderValues(state, values);
    std::vector<SettingsFile::Row> rows;
    // Needs remarkList and limitList already split, with an entry for each register.
    for (int r = 0; r < ModbusWire::RegisterCount; ++r)
        rows.push_back({r, state.remarkList[std::size_t(r)], values[std::size_t(r)], table.getCellText(r, 1),
                        ConversionRules::textToInt(state.limitList[std::size_t(r)])});
    return SettingsFile::write(comment, titles, rows);
}

} // namespace BackupFile
