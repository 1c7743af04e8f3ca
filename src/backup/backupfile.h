#pragma once

#include "backup/registersnapshot.h"
#include "backup/settingsfile.h"

#include <array>
#include <string>
#include <string_view>

struct AppState;

// The settings file's text for one reading: a line per register with its
// remark, raw value, the table's text and write limit, as every front end
// saves it. The comment and the header's titles come worded by the caller.
namespace BackupFile {

std::string text(const AppState& state, const RegisterValues& values, std::string_view comment,
                 const std::array<std::string, SettingsFile::ColumnCount>& titles);

} // namespace BackupFile
