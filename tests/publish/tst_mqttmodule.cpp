// The window's MQTT as the program gets it: a module file in the program's
// own folder, loaded when the button is first used or at start when
// publishing is on; and a program without the file that says so and goes on.
// This suite links none of the MQTT code: it is built into a folder of its
// own (bin/), and the module's folder beside it is laid out as installed
// (../LIBDIR/meterhost), where each test puts or takes the built module. The
// built program itself is run too, with a probe that clicks its button.

#include "faultrig.h"
#include "proberun.h"
#include "testbroker.h"
#include "windowrig.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QtTest>

#include <memory>

namespace {

QString moduleFolder()
{
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../" METERHOST_LIBDIR "/meterhost"));
}

QString installedModule()
{
    return moduleFolder() + QStringLiteral("/" MQTT_MODULE_FILE);
}

bool putModule(bool there)
{
    QFile::remove(installedModule());
    if (!there)
        return !QFileInfo::exists(installedModule());
    return QDir().mkpath(moduleFolder()) && QFile::copy(QStringLiteral(MQTT_MODULE_PATH), installedModule());
}

void rememberMqtt(bool enabled, int port)
{
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("QRVL_PM4"));
    settings.beginGroup(QStringLiteral("mqtt"));
    settings.setValue(QStringLiteral("enabled"), enabled ? QStringLiteral("true") : QStringLiteral("false"));
    settings.setValue(QStringLiteral("url"), QStringLiteral("mqtt://127.0.0.1:%1").arg(port));
    settings.setValue(QStringLiteral("prefix"), QStringLiteral("mod"));
    settings.endGroup();
}

// The files this process has mapped (the dynamic loader's own account).
QString mappedFiles()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromLocal8Bit(maps.readAll());
}

QPushButton* mqttButton(MainWindow* w)
{
    return w->findChild<QPushButton*>(QStringLiteral("mqttButton"));
}

QDialog* shownDialog()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("mqttDialog") && w->isVisible())
            return qobject_cast<QDialog*>(w);
    return nullptr;
}

// The window on a frozen meter-sim, opened with the module there or not and
// the [mqtt] settings given.
struct Opened {
    MeterSim sim{{QStringLiteral("--frozen")}};
    std::unique_ptr<WindowRig> rig;

    bool open(bool moduleThere, bool enabled, int port)
    {
        if (!putModule(moduleThere) || !sim.started())
            return false;
        rememberMqtt(enabled, port);
        rig = std::make_unique<WindowRig>(sim.device());
        return true;
    }
    MainWindow* window() const { return rig->window.get(); }
};

bool readsOnce(MainWindow* w)
{
    const std::uint64_t before = w->assembly().renderedReplies;
    QTest::mouseClick(w->读取数据, Qt::LeftButton);
    return QTest::qWaitFor([&] { return w->assembly().renderedReplies > before; }, 5000);
}

} // namespace

class TestMqttModule : public QObject {
    Q_OBJECT
private slots:
    void programNeedsNoMqttLibraries_data();
    void programNeedsNoMqttLibraries();
    void missingModuleIsSaidAndTheWindowGoesOn_data();
    void missingModuleIsSaidAndTheWindowGoesOn();
    void loadedOnTheFirstClickOnly();
    void publishesFromTheStartWhenOn();
    void realProgramOpensItsMqttDialog_data();
    void realProgramOpensItsMqttDialog();
};

void TestMqttModule::programNeedsNoMqttLibraries_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("library");
    QTest::addColumn<bool>("needed");
    const QString program = QStringLiteral(METERHOST_PATH);
    const QString module = QStringLiteral(MQTT_MODULE_PATH);
    QTest::newRow("program: libmosquitto") << program << "libmosquitto" << false;
    QTest::newRow("program: libssl") << program << "libssl" << false;
    QTest::newRow("program: libcrypto") << program << "libcrypto" << false;
    QTest::newRow("program: QtKeychain") << program << "libqt6keychain" << false;
    // What the program is spared, the module has.
    QTest::newRow("module: libmosquitto") << module << "libmosquitto" << true;
    QTest::newRow("module: QtKeychain") << module << "libqt6keychain" << true;
}

void TestMqttModule::programNeedsNoMqttLibraries()
{
    QFETCH(QString, file);
    QFETCH(QString, library);
    QFETCH(bool, needed);
    const QStringList libraries = neededLibraries(file);
    QVERIFY2(!libraries.isEmpty(), qPrintable("readelf -d " + file + " listed nothing"));
    QVERIFY2(needsLibrary(libraries, library) == needed, qPrintable(libraries.join(u' ')));
    // Nor through another library: ldd follows what each needs in turn.
    QProcess ldd;
    ldd.start(QStringLiteral("ldd"), {file});
    QVERIFY2(ldd.waitForFinished(30000) && ldd.exitCode() == 0, qPrintable(ldd.readAllStandardError()));
    const QString all = QString::fromLocal8Bit(ldd.readAllStandardOutput());
    QVERIFY2(all.contains(QLatin1String("libQt6Core")), qPrintable(all));
    if (!needed)
        QVERIFY2(!all.contains(QLatin1Char('\t') + library), qPrintable(all));
}

void TestMqttModule::missingModuleIsSaidAndTheWindowGoesOn_data()
{
    QTest::addColumn<bool>("enabledAtStart");
    QTest::newRow("clicked") << false;
    QTest::newRow("publishing on at start") << true;
}

void TestMqttModule::missingModuleIsSaidAndTheWindowGoesOn()
{
    QFETCH(bool, enabledAtStart);
    Opened opened;
    QVERIFY(opened.open(false, enabledAtStart, freePort()));
    MainWindow* w = opened.window();
    QPushButton* button = mqttButton(w);
    QVERIFY(button);
    if (!enabledAtStart) {
        QCOMPARE(button->text(), QStringLiteral("MQTT…"));
        QVERIFY(button->isEnabled());
        button->click();
    }
    QCOMPARE(button->text(), QStringLiteral("MQTT 不可用"));
    QVERIFY(!button->isEnabled());
    QVERIFY2(button->accessibleDescription().contains(QDir::toNativeSeparators(installedModule())),
             qPrintable(button->accessibleDescription()));
    QCOMPARE(button->toolTip(), button->accessibleDescription());
    QVERIFY(!shownDialog());
    QVERIFY(opened.rig->connectMeter());
    QVERIFY(readsOnce(w));
}

void TestMqttModule::loadedOnTheFirstClickOnly()
{
    Opened opened;
    QVERIFY(opened.open(true, false, freePort()));
    MainWindow* w = opened.window();
    QVERIFY(opened.rig->connectMeter());
    QVERIFY(readsOnce(w));
    QVERIFY2(!mappedFiles().contains(QLatin1String(MQTT_MODULE_FILE)), "loaded before it was asked for");
    QVERIFY(!mappedFiles().contains(QLatin1String("libmosquitto")));
    QPushButton* button = mqttButton(w);
    QVERIFY(button);
    button->click();
    QTRY_VERIFY(shownDialog());
    const QString maps = mappedFiles();
    QVERIFY2(maps.contains(installedModule()), qPrintable(maps));
    QVERIFY(maps.contains(QLatin1String("libmosquitto")));
    QVERIFY(button->isEnabled());
    QCOMPARE(button->text(), QStringLiteral("MQTT…"));
    // A second click opens the same dialog, made once.
    shownDialog()->close();
    QTRY_VERIFY(!shownDialog());
    button->click();
    QTRY_VERIFY(shownDialog());
    QCOMPARE(w->findChildren<QDialog*>(QStringLiteral("mqttDialog")).size(), 1);
}

void TestMqttModule::publishesFromTheStartWhenOn()
{
    TestBroker broker;
    QVERIFY(broker.start());
    Subscriber sub(broker, QStringLiteral("mod/#"));
    QVERIFY(sub.ready(broker));
    // Above 10 V is an alarm: the window's alarms go out through the module too.
    QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("QRVL_PM4"))
        .setValue(QStringLiteral("alarms/1/voltageHigh"), QStringLiteral("10"));
    Opened opened;
    QVERIFY(opened.open(true, true, broker.port()));
    MainWindow* w = opened.window();
    QVERIFY(opened.rig->connectMeter());
    QVERIFY(readsOnce(w));
    // meter-sim's serial number names the meter; it reads 12.48 V frozen.
    const QByteArray topic("mod/20210928-3-01234/state");
    QVERIFY(sub.waitFor(topic, 1));
    const QJsonObject state = QJsonDocument::fromJson(sub.on(topic).constFirst().payload).object();
    QCOMPARE(state.value(QStringLiteral("voltage_v")).toDouble(), 12.48);
    const QByteArray events("mod/20210928-3-01234/event");
    QVERIFY(sub.waitFor(events, 1));
    const QJsonObject event = QJsonDocument::fromJson(sub.on(events).constFirst().payload).object();
    QCOMPARE(event.value(QStringLiteral("type")).toString(), QStringLiteral("alarm"));
    QCOMPARE(event.value(QStringLiteral("state")).toString(), QStringLiteral("raised"));
    QVERIFY(!shownDialog());
    QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("QRVL_PM4")).remove(QStringLiteral("alarms"));
}

void TestMqttModule::realProgramOpensItsMqttDialog_data()
{
    QTest::addColumn<bool>("copied");
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("button");
    QTest::newRow("as built, the module in its folder") << false << "MqttDialog" << "MQTT…";
    QTest::newRow("copied alone into another folder") << true << "none" << "MQTT 不可用";
}

void TestMqttModule::realProgramOpensItsMqttDialog()
{
    QFETCH(bool, copied);
    QFETCH(QString, window);
    QFETCH(QString, button);
    ProbeRun run(QStringLiteral(METERHOST_PATH), copied,
                 {QStringLiteral("mqttButton"), QStringLiteral("mqttDialog"), QStringLiteral(MQTT_MODULE_FILE)});
    QVERIFY2(run.failure.isEmpty(), qPrintable(run.failure));
    QCOMPARE(run.report.value(QStringLiteral("window")), window);
    QCOMPARE(run.report.value(QStringLiteral("button")), button);
    if (copied) {
        QCOMPARE(run.report.value(QStringLiteral("module")), QStringLiteral("none"));
        // Where an installed program would have it: ../LIBDIR/meterhost from its bin/.
        const QString lookedAt =
            QDir::cleanPath(run.work.path() + QStringLiteral("/bin/../" METERHOST_LIBDIR "/meterhost/" MQTT_MODULE_FILE));
        QVERIFY2(run.report.value(QStringLiteral("description")).contains(lookedAt),
                 qPrintable(run.report.value(QStringLiteral("description"))));
    } else {
        QCOMPARE(run.report.value(QStringLiteral("module")), QFileInfo(QStringLiteral(MQTT_MODULE_PATH)).canonicalFilePath());
    }
}

int main(int argc, char** argv)
{
    WindowRig::useTemporaryConfig();
    QApplication app(argc, argv);
    TestMqttModule test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_mqttmodule.moc"
