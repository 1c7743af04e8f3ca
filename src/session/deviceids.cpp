/*
 * Converts between the typed device list and its IDs: parsing treats a lone ID as a range that
 * starts and ends at itself, and writing folds consecutive runs back into ranges.
 */
#include "session/deviceids.h"

#include <QStringList>

#include <algorithm>

namespace DeviceIds {

namespace {

// Trims blanks itself, so "5 - 8" works too; an empty piece fails toInt and yields no ID.
std::optional<int> one(const QString& text)
{
    bool ok = false;
    const int id = text.trimmed().toInt(&ok);
    if (!ok || id < 1 || id > 247)
        return std::nullopt;
    return id;
}

} // namespace

std::optional<std::vector<int>> parse(const QString& text)
{
    std::vector<int> ids;
    for (const QString& item : text.split(QLatin1Char(','))) {
        // Only the first dash splits: "-5" leaves an empty start and "1-2-3" the end "2-3", both
        // refused.
        const qsizetype dash = item.indexOf(QLatin1Char('-'));
        const std::optional<int> from = one(dash < 0 ? item : item.left(dash));
        const std::optional<int> to = dash < 0 ? from : one(item.mid(dash + 1));
        if (!from || !to || *to < *from)
            return std::nullopt;
        for (int id = *from; id <= *to; ++id) {
            if (std::find(ids.begin(), ids.end(), id) != ids.end())
                return std::nullopt;
            ids.push_back(id);
        }
    }
    if (ids.empty())
        return std::nullopt;
    return ids;
}

QString text(const std::vector<int>& ids)
{
    QStringList parts;
    for (std::size_t i = 0; i < ids.size();) {
        // j stops at the last ID of the run: for 1,2,5,6,7,8, i = 2 reaches j = 5, giving "5-8".
        std::size_t j = i;
        while (j + 1 < ids.size() && ids[j + 1] == ids[j] + 1)
            ++j;
        // Two in a row read better as a list than as a range.
        if (j >= i + 2)
            parts << QStringLiteral("%1-%2").arg(ids[i]).arg(ids[j]);
        else
            for (std::size_t k = i; k <= j; ++k)
                parts << QString::number(ids[k]);
        i = j + 1;
    }
    return parts.join(QLatin1Char(','));
}

} // namespace DeviceIds
