/*
 * Handles what commands share around their arguments: parsing with help, the output format, the
 * exit code list and the report of a usage error. Failures go through fail(), which prints the
 * message and gives the usage exit code.
 */
#include "cli/usage.h"

#include "cli/clioutput.h"
#include "cli/exitcodes.h"

#include <QCoreApplication>

namespace Usage {

QString exitCodesText()
{
    const auto tr = [](const char* text) { return QCoreApplication::translate("Usage", text); };
    return tr("退出码：\n"
              "  0  成功\n"
              "  1  用法错误或数值被拒绝\n"
              "  2  端口无法打开（不存在、被占用或无权限）\n"
              "  3  仪表无应答，或只收到无效的应答\n"
              "  4  仪表拒绝（异常应答）或读回的值不同\n"
              "  5  文件无法读取或写入\n"
              "  6  log --exit-on-alarm：出现报警");
}

// False means the command should end with exitCode, which is Success after help; on true exitCode
// is left untouched.
bool parse(QCommandLineParser& parser, const QStringList& arguments, int& exitCode)
{
    // Makes -period mean --period instead of a row of one-letter options.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help = parser.addHelpOption();
    if (!parser.parse(arguments)) {
        exitCode = fail(parser.errorText());
        return false;
    }
    if (parser.isSet(help)) {
        // The parser names the binary's path; the command's own name is what to type.
        QString help = parser.helpText();
        if (!arguments.isEmpty())
            help.replace(QCoreApplication::arguments().constFirst(), arguments.constFirst());
        CliOutput::data(help + QLatin1Char('\n') + exitCodesText());
        exitCode = ExitCode::Success;
        return false;
    }
    return true;
}

// Without the option, a terminal gets a table and a pipe or file gets JSON. The default is checked
// against allowed as well. An empty result means the error has already been printed.
QString chosenFormat(const QCommandLineParser& parser, const QCommandLineOption& option, const QStringList& allowed)
{
    const QString format = parser.isSet(option)
                               ? parser.value(option)
                               : (CliOutput::stdoutIsTerminal() ? QStringLiteral("table") : QStringLiteral("json"));
    if (allowed.contains(format))
        return format;
    fail(QCoreApplication::translate("Usage", "未知的格式：%1").arg(format));
    return {};
}

int fail(const QString& message)
{
    CliOutput::message(message);
    return ExitCode::Usage;
}

} // namespace Usage
