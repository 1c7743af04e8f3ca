// The .deb as a user gets it: CPack builds it from this build tree, apt-get installs it into
// this machine with its dependencies, the installed program starts from its desktop entry on
// an X server (Xvfb) with a temporary settings folder, shows its window, and exits with 0 when
// the window is closed the way a window manager closes it (WM_DELETE_WINDOW). Then the package
// is removed again. Installing needs root; as another user the suite is skipped.
#include "packagetest.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

const QString appId = QStringLiteral(METERHOST_APP_ID);
const QString package = QStringLiteral("meterhost");
const QString python = QStringLiteral("/usr/bin/python3");

QProcessEnvironment aptEnvironment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DEBIAN_FRONTEND", "noninteractive");
    return env;
}

// Another developer's apt-get may hold the lock for a while: wait for it, not fail.
const QStringList aptOptions{"-y", "-q", "-o", "DPkg::Lock::Timeout=120"};

bool packageInstalled()
{
    const CommandResult status = runCommand("dpkg-query", {"-W", "-f=${Status}", package});
    return status.finished && status.exitCode == 0 && status.out.endsWith(QLatin1String(" installed"));
}

// "key value" lines of x11window.py.
QMap<QString, QString> keyedLines(const QString& text)
{
    QMap<QString, QString> keys;
    for (const QString& line : text.split(u'\n', Qt::SkipEmptyParts))
        keys.insert(line.section(u' ', 0, 0), line.section(u' ', 1));
    return keys;
}

} // namespace

class TestDebPackage : public QObject {
    Q_OBJECT
public:
    ~TestDebPackage() override;

private slots:
    void initTestCase();
    void controlFields_data();
    void controlFields();
    void installedFiles_data();
    void installedFiles();
    void startsAndExitsWithZeroWhenClosed();
    void loadsItsMqttModuleWhenPublishing();
    void cliRunsWithoutADisplay();
    void cleanupTestCase();

private:
    bool removePackage();
    bool lockMachine(int seconds);

    int lockFd_ = -1;
    QTemporaryDir work_;
    QString deb_;
    bool installedByUs_ = false;
};

TestDebPackage::~TestDebPackage()
{
    // A failed check leaves cleanupTestCase to remove the package; this catches the rest.
    if (installedByUs_)
        removePackage();
    if (lockFd_ >= 0)
        ::close(lockFd_);
}

// Another build tree's run of this suite (another developer on the machine) installs and
// removes the same package: wait for it to finish. The kernel drops the lock of a process
// that dies.
bool TestDebPackage::lockMachine(int seconds)
{
    lockFd_ = ::open(DEB_LOCK, O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (lockFd_ < 0)
        return false;
    QDeadlineTimer deadline(seconds * 1000);
    while (::flock(lockFd_, LOCK_EX | LOCK_NB) != 0) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(200);
    }
    return true;
}

bool TestDebPackage::removePackage()
{
    const CommandResult purge = runCommand("apt-get", aptOptions + QStringList{"purge", package}, 180000, aptEnvironment());
    if (!purge.finished || purge.exitCode != 0) {
        qWarning("apt-get purge failed: %s", qPrintable(purge.describe()));
        return false;
    }
    installedByUs_ = false;
    QFile::remove(QStringLiteral(DEB_MARK));
    return true;
}

void TestDebPackage::initTestCase()
{
    if (::geteuid() != 0)
        QSKIP("installs a package into this machine: runs as root only");
    for (const char* tool : {"apt-get", "dpkg-query", "dpkg-deb", "Xvfb"})
        QVERIFY2(!QStandardPaths::findExecutable(tool).isEmpty(), qPrintable(QString(tool) + " missing: scripts/deps.sh installs it"));
    const CommandResult xlib = runCommand(python, {X11WINDOW_PY, "check"});
    QVERIFY2(xlib.finished && xlib.exitCode == 0, qPrintable("libX11 does not load: " + xlib.describe()));
    QVERIFY2(lockMachine(150), "another run of this suite held " DEB_LOCK " for 150 s");

    if (packageInstalled()) {
        // Only a package that this suite installed and failed to remove is replaced.
        if (!QFileInfo::exists(QStringLiteral(DEB_MARK)))
            QSKIP("meterhost is installed on this machine; the suite does not replace it");
        QVERIFY(removePackage());
    }

    QVERIFY(work_.isValid());
    // apt fetches a local .deb as its own unprivileged user, which must be able to read it.
    QFile::setPermissions(work_.path(), QFile::permissions(work_.path()) | QFile::ReadOther | QFile::ExeOther);
    const QString out = work_.filePath("deb");
    const CommandResult cpack = runCommand(QStringLiteral(CPACK_COMMAND_PATH),
        {"-G", "DEB", "-B", out, "--config", QStringLiteral(PROJECT_BINARY_DIR "/CPackConfig.cmake")}, 180000);
    QVERIFY2(cpack.finished && cpack.exitCode == 0, qPrintable(cpack.describe()));
    const QStringList debs = QDir(out).entryList({"*.deb"}, QDir::Files);
    QCOMPARE(debs.size(), 1);
    deb_ = QDir(out).filePath(debs.first());

    QFile mark(QStringLiteral(DEB_MARK));
    QVERIFY(mark.open(QIODevice::WriteOnly));
    mark.close();
    installedByUs_ = true;
    const CommandResult install = runCommand("apt-get",
        aptOptions + QStringList{"install", "--no-install-recommends", deb_}, 180000, aptEnvironment());
    QVERIFY2(install.finished && install.exitCode == 0, qPrintable(install.describe()));
    QVERIFY(packageInstalled());
}

void TestDebPackage::controlFields_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("part");
    // The libraries the program links, found in the binary by dpkg-shlibdeps.
    QTest::newRow("Depends libqt6widgets6") << "Depends" << "libqt6widgets6";
    QTest::newRow("Depends libqt6serialport6") << "Depends" << "libqt6serialport6";
    // Loaded at run time, so named by hand: without it the Chinese texts show as boxes.
    QTest::newRow("Depends fonts-wqy-microhei") << "Depends" << "fonts-wqy-microhei";
    // Qt's own Chinese texts (file dialogs, standard buttons), loaded by the window.
    QTest::newRow("Depends qt6-translations-l10n") << "Depends" << "qt6-translations-l10n";
    // The trend window's module links Qt Charts; the program itself does not.
    QTest::newRow("Depends libqt6charts6") << "Depends" << "libqt6charts6";
    QTest::newRow("Description dialout") << "Description" << "dialout";
#ifdef MQTT_MODULE_INSTALLED
    // What the MQTT module links (libmosquitto the command line too), found the same way
    // though the program does not link them.
    QTest::newRow("Depends libmosquitto1") << "Depends" << "libmosquitto1";
    QTest::newRow("Depends libqt6keychain1") << "Depends" << "libqt6keychain1";
#endif
}

void TestDebPackage::controlFields()
{
    QFETCH(QString, field);
    QFETCH(QString, part);
    const CommandResult value = runCommand("dpkg-deb", {"--field", deb_, field});
    QVERIFY2(value.finished && value.exitCode == 0, qPrintable(value.describe()));
    QVERIFY2(value.out.contains(part), qPrintable(field + ": " + value.out));
}

void TestDebPackage::installedFiles_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("program") << "/usr/bin/meterhost";
    QTest::newRow("desktop entry") << "/usr/share/applications/" + appId + ".desktop";
    QTest::newRow("metainfo") << "/usr/share/metainfo/" + appId + ".metainfo.xml";
    QTest::newRow("icon 48x48") << "/usr/share/icons/hicolor/48x48/apps/" + appId + ".png";
    QTest::newRow("icon scalable") << "/usr/share/icons/hicolor/scalable/apps/" + appId + ".svg";
    QTest::newRow("trend window's module") << QStringLiteral(METERHOST_MODULE_PATH);
    QTest::newRow("command-line program") << "/usr/bin/meterhost-cli";
    QTest::newRow("its manual") << "/usr/share/man/man1/meterhost-cli.1";
    QTest::newRow("its bash completion") << "/usr/share/bash-completion/completions/meterhost-cli";
    QTest::newRow("example unit") << "/usr/share/doc/meterhost/examples/meterhost-cli-log@.service";
#ifdef MQTT_MODULE_INSTALLED
    QTest::newRow("MQTT module") << MQTT_MODULE_INSTALLED;
#endif
}

void TestDebPackage::installedFiles()
{
    QFETCH(QString, path);
    const CommandResult owner = runCommand("dpkg-query", {"--search", path});
    QVERIFY2(owner.finished && owner.exitCode == 0, qPrintable(owner.describe()));
    QCOMPARE(owner.out.section(u':', 0, 0), package);
    QVERIFY(QFileInfo::exists(path));
}

void TestDebPackage::startsAndExitsWithZeroWhenClosed()
{
    // Started as the menu starts it: the desktop entry's Exec, looked up on PATH.
    const QMap<QString, QString> entry = readDesktopEntry("/usr/share/applications/" + appId + ".desktop");
    const QString program = QStandardPaths::findExecutable(entry.value("Exec").section(u' ', 0, 0), {"/usr/bin"});
    QVERIFY2(!program.isEmpty(), qPrintable(entry.value("Exec")));

    QProcess xvfb;
    xvfb.start("Xvfb", {"-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"});
    const auto stopXvfb = qScopeGuard([&] {
        xvfb.terminate();
        if (!xvfb.waitForFinished(10000))
            xvfb.kill();
        xvfb.waitForFinished();
    });
    QVERIFY2(xvfb.waitForStarted(), qPrintable(xvfb.errorString()));
    QVERIFY2(xvfb.waitForReadyRead(30000), "Xvfb gave no display number");
    const QString display = u':' + QString::fromLatin1(xvfb.readLine()).trimmed();

    QVERIFY(QDir(work_.path()).mkpath("config"));
    QVERIFY(QDir(work_.path()).mkpath("runtime"));
    QFile::setPermissions(work_.filePath("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", display);
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("XDG_CONFIG_HOME", work_.filePath("config"));
    env.insert("XDG_RUNTIME_DIR", work_.filePath("runtime"));

    QProcess app;
    app.setProcessEnvironment(env);
    app.start(program, {});
    const auto stopApp = qScopeGuard([&] {
        if (app.state() != QProcess::NotRunning) {
            app.kill();
            app.waitForFinished();
        }
    });
    QVERIFY2(app.waitForStarted(), qPrintable(app.errorString()));

    const CommandResult found = runCommand(python, {X11WINDOW_PY, "find", QString::number(app.processId()), "60"}, 90000, env);
    QVERIFY2(found.finished && found.exitCode == 0,
             qPrintable(found.describe() + "\nprogram: " + QString::fromUtf8(app.readAllStandardError())));
    const QMap<QString, QString> window = keyedLines(found.out);
    QCOMPARE(window.value("title"), QStringLiteral("[Quorvel]QRVL_PM2高精度仪表Modbus协议上位机控制程序v2021.9.28"));
    QCOMPARE(window.value("class"), entry.value("StartupWMClass"));
    QCOMPARE(app.state(), QProcess::Running);

    const CommandResult closed = runCommand(python, {X11WINDOW_PY, "close", window.value("window")}, 30000, env);
    QVERIFY2(closed.finished && closed.exitCode == 0, qPrintable(closed.describe()));
    QVERIFY2(app.waitForFinished(30000), "the program still runs 30 s after its window was closed");
    QCOMPARE(app.exitStatus(), QProcess::NormalExit);
    QCOMPARE(app.exitCode(), 0);
}

void TestDebPackage::loadsItsMqttModuleWhenPublishing()
{
#ifndef MQTT_MODULE_INSTALLED
    QSKIP("built without MQTT");
#else
    // Publishing on in the settings (to a port nobody listens on): the installed program
    // loads its module from its own library folder at start.
    QTemporaryDir config;
    QVERIFY(config.isValid());
    QFile conf(config.filePath("QRVL_PM4.conf"));
    QVERIFY(conf.open(QIODevice::WriteOnly | QIODevice::Text));
    conf.write("[mqtt]\nenabled=true\nurl=mqtt://127.0.0.1:9\n");
    conf.close();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_CONFIG_HOME", config.path());
    QProcess app;
    app.setProcessEnvironment(env);
    app.start("/usr/bin/meterhost", {});
    const auto stopApp = qScopeGuard([&] {
        app.kill();
        app.waitForFinished();
    });
    QVERIFY2(app.waitForStarted(), qPrintable(app.errorString()));
    const auto mapped = [&] {
        QFile maps(QStringLiteral("/proc/%1/maps").arg(app.processId()));
        return maps.open(QIODevice::ReadOnly) ? maps.readAll() : QByteArray();
    };
    QTRY_VERIFY_WITH_TIMEOUT(mapped().contains(MQTT_MODULE_INSTALLED), 30000);
    QVERIFY(mapped().contains("libmosquitto"));
    QCOMPARE(app.state(), QProcess::Running);
#endif
}

void TestDebPackage::cliRunsWithoutADisplay()
{
    // The example unit starts the packaged program, which needs no display.
    QFile unit("/usr/share/doc/meterhost/examples/meterhost-cli-log@.service");
    QVERIFY(unit.open(QIODevice::ReadOnly | QIODevice::Text));
    QVERIFY2(unit.readAll().contains("\nExecStart=/usr/bin/meterhost-cli log "), "the unit's ExecStart is not /usr/bin/meterhost-cli log");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    env.insert("XDG_CONFIG_HOME", work_.filePath("config"));
    const CommandResult help = runCommand("/usr/bin/meterhost-cli", {"read", "--help"}, 30000, env);
    QVERIFY2(help.finished && help.exitCode == 0, qPrintable(help.describe()));
    QVERIFY(help.out.contains("--port"));
    const CommandResult missing = runCommand("/usr/bin/meterhost-cli", {"read", "--port", work_.filePath("no-tty")}, 30000, env);
    QVERIFY2(missing.finished && missing.exitCode == 2, qPrintable(missing.describe()));
}

void TestDebPackage::cleanupTestCase()
{
    if (!installedByUs_)
        return;
    QVERIFY(removePackage());
    QVERIFY(!packageInstalled());
    QVERIFY(!QFileInfo::exists("/usr/bin/meterhost"));
    QVERIFY(!QFileInfo::exists("/usr/bin/meterhost-cli"));
    QVERIFY(!QFileInfo::exists("/usr/share/applications/" + appId + ".desktop"));
}

QTEST_GUILESS_MAIN(TestDebPackage)
#include "tst_debpackage.moc"
