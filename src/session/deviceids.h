#pragma once

#include <QString>

#include <optional>
#include <vector>

// A list of device IDs as the operator types it: "1,2,5-8", each 1..247,
// blanks around the items allowed. Empty on anything else (0, 248, a range
// backwards, an ID twice, an empty item).
namespace DeviceIds {

std::optional<std::vector<int>> parse(const QString& text);
// The shortest text that parses to ids: "1,2,5-8".
QString text(const std::vector<int>& ids);

} // namespace DeviceIds
