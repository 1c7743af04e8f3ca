#include "cli/cliline.h"
#include "cli/clioutput.h"
#include "cli/exitcodes.h"
#include "cli/readformat.h"
#include "cli/usage.h"
#include "link/linetime.h"

#include <QCoreApplication>

int runRead(const QStringList& arguments)
{
    const auto tr = [](const char* text) { return QCoreApplication::translate("CliRead", text); };
    QCommandLineParser parser;
    parser.setApplicationDescription(tr("读取一次 42 个寄存器并打印。"));
    CliLine line;
    line.addOptions(parser);
    const QCommandLineOption format(QStringList{QStringLiteral("f"), QStringLiteral("format")},
                                    tr("输出格式：table、json 或 csv（终端上默认 table，否则 json）"),
                                    QStringLiteral("format"));
    parser.addOption(format);
    int exit = ExitCode::Success;
    if (!Usage::parse(parser, arguments, exit))
        return exit;
    if (!line.takeOptions(parser))
        return Usage::fail(line.error());
    const QString chosen = Usage::chosenFormat(parser, format, {QStringLiteral("table"), QStringLiteral("json"),
                                                                QStringLiteral("csv")});
    if (chosen.isEmpty())
        return ExitCode::Usage;

    if (!line.open())
        return ExitCode::PortFailed;
    const qint64 openedAt = lineTimeNowUs();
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
