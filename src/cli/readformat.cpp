#include "cli/readformat.h"

#include "app/appstate.h"
#include "link/linetime.h"
#include "record/csvline.h"
#include "record/readingnumbers.h"
#include "registers/memorytable.h"
#include "registers/renderregisters.h"
#include "texts/remarktranslations.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <string>
#include <vector>

namespace {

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

QString remark(const AppState& registerMap, int r)
{
    const std::size_t at = std::size_t(r);
    return at < registerMap.remarkList.size() ? RemarkTranslations::display(QString::fromStdString(registerMap.remarkList[at]))
                                              : QString();
}

QString isoTime(qint64 lineTimeUs)
{
    const QDateTime when = lineTimeUs >= 0 ? lineTimeToDateTime(lineTimeUs) : QDateTime::currentDateTime();
    return when.toOffsetFromUtc(when.offsetFromUtc()).toString(Qt::ISODateWithMs);
}

} // namespace

namespace ReadFormat {

QString table(const MeterReading& reading, const AppState& registerMap)
{
    const MemoryTable t = rendered(reading, registerMap);
    const int rows = t.rowCount();
    // Widths in characters; a Chinese character counts as two on a terminal.
    const auto width = [](const QString& text) {
        int w = 0;
        for (const QChar c : text)
            w += c.unicode() >= 0x1100 ? 2 : 1;
        return w;
    };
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
    for (int r = 0; r < rows; ++r)
        lines << (cell(t, r, 3) + QLatin1String("  ") + pad(cell(t, r, 0), rawWidth) + QLatin1String("  ")
                  + pad(cell(t, r, 1), textWidth) + QLatin1String("  ") + pad(cell(t, r, 2), hexWidth) + QLatin1String("  ")
                  + remark(registerMap, r))
                     .trimmed();
    return lines.join(QLatin1Char('\n'));
}

QString json(const MeterReading& reading, const AppState& registerMap)
{
    const MemoryTable t = rendered(reading, registerMap);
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
        if (n.scaled) {
            one.insert(QStringLiteral("value"), n.value());
            one.insert(QStringLiteral("unit"), QString::fromUtf8(ReadingNumbers::unitName(r).data(),
                                                                 qsizetype(ReadingNumbers::unitName(r).size())));
            const std::string_view name = ReadingNumbers::shortName(r);
            if (!name.empty())
                named.insert(QString::fromUtf8(name.data(), qsizetype(name.size())),
                             QJsonObject{{QStringLiteral("value"), n.value()},
                                         {QStringLiteral("unit"), one.value(QStringLiteral("unit"))}});
        }
        registers.append(one);
    }
    const QJsonObject object{{QStringLiteral("device"), reading.deviceId},
                             {QStringLiteral("time"), isoTime(reading.lineTimeUs)},
                             {QStringLiteral("registers"), registers},
                             {QStringLiteral("numbers"), named}};
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Indented)).trimmed();
}

QString csv(const MeterReading& reading, qint64 elapsedOriginUs)
{
    const QDateTime when = reading.lineTimeUs >= 0 ? lineTimeToDateTime(reading.lineTimeUs) : QDateTime::currentDateTime();
    std::string text = CsvLine::headerLine();
    CsvLine::appendDataLine(text, CsvLine::localTimeOf(when.toMSecsSinceEpoch(), when.offsetFromUtc()),
                            reading.lineTimeUs - elapsedOriginUs,
                            ReadingNumbers::numbersOf(ReadingNumbers::registersOfFrame(reading.frame.data(), reading.frame.size())));
    // The caller ends the text with a line break of its own: the log's last CR LF stays.
    if (text.size() >= 1 && text.back() == '\n')
        text.pop_back();
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

} // namespace ReadFormat
