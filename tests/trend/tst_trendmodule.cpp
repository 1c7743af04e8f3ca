// The trend window as the program gets it: a module loaded from the
// program's own folder when the window is first opened, and a plain message
// when that module is missing. This suite is built beside the program, so it
// finds the module where the program finds it; it links no trend window code.
// The real program is run too, with a probe plugin that clicks its button.

#include "consoletest.h"
#include "proberun.h"

#include "modules/featuremodule.h"
#include "trend/trendcontrols.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// The shared objects mapped into this process.
QStringList mappedLibraries()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return {};
    QStringList files;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        const qsizetype slash = line.indexOf('/');
        if (slash >= 0 && !files.contains(QString::fromUtf8(line.mid(slash))))
            files << QString::fromUtf8(line.mid(slash));
    }
    return files;
}

bool mapsLibrary(const QString& part)
{
    for (const QString& file : mappedLibraries())
        if (file.contains(part))
            return true;
    return false;
}

QPushButton* trendButton(MainWindow* window)
{
    return window->findChild<QPushButton*>(QStringLiteral("趋势图"));
}

const char MissingModuleArgument[] = "--without-module";

// Run in a copy of this program with no module beside it: the trend button
// says so and the program goes on. Prints what the message said.
int runWithoutModule()
{
    TemporaryConfig config;
    Console console;
    if (!console.ready())
        return 2;
    for (int attempt = 0; attempt < 2; ++attempt) {
        QTest::mouseClick(trendButton(console.window.get()), Qt::LeftButton);
        QMessageBox* box = nullptr;
        const bool shown = QTest::qWaitFor([&] {
            box = console->findChild<QMessageBox*>(QStringLiteral("趋势图模块"));
            return box && box->isVisible();
        }, 10000);
        if (!shown || console->trendControls->window())
            return 3;
        std::printf("%s\n%s\n", qPrintable(box->text()), qPrintable(box->informativeText()));
        box->button(QMessageBox::Ok)->click();
        if (!QTest::qWaitFor([&] { return !console->findChild<QMessageBox*>(QStringLiteral("趋势图模块")); }, 10000))
            return 4;
    }
    // Readings still go into the history with the window missing: a read
    // answer of meter 7 (address, function 3, 84 bytes of registers).
    QByteArray answer(89, '\0');
    answer[0] = 7;
    answer[1] = 3;
    answer[2] = 84;
    console->trendControls->onTableRendered(7, answer, 0);
    const std::vector<int> meters = console->trendControls->book().meters();
    std::printf("meters with a history: %d\n", meters.size() == 1 ? meters.front() : -1);
    return console->isVisible() ? 0 : 5;
}

} // namespace

class TestTrendModule : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void chartsOnlyInTheModule_data();
    void chartsOnlyInTheModule();
    void windowComesFromTheModuleBesideTheProgram();
    void missingModuleIsSaidAndTheProgramGoesOn();
    void realProgramOpensItsTrendWindow_data();
    void realProgramOpensItsTrendWindow();

private:
    std::unique_ptr<TemporaryConfig> config_;
};

void TestTrendModule::initTestCase()
{
    config_ = std::make_unique<TemporaryConfig>();
    QVERIFY(config_->isValid());
}

void TestTrendModule::chartsOnlyInTheModule_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("library");
    QTest::addColumn<bool>("needed");
    const QString program = QStringLiteral(METERHOST_PROGRAM);
    const QString module = QStringLiteral(METERHOST_MODULE_BUILD_DIR "/libmeterhost-trend.so");
    QTest::newRow("program without Qt Charts") << program << "libQt6Charts" << false;
    QTest::newRow("program without Qt OpenGL") << program << "libQt6OpenGL" << false;
    QTest::newRow("program with Qt Widgets") << program << "libQt6Widgets" << true;
    QTest::newRow("module with Qt Charts") << module << "libQt6Charts" << true;
}

void TestTrendModule::chartsOnlyInTheModule()
{
    QFETCH(QString, file);
    QFETCH(QString, library);
    QFETCH(bool, needed);
    const QStringList libraries = neededLibraries(file);
    QVERIFY2(!libraries.isEmpty(), qPrintable("readelf -d " + file + " listed nothing"));
    QVERIFY2(needsLibrary(libraries, library) == needed, qPrintable(libraries.join(u' ')));
}

void TestTrendModule::windowComesFromTheModuleBesideTheProgram()
{
    TemporaryConfig::reset();
    Console console;
    QVERIFY(console.ready());
    QVERIFY(!mapsLibrary(QStringLiteral("libQt6Charts")));
    QVERIFY(!mapsLibrary(QStringLiteral("libmeterhost-trend")));

    QTest::mouseClick(trendButton(console.window.get()), Qt::LeftButton);
    QWidget* window = console->trendControls->window();
    QVERIFY(window);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QCOMPARE(window->metaObject()->className(), "TrendWindow");
    QCOMPARE(window->windowTitle(), QStringLiteral("趋势图"));
    QVERIFY(!console->findChild<QMessageBox*>(QStringLiteral("趋势图模块")));
    QVERIFY(mapsLibrary(QStringLiteral("libQt6Charts")));
    // The module file the build put in the program's module folder, nothing else.
    const QString built = QFileInfo(QStringLiteral(METERHOST_MODULE_BUILD_DIR "/libmeterhost-trend.so")).canonicalFilePath();
    QVERIFY(!built.isEmpty());
    QStringList modules;
    for (const QString& file : mappedLibraries())
        if (file.contains(QStringLiteral("libmeterhost-trend")))
            modules << file;
    QCOMPARE(modules, QStringList{built});

    // A second click raises the same window.
    QTest::mouseClick(trendButton(console.window.get()), Qt::LeftButton);
    QCOMPARE(console->trendControls->window(), window);
}

void TestTrendModule::missingModuleIsSaidAndTheProgramGoesOn()
{
    // A copy of this program in a folder with no module folder beside it.
    QTemporaryDir bin;
    QVERIFY(bin.isValid());
    const QString copy = bin.filePath(QFileInfo(QCoreApplication::applicationFilePath()).fileName());
    QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), copy));
    QProcess child;
    child.start(copy, {QString::fromLatin1(MissingModuleArgument)});
    QVERIFY(child.waitForFinished(60000));
    const QString out = QString::fromUtf8(child.readAllStandardOutput());
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
             qPrintable(QString::number(child.exitCode()) + ": " + out + child.readAllStandardError()));
    const QString message = QStringLiteral("趋势图无法打开：它的模块未能载入。");
    QCOMPARE(out.count(message), 2);
    // It names where the module was looked for: the copy's own module folder.
    const QString expected = QDir::cleanPath(bin.path() + QStringLiteral("/" METERHOST_MODULE_DIR "/libmeterhost-trend.so"));
    QVERIFY2(out.contains(expected), qPrintable(out));
    QVERIFY2(out.contains(QStringLiteral("meters with a history: 7\n")), qPrintable(out));
}

void TestTrendModule::realProgramOpensItsTrendWindow_data()
{
    QTest::addColumn<bool>("copied");
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("message");
    QTest::newRow("as built, the module in its folder") << false << "TrendWindow" << "none";
    QTest::newRow("copied alone into another folder") << true << "none" << "趋势图无法打开：它的模块未能载入。";
}

void TestTrendModule::realProgramOpensItsTrendWindow()
{
    QFETCH(bool, copied);
    QFETCH(QString, window);
    QFETCH(QString, message);
    ProbeRun run(QStringLiteral(METERHOST_PROGRAM), copied,
                 {QStringLiteral("趋势图"), QStringLiteral("trendWindow"), QStringLiteral("libmeterhost-trend")});
    QVERIFY2(run.failure.isEmpty(), qPrintable(run.failure));
    const QMap<QString, QString>& report = run.report;
    const QTemporaryDir& work = run.work;
    QCOMPARE(report.value(QStringLiteral("window")), window);
    QCOMPARE(report.value(QStringLiteral("message")), message);
    if (copied) {
        QCOMPARE(report.value(QStringLiteral("module")), QStringLiteral("none"));
        const QString lookedAt = QDir::cleanPath(work.path() + QStringLiteral("/bin/" METERHOST_MODULE_DIR "/libmeterhost-trend.so"));
        QVERIFY2(report.value(QStringLiteral("detail")).contains(lookedAt), qPrintable(report.value(QStringLiteral("detail"))));
    } else {
        const QString built = QFileInfo(QStringLiteral(METERHOST_MODULE_BUILD_DIR "/libmeterhost-trend.so")).canonicalFilePath();
        QCOMPARE(report.value(QStringLiteral("module")), built);
    }
}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc == 2 && qstrcmp(argv[1], MissingModuleArgument) == 0)
        return runWithoutModule();
    TestTrendModule test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_trendmodule.moc"
