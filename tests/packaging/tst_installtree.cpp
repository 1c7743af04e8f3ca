// What `cmake --install` leaves in a fresh prefix: the program, a desktop entry and AppStream
// metadata that the freedesktop validators accept and that name each other, the program and
// the icons, and icons whose pixels match the size their folder promises.
#include "packagetest.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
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

private:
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

QTEST_GUILESS_MAIN(TestInstallTree)
#include "tst_installtree.moc"
