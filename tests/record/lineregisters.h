#pragma once

#include <QByteArray>
#include <QList>

#include <array>
#include <cstdint>
#include <set>

// Raw register values back from a log data line, by the rules a reader of the
// file would use: raw columns as they are; scaled ones as their digits without
// the point, with the offsets that carry the sign of registers 5 and 25. False
// for a line without the 44 fields or with a field that is no number.
inline bool rawOfLine(QByteArray line, std::array<std::uint16_t, 42>& values)
{
    static const std::set<int> logsRaw{0, 1, 2, 18, 19, 20, 21, 23, 27, 28, 29, 30, 31, 32, 33, 35, 36, 37, 38, 39, 40, 41};
    if (line.endsWith("\r\n"))
        line.chop(2);
    const QList<QByteArray> fields = line.split(',');
    if (fields.size() != 44)
        return false;
    for (int r = 0; r < 42; ++r) {
        QByteArray field = fields[r + 2];
        const bool negative = field.startsWith('-');
        if (!logsRaw.count(r))
            field.replace("-", "").replace(".", "");
        bool ok = false;
        int value = field.toInt(&ok);
        if (!ok)
            return false;
        if (r == 5 && negative)
            value += 4096;
        if (r == 25 && !negative)
            value += 100;
        values[std::size_t(r)] = std::uint16_t(value);
    }
    return true;
}
