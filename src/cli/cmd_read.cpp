/*
 * Reads each chosen meter once and prints the result as a table, JSON or CSV. A single meter that
 * fails leaves stdout empty, and its exit code is returned. With several ids the results are
 * collected first and printed together, failures included. In both cases the line is closed before
 * anything is formatted.
 */
#include "cli/cliline.h"
#include "cli/clioutput.h"
#include "cli/exitcodes.h"
#include "cli/readformat.h"
#include "cli/usage.h"
#include "link/linetime.h"

#include <QCoreApplication>

namespace {

// Each meter in turn, one request at a time; the exit code is that of the
// first meter that gave no table.
int readSeveral(CliLine& line, const QString& format, qint64 openedAt)
{
    std::vector<ReadFormat::MeterResult> results;
    int exit = ExitCode::Success;
    for (const int id : line.deviceIds()) {
        ReadFormat::MeterResult result;
        result.deviceId = id;
        // The session's id decides which meter is asked, and the subject has to follow it so that
        // the line speaks of the same meter.
        line.session().setDeviceId(id);
        line.setSubject(id);
        result.exitCode = line.readOnce(result.reading, &result.exception);
        // The fault and the message are the line's last ones, so they are copied before the next
        // meter is read.
        result.fault = line.lastFault();
        result.message = line.lastMessage();
        // Later results cannot change a failure already kept: Success, NoAnswer, Success ends as
        // NoAnswer.
        if (exit == ExitCode::Success)
            exit = result.exitCode;
        // A failed meter is kept too, so the output accounts for each id asked.
        results.push_back(std::move(result));
    }
    line.close();
    if (format == QLatin1String("table"))
        CliOutput::data(ReadFormat::tables(results, line.state()));
    else if (format == QLatin1String("json"))
        CliOutput::data(ReadFormat::jsonArray(results, line.state()));
    else
        CliOutput::data(ReadFormat::csvLines(results, openedAt));
    return exit;
}

} // namespace

int runRead(const QStringList& arguments)
{
    const auto tr = [](const char* text) { return QCoreApplication::translate("CliRead", text); };
    QCommandLineParser parser;
    parser.setApplicationDescription(tr("读取一次 42 个寄存器并打印。"));
    CliLine line;
    line.acceptSeveralIds();
    line.addOptions(parser);
    const QCommandLineOption format(QStringList{QStringLiteral("f"), QStringLiteral("format")},
                                    tr("输出格式：table、json 或 csv（终端上默认 table，否则 json）"),
                                    QStringLiteral("format"));
    parser.addOption(format);
    int exit = ExitCode::Success;
    if (!line.parse(parser, arguments, exit))
        return exit;
    const QString chosen = Usage::chosenFormat(parser, format, {QStringLiteral("table"), QStringLiteral("json"),
                                                                QStringLiteral("csv")});
    if (chosen.isEmpty())
        return ExitCode::Usage;

    if (!line.open())
        return ExitCode::PortFailed;
    // Taken once the port is open and handed to the CSV formats as their reference time.
    const qint64 openedAt = lineTimeNowUs();
    if (line.deviceIds().size() > 1)
        return readSeveral(line, chosen, openedAt);
    MeterReading reading;
    const int result = line.readOnce(reading);
    line.close();
    if (result != ExitCode::Success)
        return result;
    if (chosen == QLatin1String("table"))
        CliOutput::data(ReadFormat::table(reading, line.state()));
    else if (chosen == QLatin1String("json"))
        CliOutput::data(ReadFormat::json(reading, line.state()));
    else
        CliOutput::data(ReadFormat::csv(reading, openedAt));
    return ExitCode::Success;
}
