// What `cmake --install` leaves in a fresh prefix: the program, a desktop entry and AppStream
// metadata that the freedesktop validators accept and that name each other, the program and
// the icons, and icons whose pixels match the size their folder promises. Beside them the
// command-line program with a manual and a bash completion that know each of its commands
// and options, and an example systemd unit that systemd-analyze accepts.
#include "packagetest.h"
#include "unitfile.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

namespace {

const QString appId = QStringLiteral(METERHOST_APP_ID);

// The texts and elements of the metadata this suite looks at, by element path.
struct Metainfo {
    QMap<QString, QStringList> texts; // "component/id" -> its texts, in order
    QStringList elements;              // every element's path, texts or not
    QString launchableType;
};

Metainfo readMetainfo(const QString& path)
{
    Metainfo info;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return info;
    QXmlStreamReader xml(&file);
    QStringList where;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            where << xml.name().toString();
            if (xml.name() == QLatin1String("launchable"))
                info.launchableType = xml.attributes().value(QLatin1String("type")).toString();
            // Only the untranslated texts: names and summaries come in two languages.
            if (xml.attributes().hasAttribute(QLatin1String("xml:lang")))
                where.last() += QStringLiteral("@lang");
            info.elements << where.join(u'/');
        } else if (xml.isEndElement()) {
            where.removeLast();
        } else if (xml.isCharacters() && !xml.isWhitespace()) {
            info.texts[where.join(u'/')] << xml.text().toString().simplified();
        }
    }
    if (xml.hasError())
        return {};
    return info;
}

QProcessEnvironment withoutDisplay()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "LANGUAGE", "LC_ALL"})
        env.remove(QString::fromLatin1(name));
    env.insert("LANG", "C.UTF-8");
    return env;
}

// The options a --help lists: "-p, --port <port>" gives -p and --port.
QSet<QString> helpOptions(const QString& help)
{
    QSet<QString> options;
    static const QRegularExpression option(QStringLiteral(R"(^  (?:(-\w), )?(--[\w-]+))"));
    for (const QString& line : help.split(u'\n')) {
        const QRegularExpressionMatch match = option.match(line);
        if (!match.hasMatch())
            continue;
        if (!match.captured(1).isEmpty())
            options << match.captured(1);
        options << match.captured(2);
    }
    return options;
}

} // namespace

class TestInstallTree : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void desktopEntryValidates();
    void desktopEntryNamesTheProgramAndItsIcon();
    void metainfoValidates();
    void metainfoMatchesTheDesktopEntry();
    void pngIcons_data();
    void pngIcons();
    void scalableIcon();
    void cliRunsWithoutADisplay();
    void cliManualHasNoWarnings();
    void cliManualNamesEveryCommandAndOption();
    void cliCompletionOffersEveryCommandAndOption();
    void cliUnitVerifies();
    void cliUnitFollowsTheAdapter();
    void moduleWhereTheProgramLooks_data();
    void moduleWhereTheProgramLooks();

private:
    QString cli() const { return installed("bin/meterhost-cli"); }
    QString manual() const { return installed("share/man/man1/meterhost-cli.1"); }
    QString unit() const { return installed("share/doc/meterhost/examples/meterhost-cli-log@.service"); }
    // The commands meterhost-cli --help lists, and the options of each.
    QMap<QString, QSet<QString>> cliOptions();
    QString installed(const QString& relative) const { return prefix_.filePath(relative); }
    QString desktopFile() const { return installed("share/applications/" + appId + ".desktop"); }
    QString metainfoFile() const { return installed("share/metainfo/" + appId + ".metainfo.xml"); }

    QTemporaryDir prefix_;
};

void TestInstallTree::initTestCase()
{
    QVERIFY(prefix_.isValid());
    const CommandResult install = runCommand(QStringLiteral(CMAKE_COMMAND_PATH),
        {"--install", QStringLiteral(PROJECT_BINARY_DIR), "--prefix", prefix_.path()}, 120000);
    QVERIFY2(install.finished && install.exitCode == 0, qPrintable(install.describe()));
}

void TestInstallTree::desktopEntryValidates()
{
    const CommandResult check = runCommand(QStringLiteral("desktop-file-validate"), {desktopFile()});
    QVERIFY2(check.finished, qPrintable(check.err + "\n(scripts/deps.sh installs desktop-file-utils)"));
    // Warnings and hints are printed with exit code 0; they count as faults here.
    QVERIFY2(check.exitCode == 0 && check.out.isEmpty() && check.err.isEmpty(), qPrintable(check.describe()));
}

void TestInstallTree::desktopEntryNamesTheProgramAndItsIcon()
{
    const QMap<QString, QString> entry = readDesktopEntry(desktopFile());
    QCOMPARE(entry.value("Type"), QStringLiteral("Application"));
    QCOMPARE(entry.value("Name"), QStringLiteral("QRVL_PM2 Meter Host"));
    QCOMPARE(entry.value("Name[zh_CN]"), QStringLiteral("QRVL_PM2 高精度仪表上位机"));
    QVERIFY(!entry.value("Comment").isEmpty());
    QVERIFY(!entry.value("Comment[zh_CN]").isEmpty());
    QCOMPARE(entry.value("Categories"), QStringLiteral("Utility;Electronics;"));
    // The icon is looked up in the theme by the desktop id.
    QCOMPARE(entry.value("Icon"), appId);

    // Exec names a program that was installed to bin/ (the menu finds it on PATH).
    const QString exec = entry.value("Exec").section(u' ', 0, 0);
    QVERIFY(!exec.isEmpty() && !exec.contains(u'/'));
    const QFileInfo program(installed("bin/" + exec));
    QVERIFY2(program.isFile() && program.isExecutable(), qPrintable(program.filePath()));
    // An X11 dock matches windows to the entry by their class, which Qt takes from the
    // program's file name.
    QCOMPARE(entry.value("StartupWMClass"), exec);
}

void TestInstallTree::metainfoValidates()
{
    const CommandResult check = runCommand(QStringLiteral("appstreamcli"), {"validate", "--no-net", metainfoFile()});
    QVERIFY2(check.finished, qPrintable(check.err + "\n(scripts/deps.sh installs appstream)"));
    QVERIFY2(check.exitCode == 0, qPrintable(check.describe()));
}

void TestInstallTree::metainfoMatchesTheDesktopEntry()
{
    const Metainfo info = readMetainfo(metainfoFile());
    const auto text = [&](const QString& path) { return info.texts.value(path).join(u' '); };
    QCOMPARE(text("component/id"), appId);
    QCOMPARE(info.launchableType, QStringLiteral("desktop-id"));
    QCOMPARE(text("component/launchable"), QFileInfo(desktopFile()).fileName());

    const QMap<QString, QString> entry = readDesktopEntry(desktopFile());
    QCOMPARE(text("component/name"), entry.value("Name"));
    QCOMPARE(text("component/provides/binary"), entry.value("Exec").section(u' ', 0, 0));
    QVERIFY(!text("component/summary").isEmpty());
    QVERIFY(info.elements.contains("component/content_rating"));
    QVERIFY2(text("component/description/p").contains(QLatin1String("dialout")),
             "the description tells about the dialout group");

    // The screenshots are the README's pictures, by their path in the repository.
    const QStringList images = info.texts.value("component/screenshots/screenshot/image");
    QVERIFY(!images.isEmpty());
    const QString raw = QStringLiteral(METERHOST_RAW_URL) + u'/';
    for (const QString& url : images) {
        QVERIFY2(url.startsWith(raw), qPrintable(url));
        const QString inRepository = url.mid(raw.size());
        QVERIFY2(QFileInfo::exists(QStringLiteral(PROJECT_SOURCE_DIR) + u'/' + inRepository), qPrintable(inRepository));
    }
}

void TestInstallTree::pngIcons_data()
{
    QTest::addColumn<int>("size");
    QTest::newRow("48x48") << 48;
    QTest::newRow("128x128") << 128;
    QTest::newRow("256x256") << 256;
}

void TestInstallTree::pngIcons()
{
    QFETCH(int, size);
    const QString path = installed(QStringLiteral("share/icons/hicolor/%1x%1/apps/").arg(size) + appId + ".png");
    const QImage image(path);
    QVERIFY2(!image.isNull(), qPrintable(path));
    QCOMPARE(image.size(), QSize(size, size));
    QVERIFY(image.hasAlphaChannel());
}

void TestInstallTree::scalableIcon()
{
    QFile file(installed("share/icons/hicolor/scalable/apps/" + appId + ".svg"));
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
    QXmlStreamReader xml(&file);
    while (!xml.atEnd() && !xml.isStartElement())
        xml.readNext();
    QCOMPARE(xml.name().toString(), QStringLiteral("svg"));
    // A square picture: the theme scales it into square cells.
    const QStringList box = xml.attributes().value(QLatin1String("viewBox")).toString().split(u' ');
    QCOMPARE(box.size(), 4);
    QCOMPARE(box[2], box[3]);
    while (!xml.atEnd())
        xml.readNext();
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
}

void TestInstallTree::cliRunsWithoutADisplay()
{
    const QFileInfo program(cli());
    QVERIFY2(program.isFile() && program.isExecutable(), qPrintable(program.filePath()));
    const CommandResult version = runCommand(cli(), {"--version"}, 30000, withoutDisplay());
    QVERIFY2(version.finished && version.exitCode == 0, qPrintable(version.describe()));
    QCOMPARE(version.out.trimmed(), QStringLiteral("meterhost-cli " METERHOST_VERSION));
}

QMap<QString, QSet<QString>> TestInstallTree::cliOptions()
{
    QMap<QString, QSet<QString>> commands;
    const CommandResult overview = runCommand(cli(), {"--help"}, 30000, withoutDisplay());
    if (!overview.finished || overview.exitCode != 0)
        return commands;
    const QString listed = overview.out.section(QStringLiteral("Commands:\n"), 1).section(QStringLiteral("\n\n"), 0, 0);
    for (const QString& line : listed.split(u'\n', Qt::SkipEmptyParts)) {
        const QString name = line.trimmed().section(u' ', 0, 0);
        const CommandResult help = runCommand(cli(), {name, "--help"}, 30000, withoutDisplay());
        commands.insert(name, help.exitCode == 0 ? helpOptions(help.out) : QSet<QString>{});
    }
    return commands;
}

void TestInstallTree::cliManualHasNoWarnings()
{
    const CommandResult groff = runCommand("groff", {"-man", "-ww", "-z", manual()});
    QVERIFY2(groff.finished, qPrintable(groff.err + "\n(scripts/deps.sh installs groff-base)"));
    QVERIFY2(groff.exitCode == 0 && groff.out.isEmpty() && groff.err.isEmpty(), qPrintable(groff.describe()));
    QProcessEnvironment env = withoutDisplay();
    env.insert("MANWIDTH", "80");
    const CommandResult man = runCommand("man", {"--warnings", "-l", manual()}, 60000, env);
    QVERIFY2(man.finished, qPrintable(man.err + "\n(scripts/deps.sh installs man-db)"));
    QVERIFY2(man.exitCode == 0 && man.err.isEmpty(), qPrintable(man.describe()));
    QVERIFY(man.out.contains("meterhost-cli"));
}

void TestInstallTree::cliManualNamesEveryCommandAndOption()
{
    const QMap<QString, QSet<QString>> commands = cliOptions();
    QVERIFY(commands.size() >= 8);
    // Rendered as plain ASCII without overstrike, so "\-\-port" reads --port.
    const CommandResult text = runCommand("groff", {"-man", "-Tascii", "-P-cbou", manual()});
    QVERIFY2(text.finished && text.exitCode == 0, qPrintable(text.describe()));
    const QStringList lines = text.out.split(u'\n');
    for (auto command = commands.cbegin(); command != commands.cend(); ++command) {
        // Each command has a subsection of its own under COMMANDS.
        const bool heading = std::any_of(lines.begin(), lines.end(), [&](const QString& line) {
            return line.startsWith("   " + command.key()) && !line.startsWith("    ");
        });
        QVERIFY2(heading, qPrintable("no subsection for " + command.key()));
        QVERIFY2(!command.value().isEmpty(), qPrintable(command.key() + " --help lists no option"));
        for (const QString& option : command.value()) {
            const QRegularExpression named("(^|[\\s,\\[|(])" + QRegularExpression::escape(option) + "\\b");
            QVERIFY2(text.out.contains(named), qPrintable(command.key() + ": " + option + " is not in the manual"));
        }
    }
    const qsizetype exits = lines.indexOf("EXIT STATUS");
    QVERIFY(exits > 0);
    const QString exitSection = lines.mid(exits, 25).join(u'\n');
    for (int code = 0; code <= 5; ++code)
        QVERIFY2(exitSection.contains(QRegularExpression(QStringLiteral("\\n       %1\\s").arg(code))), qPrintable(exitSection));
    for (const char* file : {"QRVL_PM4.conf", "meterhost-cli-log@.service", "bash-completion"})
        QVERIFY2(text.out.contains(QLatin1String(file)), file);
}

void TestInstallTree::cliCompletionOffersEveryCommandAndOption()
{
    const QString completion = installed("share/bash-completion/completions/meterhost-cli");
    QVERIFY(QFileInfo::exists(completion));
    const QMap<QString, QSet<QString>> commands = cliOptions();
    QVERIFY(commands.size() >= 8);
    // What bash offers after "meterhost-cli WORDS...", as a user's Tab would.
    const auto offered = [&](const QStringList& words) {
        QStringList quoted;
        for (const QString& word : words)
            quoted << u'\'' + word + u'\'';
        const QString script = QStringLiteral("source '%1'; COMP_WORDS=(meterhost-cli %2); COMP_CWORD=%3; _meterhost_cli; "
                                              "printf '%s\\n' \"${COMPREPLY[@]}\"")
                                   .arg(completion, quoted.join(u' '))
                                   .arg(words.size());
        const CommandResult bash = runCommand("bash", {"--norc", "--noprofile", "-c", script});
        if (!bash.finished || bash.exitCode != 0 || !bash.err.isEmpty())
            return QSet<QString>{QStringLiteral("(bash failed: %1)").arg(bash.describe())};
        const QStringList replies = bash.out.split(u'\n', Qt::SkipEmptyParts);
        return QSet<QString>(replies.begin(), replies.end());
    };
    QSet<QString> names(commands.keyBegin(), commands.keyEnd());
    QCOMPARE(offered({""}), (names + QSet<QString>{"--help", "--version"}));
    for (auto command = commands.cbegin(); command != commands.cend(); ++command) {
        QCOMPARE(offered({command.key(), "-"}), command.value());
    }
    QCOMPARE(offered({"read", "--format", ""}), (QSet<QString>{"table", "json", "csv"}));
    QCOMPARE(offered({"scan", "--format", "j"}), QSet<QString>{"json"});
    QCOMPARE(offered({"log", "--baud", "1"}), (QSet<QString>{"14400", "19200", "115200"}));
}

void TestInstallTree::cliUnitVerifies()
{
    QVERIFY2(QFileInfo::exists(unit()), qPrintable(unit()));
    // The instance names an adapter by its stable path, escaped as systemd-escape --path does.
    const CommandResult escaped = runCommand("systemd-escape", {"--path", "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10K1234-if00-port0"});
    QVERIFY2(escaped.finished && escaped.exitCode == 0, qPrintable(escaped.describe() + "\n(scripts/deps.sh installs systemd)"));
    const QString instance = QFileInfo(unit()).absolutePath() + "/meterhost-cli-log@" + escaped.out.trimmed() + ".service";
    // man(1) must find the manual the unit's Documentation= names: the one installed here.
    QProcessEnvironment env = withoutDisplay();
    env.insert("MANPATH", installed("share/man"));
    env.insert("SYSTEMD_LOG_LEVEL", "notice");
    const CommandResult verify = runCommand("systemd-analyze", {"verify", instance}, 60000, env);
    QVERIFY2(verify.finished, qPrintable(verify.err + "\n(scripts/deps.sh installs systemd)"));
    // Unknown keys and values are warnings with exit code 0; they count as faults here.
    QVERIFY2(verify.exitCode == 0 && verify.out.isEmpty() && verify.err.isEmpty(), qPrintable(verify.describe()));
}

void TestInstallTree::cliUnitFollowsTheAdapter()
{
    const QMap<QString, QStringList> keys = readUnit(unit());
    QVERIFY2(!keys.isEmpty(), qPrintable(unit()));
    // Started once the adapter's device unit is there, stopped when it goes.
    QCOMPARE(keys.value("Unit/BindsTo"), QStringList{"%i.device"});
    QCOMPARE(keys.value("Unit/After"), QStringList{"%i.device"});
    QCOMPARE(keys.value("Install/WantedBy"), QStringList{"%i.device"});
    QCOMPARE(keys.value("Service/Restart"), QStringList{"on-failure"});
    // The installed program, logging the instance's device (%f: "/" and the unescaped instance).
    const QStringList exec = keys.value("Service/ExecStart").value(0).split(u' ', Qt::SkipEmptyParts);
    QVERIFY2(exec.size() >= 4, qPrintable(exec.join(u' ')));
    QCOMPARE(exec[0], cli());
    QCOMPARE(exec[1], QStringLiteral("log"));
    QCOMPARE(exec.mid(exec.indexOf("--port"), 2), (QStringList{"--port", "%f"}));
    QVERIFY(keys.value("Service/SupplementaryGroups").contains("dialout"));
    // An example, enabled by no one: no unit file anywhere but among the examples.
    QDirIterator files(prefix_.path(), {"*.service"}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        QVERIFY2(path.contains("/share/doc/meterhost/examples/"), qPrintable(path));
    }
}

QTEST_GUILESS_MAIN(TestInstallTree)
// The program loads its feature modules from a folder fixed relative to its
// own: the install puts each module there.
void TestInstallTree::moduleWhereTheProgramLooks_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("trend window") << QStringLiteral("libmeterhost-trend.so");
#ifdef MQTT_MODULE_FILE
    QTest::newRow("MQTT") << QStringLiteral(MQTT_MODULE_FILE);
#endif
}

void TestInstallTree::moduleWhereTheProgramLooks()
{
    QFETCH(QString, file);
    const QFileInfo module(QDir::cleanPath(installed("bin/" METERHOST_MODULE_DIR "/" + file)));
    QVERIFY2(module.isFile(), qPrintable(module.filePath()));
    QVERIFY2(module.canonicalFilePath().startsWith(QDir(prefix_.path()).canonicalPath() + u'/'),
             qPrintable(module.canonicalFilePath()));
}

#include "tst_installtree.moc"
