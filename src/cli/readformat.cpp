/*
 * Turns meter readings into text in three forms: an aligned table, indented JSON and the log's
 * CSV. For a table or JSON, a reading first goes through rendered(), which fills a MemoryTable the
 * cells are taken from; CSV skips that step and works from the numbers decoded from the frame. The
 * forms for several meters reuse the single-meter helpers and branch on the exit code, so a failed
 * meter's reading is not looked at. Nothing is kept between calls. The JSON and CSV texts leave
 * their final line feed to the caller.
 */
#include "cli/readformat.h"

#include "app/appstate.h"
#include "cli/exitcodes.h"
#include "link/linetime.h"
#include "record/csvline.h"
#include "record/readingnumbers.h"
#include "registers/memorytable.h"
#include "registers/renderregisters.h"
#include "texts/remarktranslations.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// renderRegisters() takes the frame as decimal strings, so byte 0x1A goes in as "26". The decimals
// belong to this reading, so they replace the list in a copy of the map and the caller's state
// stays as it was.
MemoryTable rendered(const MeterReading& reading, const AppState& registerMap)
{
    std::vector<std::string> items;
    items.reserve(reading.frame.size());
    for (std::uint8_t b : reading.frame)
        items.push_back(std::to_string(b));
    AppState state = registerMap;
    state.decimalsList = reading.decimals;
    MemoryTable table;
    renderRegisters(items, state, table);
    return table;
}

QString cell(const MemoryTable& table, int row, int column)
{
    return QString::fromStdString(table.getCellText(row, column));
}

// A register past the end of the remark list has an empty remark. The cast to an unsigned size
// makes a negative r fail the same check.
QString remark(const AppState& registerMap, int r)
{
    const std::size_t at = std::size_t(r);
    return at < registerMap.remarkList.size() ? RemarkTranslations::display(QString::fromStdString(registerMap.remarkList[at]))
                                              : QString();
}

// A negative line time means there is none, and the current time is used instead. Giving the time
// a fixed offset makes Qt write that offset at the end, such as +08:00; a plain local time would
// be printed without one.
QString isoTime(qint64 lineTimeUs)
{
    const QDateTime when = lineTimeUs >= 0 ? lineTimeToDateTime(lineTimeUs) : QDateTime::currentDateTime();
    return when.toOffsetFromUtc(when.offsetFromUtc()).toString(Qt::ISODateWithMs);
}

} // namespace

namespace ReadFormat {

// Works in two passes over the rows: the first finds the widest raw, text and hex cell, the second
// pads to those widths. Column 3 is printed first and is not padded.
QString table(const MeterReading& reading, const AppState& registerMap)
{
    const MemoryTable t = rendered(reading, registerMap);
    const int rows = t.rowCount();
    // Widths in characters; a Chinese character counts as two on a terminal.
    const auto width = [](const QString& text) {
        // "A设备" comes to 1 + 2 + 2 = 5.
        int w = 0;
        for (const QChar c : text)
            w += c.unicode() >= 0x1100 ? 2 : 1;
        return w;
    };
    // A cell 3 wide in a column of 5 gets two spaces after it; max() keeps the count from going
    // below 0.
    const auto pad = [&](const QString& text, int to) { return text + QString(std::max(0, to - width(text)), QLatin1Char(' ')); };
    int rawWidth = 0;
    int textWidth = 0;
    int hexWidth = 0;
    for (int r = 0; r < rows; ++r) {
        rawWidth = std::max(rawWidth, width(cell(t, r, 0)));
        textWidth = std::max(textWidth, width(cell(t, r, 1)));
        hexWidth = std::max(hexWidth, width(cell(t, r, 2)));
    }
    QStringList lines;
    // Trimming takes off the padding left at the end of a line whose register has no remark.
    for (int r = 0; r < rows; ++r)
        lines << (cell(t, r, 3) + QLatin1String("  ") + pad(cell(t, r, 0), rawWidth) + QLatin1String("  ")
                  + pad(cell(t, r, 1), textWidth) + QLatin1String("  ") + pad(cell(t, r, 2), hexWidth) + QLatin1String("  ")
                  + remark(registerMap, r))
                     .trimmed();
    return lines.join(QLatin1Char('\n'));
}

namespace {

// A register always gives an entry in the array; one that is scaled and has a short name is also
// put in named under that name. Inserting a key that exists replaces it, so of two registers
// sharing a short name the later would stand.
QJsonObject jsonObject(const MeterReading& reading, const AppState& registerMap)
{
    const MemoryTable t = rendered(reading, registerMap);
    // Decoded from the frame itself and indexed by register number like the table's rows, so
    // numbers[r] belongs to row r.
    const ReadingNumbers::Reading numbers =
        ReadingNumbers::numbersOf(ReadingNumbers::registersOfFrame(reading.frame.data(), reading.frame.size()));
    QJsonArray registers;
    QJsonObject named;
    for (int r = 0; r < t.rowCount(); ++r) {
        const ReadingNumbers::RegisterNumber& n = numbers[std::size_t(r)];
        QJsonObject one{{QStringLiteral("address"), r},
                        {QStringLiteral("raw"), int(reading.raw(r))},
                        {QStringLiteral("text"), cell(t, r, 1)},
                        {QStringLiteral("remark"), remark(registerMap, r)}};
        // Without a scaled number the entry has no value and no unit, so code reading the JSON
        // must expect both to be absent.
        if (n.scaled) {
            one.insert(QStringLiteral("value"), n.value());
            one.insert(QStringLiteral("unit"), QString::fromUtf8(ReadingNumbers::unitName(r).data(),
                                                                 qsizetype(ReadingNumbers::unitName(r).size())));
            // A string_view need not end in a zero byte, so the conversion below is given its
            // length.
            const std::string_view name = ReadingNumbers::shortName(r);
            if (!name.empty())
                named.insert(QString::fromUtf8(name.data(), qsizetype(name.size())),
                             QJsonObject{{QStringLiteral("value"), n.value()},
                                         {QStringLiteral("unit"), one.value(QStringLiteral("unit"))}});
        }
        registers.append(one);
    }
    return QJsonObject{{QStringLiteral("device"), reading.deviceId},
                       {QStringLiteral("time"), isoTime(reading.lineTimeUs)},
                       {QStringLiteral("registers"), registers},
                       {QStringLiteral("numbers"), named}};
}

// A meter that gave no table: "no answer", "refused" (with its exception
// code) or "invalid reply", and the message said on stderr.
QJsonObject failureObject(const MeterResult& result)
{
    QJsonObject object{{QStringLiteral("device"), result.deviceId}};
    if (result.exitCode == ExitCode::Refused) {
        object.insert(QStringLiteral("fault"), QStringLiteral("refused"));
        object.insert(QStringLiteral("exception"), result.exception);
    } else {
        // Exit codes other than a refusal come here and fault alone decides: -1 gives "no answer",
        // while 0 or more means a reply came and was discarded.
        object.insert(QStringLiteral("fault"), result.fault < 0 ? QStringLiteral("no answer") : QStringLiteral("invalid reply"));
    }
    object.insert(QStringLiteral("message"), result.message);
    return object;
}

// The elapsed value is the line time minus the origin: a reading at 3500000 with the origin at
// 2000000 gives 1500000. Clock time and offset come from one QDateTime, so the offset is the one
// in force at that moment, also around a daylight-saving change.
std::string csvLineOf(const MeterReading& reading, qint64 elapsedOriginUs, int device)
{
    const QDateTime when = reading.lineTimeUs >= 0 ? lineTimeToDateTime(reading.lineTimeUs) : QDateTime::currentDateTime();
    std::string text;
    CsvLine::appendDataLine(text, CsvLine::localTimeOf(when.toMSecsSinceEpoch(), when.offsetFromUtc()),
                            reading.lineTimeUs - elapsedOriginUs,
                            ReadingNumbers::numbersOf(ReadingNumbers::registersOfFrame(reading.frame.data(), reading.frame.size())),
                            device);
    return text;
}

// The caller ends the text with a line break of its own: the log's last CR LF stays.
QString withoutLastLineFeed(std::string text)
{
    // Text ending in CR LF loses just the LF, and the caller's line feed makes the pair whole
    // again. The empty check comes first because back() on an empty string is undefined.
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

} // namespace

QString json(const MeterReading& reading, const AppState& registerMap)
{
    // Indented output from toJson() ends in a line feed, which trimmed() takes off.
    return QString::fromUtf8(QJsonDocument(jsonObject(reading, registerMap)).toJson(QJsonDocument::Indented)).trimmed();
}

QString jsonArray(const std::vector<MeterResult>& results, const AppState& registerMap)
{
    QJsonArray array;
    // A failed meter keeps its place, so the array has one object per result in the order given.
    for (const MeterResult& result : results)
        array.append(result.exitCode == ExitCode::Success ? jsonObject(result.reading, registerMap) : failureObject(result));
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Indented)).trimmed();
}

QString tables(const std::vector<MeterResult>& results, const AppState& registerMap)
{
    QStringList parts;
    // A failed meter shows its message under the heading in place of a table.
    for (const MeterResult& result : results) {
        const QString heading = QCoreApplication::translate("CliRead", "设备 %1").arg(result.deviceId);
        parts << (result.exitCode == ExitCode::Success ? heading + QLatin1Char('\n') + table(result.reading, registerMap)
                                                       : heading + QLatin1Char('\n') + result.message);
    }
    return parts.join(QLatin1String("\n\n"));
}

QString csvLines(const std::vector<MeterResult>& results, qint64 elapsedOriginUs)
{
    std::string text = CsvLine::headerLine(true);
    // A failed meter leaves no line, so when none answered the text is the header alone.
    for (const MeterResult& result : results)
        if (result.exitCode == ExitCode::Success)
            text += csvLineOf(result.reading, elapsedOriginUs, result.deviceId);
    return withoutLastLineFeed(std::move(text));
}

QString csv(const MeterReading& reading, qint64 elapsedOriginUs)
{
    // Device -1 goes with the header made without the device column; csvLines() pairs true with
    // real ids. Header and lines have to agree on this, or the columns no longer match.
    return withoutLastLineFeed(CsvLine::headerLine() + csvLineOf(reading, elapsedOriginUs, -1));
}

} // namespace ReadFormat
