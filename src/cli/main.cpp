/*
 * Picks the language, then answers the general options or passes control to the subcommand named
 * by the first argument. The command's return value becomes the exit status. The language has to
 * be chosen before any text is made, since texts are translated as they are built.
 */
#include "cli/clioutput.h"
#include "cli/command.h"
#include "cli/exitcodes.h"
#include "cli/usage.h"
#include "settings/settingsstore.h"
#include "texts/language.h"

#include <QCoreApplication>
#include <QLocale>
#include <QSettings>

#include <cstring>

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("CliMain", text);
}

QString overview()
{
    QString text = tr("用法：meterhost-cli 命令 [选项]\n\n命令：\n");
    int count = 0;
    const CliCommand* commands = cliCommands(count);
    // Names are padded to 8 columns, enough for the longest, monitor and restore with 7 letters; a
    // longer one would push its summary out of line.
    for (int i = 0; i < count; ++i)
        text += QStringLiteral("  %1  %2\n")
                    .arg(QString::fromLatin1(commands[i].name).leftJustified(8),
                         QCoreApplication::translate("CliCommands", commands[i].summary));
    text += tr("\n每个命令的选项：meterhost-cli 命令 --help\n\n");
    return text + Usage::exitCodesText();
}

// English unless the language setting or the locale says Chinese.
void chooseLanguage()
{
    const auto settings = SettingsStore::openUserSettings();
    const QString stored = settings->value(QStringLiteral("language")).toString().trimmed().toLower();
    // The locale decides unless the setting is exactly zh or en; an empty or unknown setting
    // leaves it in force.
    bool chinese = QLocale::system().language() == QLocale::Chinese;
    if (stored == QLatin1String("zh"))
        chinese = true;
    else if (stored == QLatin1String("en"))
        chinese = false;
    Language::setEnglish(!chinese);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("meterhost-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(METERHOST_VERSION));
    chooseLanguage();

    const QStringList arguments = QCoreApplication::arguments();
    // A bare call prints the same help but counts as a usage error.
    if (arguments.size() < 2 || arguments[1] == QLatin1String("--help") || arguments[1] == QLatin1String("-h")) {
        CliOutput::data(overview());
        return arguments.size() < 2 ? ExitCode::Usage : ExitCode::Success;
    }
    if (arguments[1] == QLatin1String("--version") || arguments[1] == QLatin1String("-v")) {
        CliOutput::data(QStringLiteral("meterhost-cli %1").arg(QCoreApplication::applicationVersion()));
        return ExitCode::Success;
    }
    int count = 0;
    const CliCommand* commands = cliCommands(count);
    for (int i = 0; i < count; ++i) {
        if (arguments[1] == QLatin1String(commands[i].name)) {
            // The parser takes the first entry as the program name. "meterhost-cli write 13 1200"
            // thus becomes "meterhost-cli write", "13", "1200", leaving two positional arguments.
            QStringList rest = arguments;
            rest.removeAt(1);
            rest[0] = QStringLiteral("meterhost-cli %1").arg(arguments[1]);
            return commands[i].run(rest);
        }
    }
    CliOutput::message(tr("未知的命令：%1").arg(arguments[1]));
    // Sent as a message, not as data like the help that was asked for.
    CliOutput::message(overview());
    return ExitCode::Usage;
}
