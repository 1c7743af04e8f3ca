// The alarms through the real window against meter-sim (frozen: 12.48 V,
// 25.3 °C): limits typed in "报警设置…", a crossing made by writing the
// voltage register, the status note, the events file, and the notification
// as a freedesktop notification service on a private session bus gets it.

#include "faultrig.h"
#include "windowrig.h"

#include "alarm/alarmcontrols.h"
#include "alarm/alarmnotifier.h"
#include "multimeter/metergridmodel.h"
#include "multimeter/multimetercontrols.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Made on first use and shared by the whole run: main stores its path as the log folder, and the
// events file in it grows from test to test. Later tests therefore look at its last lines.
QTemporaryDir& logFolder()
{
    static QTemporaryDir dir;
    return dir;
}

// Static, so the process started by startPrivateBus runs on until main stops it.
QProcess& busDaemon()
{
    static QProcess daemon;
    return daemon;
}

// Starts a session bus of the test's own; its address, empty on failure.
QByteArray startPrivateBus()
{
    QProcess& daemon = busDaemon();
    // With --nofork the daemon stays this program's child, so kill in main reaches it.
    // --print-address puts the address on standard output, where it is read below.
    daemon.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                 QStringLiteral("--print-address")});
    if (!daemon.waitForStarted(5000) || !daemon.waitForReadyRead(5000))
        return {};
    return daemon.readLine().trimmed();
}

// Temperature above 45 °C for device 1, as the dialog stores it.
void setTemperatureLimit()
{
    // Callers do this before they build the window, so that the limit is in place when the window
    // starts.
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("QRVL_PM4"));
    settings.setValue(QStringLiteral("alarms/1/temperatureHigh"), QStringLiteral("45"));
}

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// What a desktop's notification daemon would be, as much as the window uses.
class FakeNotifications : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Received {
        QString app;
        QString summary;
        QString body;
        QVariantMap hints;
    };
    QList<Received> received;

public slots:
    // D-Bus matches a call by the slot's name and argument types, so the unused arguments have to
    // stay, in this order.
    uint Notify(const QString& app, uint replacesId, const QString& icon, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints, int timeout)
    {
        Q_UNUSED(replacesId);
        Q_UNUSED(icon);
        Q_UNUSED(actions);
        Q_UNUSED(timeout);
        received.append({app, summary, body, hints});
        // The id is the count so far and thus starts at 1; 0 is no valid id for a notification.
        return uint(received.size());
    }
};

// The tests build a simulator and a window of their own but share the settings, the events file
// and the received notifications. They run in the order declared, and that order matters: the
// crossing test expects an unused log folder, and the last one changes the list of meters.
class TestAlarmWindow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void crossingRaisesAndClears();
    void silentMeterIsAnAlarm();
    void dialogRefusesWhatIsNoLimit_data();
    void dialogRefusesWhatIsNoLimit();
    // Last: it lists meters in the settings, and takes them away again.
    void eachMeterOfSeveral();

private:
    // True once a reply that came after the click has been shown, false after 5 s without one.
    bool readOnce(MainWindow* w);
    // Writes the register as an edit does, then reads the table.
    bool writeAndRead(MainWindow* w, int row, int value);
    // Fields are found by object name, such as voltageLow. The result is true only if OK closed
    // the dialog, so refused input gives false.
    bool typeLimits(MainWindow* w, const QList<QPair<QString, QString>>& fields);

    // Collects over the whole run, so a test that is not the first counts from the size it finds.
    FakeNotifications fake_;
};

void TestAlarmWindow::initTestCase()
{
    const QString address = QString::fromLocal8Bit(qgetenv("DBUS_SESSION_BUS_ADDRESS"));
    QVERIFY2(address.contains(QLatin1String("unix:")), "the private session bus did not start");
    // The service has a named connection of its own, apart from the session bus connection that Qt
    // shares, so it acts as a separate peer on the bus.
    QDBusConnection service = QDBusConnection::connectToBus(address, QStringLiteral("fake-notifications"));
    QVERIFY(service.isConnected());
    // The object is registered before the service name, so whoever finds the name finds the object
    // too.
    QVERIFY(service.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &fake_,
                                   QDBusConnection::ExportAllSlots));
    QVERIFY(service.registerService(QStringLiteral("org.freedesktop.Notifications")));
}

bool TestAlarmWindow::readOnce(MainWindow* w)
{
    // Taken before the click, as a reply handled during the click would otherwise be counted as
    // old.
    const std::uint64_t before = w->assembly().renderedReplies;
    QTest::mouseClick(w->读取数据, Qt::LeftButton);
    return QTest::qWaitFor([&] { return w->assembly().renderedReplies > before; }, 5000);
}

// The value is the raw register number: with two decimals, 1200 in row 3 means 12.00 V.
bool TestAlarmWindow::writeAndRead(MainWindow* w, int row, int value)
{
    w->writeRegister(row, value);
    // The read waits for the write's echo.
    return readOnce(w);
}

bool TestAlarmWindow::typeLimits(MainWindow* w, const QList<QPair<QString, QString>>& fields)
{
    QTest::mouseClick(w->alarmControls->button(), Qt::LeftButton);
    AlarmDialog* dialog = w->alarmControls->dialog();
    if (!dialog || !QTest::qWaitForWindowExposed(dialog))
        return false;
    for (const auto& [name, text] : fields) {
        auto* edit = dialog->findChild<QLineEdit*>(name);
        if (!edit)
            return false;
        // With the old text selected, typing replaces it. An empty text sends no keys at all, so
        // Delete has to remove the selection.
        edit->selectAll();
        QTest::keyClicks(edit, text);
        if (text.isEmpty())
            QTest::keyClick(edit, Qt::Key_Delete);
    }
    QTest::mouseClick(dialog->buttons()->button(QDialogButtonBox::Ok), Qt::LeftButton);
    return QTest::qWaitFor([&] { return !w->alarmControls->dialog(); }, 2000);
}

// Takes one voltage alarm through its life: limit typed, crossed, held by the hysteresis, cleared,
// raised again in English, and ended by removing the limit. It counts notifications and file lines
// from zero, so it must come before the other tests that raise alarms.
void TestAlarmWindow::crossingRaisesAndClears()
{
    MeterSim sim({QStringLiteral("--frozen")});
    QVERIFY(sim.started());
    WindowRig rig(sim.device());
    MainWindow* w = rig.window.get();
    QCOMPARE(w->alarmControls->button()->accessibleName(), QStringLiteral("报警设置…"));
    QCOMPARE(w->alarmControls->button()->toolTip(), QStringLiteral("报警设置…"));
    // fake_ sees only what goes over D-Bus, so any other route would make the checks below fail
    // for want of a notification.
    QCOMPARE(w->alarmControls->notifier().route(), AlarmNotifier::Route::Bus);
    QVERIFY(rig.connectMeter());
    QVERIFY(readOnce(w));

    // A decimal comma is taken as a point.
    QVERIFY(typeLimits(w, {{QStringLiteral("voltageLow"), QStringLiteral("12,2")},
                           {QStringLiteral("temperatureHigh"), QStringLiteral("45")}}));
    {
        QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("QRVL_PM4"));
        QCOMPARE(settings.value(QStringLiteral("alarms/1/voltageLow")).toString(), QStringLiteral("12.2"));
        QCOMPARE(settings.value(QStringLiteral("alarms/1/temperatureHigh")).toString(), QStringLiteral("45"));
    }
    // 12.48 V is above 12.2 and 25.3 °C below 45, so the note stays empty. The events file does
    // not exist before the first event either.
    QVERIFY(readOnce(w));
    QCOMPARE(w->statusNote->text(), QString());

    const QString events = logFolder().filePath(QStringLiteral("QRVL_PM2-events.csv"));
    QVERIFY(!QFile::exists(events));

    // 12.00 V: below the limit.
    QVERIFY(writeAndRead(w, 3, 1200));
    QCOMPARE(w->statusNote->text(), QStringLiteral("电压低于 12.20V：12.00V"));
    QCOMPARE(w->statusNote->accessibleName(), w->statusNote->text());
    // Two more readings of the same 12.00 V must add neither a notification nor a line.
    QVERIFY(readOnce(w));
    QVERIFY(readOnce(w));
    QVERIFY(QTest::qWaitFor([&] { return !fake_.received.isEmpty(); }, 5000));
    // Gives a surplus notification time to arrive; the wait above ends with the first one and
    // would not notice a second.
    QTest::qWait(200);
    QCOMPARE(fake_.received.size(), 1);
    QCOMPARE(fake_.received[0].app, QStringLiteral("meterhost"));
    QCOMPARE(fake_.received[0].summary, QStringLiteral("报警"));
    QCOMPARE(fake_.received[0].body, QStringLiteral("电压低于 12.20V：12.00V"));
    // Urgency 2 is the critical level of desktop notifications.
    QCOMPARE(fake_.received[0].hints.value(QStringLiteral("urgency")).toInt(), 2);

    QByteArray lines = fileBytes(events);
    QVERIFY2(lines.startsWith("time,meter,quantity,limit,value,event\r\n"), lines.constData());
    // The header and one event.
    QCOMPARE(lines.count("\r\n"), 2);
    QVERIFY2(lines.endsWith(",1,voltage (V),<12.20,12.00,raised\r\n"), lines.constData());

    // 12.30 V is above the limit but inside the hysteresis (0.122 V): still raised.
    QVERIFY(writeAndRead(w, 3, 1230));
    // Clearing needs 12.2 plus 0.122, which is 12.322 V. The note goes on showing 12.00, the value
    // that raised the alarm, not the 12.30 just read.
    QVERIFY(readOnce(w));
    QCOMPARE(w->statusNote->text(), QStringLiteral("电压低于 12.20V：12.00V"));

    // 12.48 V again: cleared, said once.
    QVERIFY(writeAndRead(w, 3, 1248));
    QCOMPARE(w->statusNote->text(), QString());
    QVERIFY(readOnce(w));
    QVERIFY(QTest::qWaitFor([&] { return fake_.received.size() >= 2; }, 5000));
    QTest::qWait(200);
    QCOMPARE(fake_.received.size(), 2);
    QCOMPARE(fake_.received[1].summary, QStringLiteral("报警解除"));
    QCOMPARE(fake_.received[1].body, QStringLiteral("电压不再低于 12.20V：12.48V"));
    lines = fileBytes(events);
    QCOMPARE(lines.count("\r\n"), 3);
    QVERIFY2(lines.endsWith(",1,voltage (V),<12.20,12.48,cleared\r\n"), lines.constData());

    // The English window says the same in English.
    QTest::mouseClick(w->languageButton, Qt::LeftButton);
    // 11.00 V raises the alarm a second time, which adds the fourth line to the file.
    QVERIFY(writeAndRead(w, 3, 1100));
    QCOMPARE(w->statusNote->text(), QStringLiteral("Voltage below 12.20V: 11.00V"));
    QCOMPARE(w->alarmControls->button()->accessibleName(), QStringLiteral("Alarms…"));
    QTest::mouseClick(w->languageButton, Qt::LeftButton);
    QTRY_COMPARE(w->statusNote->text(), QStringLiteral("电压低于 12.20V：11.00V"));

    // Removing the limit clears its alarm.
    QVERIFY(typeLimits(w, {{QStringLiteral("voltageLow"), QString()}}));
    QCOMPARE(w->statusNote->text(), QString());
    {
        QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("QRVL_PM4"));
        QVERIFY(!settings.contains(QStringLiteral("alarms/1/voltageLow")));
        // The temperature limit was not touched in the dialog, and OK must keep it.
        QCOMPARE(settings.value(QStringLiteral("alarms/1/temperatureHigh")).toString(), QStringLiteral("45"));
    }
    lines = fileBytes(events);
    // The header, two raised and two cleared events. The last line shows 11.00, the value read
    // before, since removing a limit brings no new reading.
    QCOMPARE(lines.count("\r\n"), 5);
    QVERIFY2(lines.endsWith(",1,voltage (V),<12.20,11.00,cleared\r\n"), lines.constData());
}

void TestAlarmWindow::silentMeterIsAnAlarm()
{
    // A meter with a limit is watched. Two answers, then 6 s of silence:
    // three requests of 1 s unanswered, reading every 0.5 s.
    setTemperatureLimit();
    MeterSim sim({QStringLiteral("--frozen"), QStringLiteral("--silent-after"), QStringLiteral("2"),
                  QStringLiteral("--silent-for"), QStringLiteral("6000")});
    QVERIFY(sim.started());
    WindowRig rig(sim.device());
    MainWindow* w = rig.window.get();
    // Earlier tests have left notifications behind, so this one counts from here.
    const qsizetype notified = fake_.received.size();
    QVERIFY(rig.connectMeter());
    rig.startAutoRead(QStringLiteral("0.5"));
    // First in the note, before the table's being out of date.
    QTRY_VERIFY_WITH_TIMEOUT(w->statusNote->text().startsWith(QStringLiteral("无应答")), 8000);
    // The meter answers again after its silence, and one answer ends the alarm and empties the
    // note.
    QTRY_COMPARE_WITH_TIMEOUT(w->statusNote->text(), QString(), 8000);
    // Automatic reading stops here, so no further readings come in while notifications and file
    // are checked.
    w->自动读取选择框->click();
    QTRY_COMPARE_WITH_TIMEOUT(fake_.received.size(), notified + 2, 3000);
    QCOMPARE(fake_.received[notified].body, QStringLiteral("无应答"));
    QCOMPARE(fake_.received[notified + 1].body, QStringLiteral("恢复应答"));
    const QByteArray lines = fileBytes(logFolder().filePath(QStringLiteral("QRVL_PM2-events.csv")));
    // The file ends with a line break, so the last piece is empty and the last two lines are at
    // size - 3 and size - 2. Splitting at \n leaves the \r on them.
    const QList<QByteArray> all = lines.split('\n');
    QVERIFY2(all.size() >= 3 && all[all.size() - 3].endsWith(",1,no answer,,,raised\r")
                 && all[all.size() - 2].endsWith(",1,no answer,,,cleared\r"),
             lines.constData());
}

void TestAlarmWindow::dialogRefusesWhatIsNoLimit_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("problem");
    QTest::newRow("a word") << "currentHigh" << "abc" << "电流的上限不是有效的数值：abc";
    QTest::newRow("a unit typed") << "powerHigh" << "100W" << "功率的上限不是有效的数值：100W";
    // A limit may be negative, for instance for a current, but a delay or a hysteresis may not.
    QTest::newRow("a negative delay") << "voltageDelay" << "-1" << "电压的延时（秒）不是有效的数值：-1";
    QTest::newRow("a negative hysteresis") << "percentHysteresis" << "-0.5" << "剩余电量的回差不是有效的数值：-0.5";
    // 50 is a valid number; it is refused because the high limit in the settings is 45.
    QTest::newRow("low above high") << "temperatureLow" << "50" << "温度的下限须小于上限";
}

void TestAlarmWindow::dialogRefusesWhatIsNoLimit()
{
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(QString, problem);
    setTemperatureLimit();
    MeterSim sim({QStringLiteral("--frozen")});
    QVERIFY(sim.started());
    WindowRig rig(sim.device());
    MainWindow* w = rig.window.get();
    // No meter is connected in this test: the dialog opens without one and takes its limits from
    // the settings.
    QTest::mouseClick(w->alarmControls->button(), Qt::LeftButton);
    AlarmDialog* dialog = w->alarmControls->dialog();
    QVERIFY(dialog);
    // The limit in the settings.
    QCOMPARE(dialog->findChild<QLineEdit*>(QStringLiteral("temperatureHigh"))->text(), QStringLiteral("45"));
    auto* edit = dialog->findChild<QLineEdit*>(field);
    QVERIFY(edit);
    QVERIFY(!edit->accessibleName().isEmpty());
    QTest::keyClicks(edit, text);
    QTest::mouseClick(dialog->buttons()->button(QDialogButtonBox::Ok), Qt::LeftButton);
    // Refused input leaves the same dialog open with the reason shown, and the check on the
    // settings below makes sure nothing was stored.
    QCOMPARE(w->alarmControls->dialog(), dialog);
    QCOMPARE(dialog->problemLabel()->text(), problem);
    QCOMPARE(dialog->problemLabel()->accessibleName(), problem);
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("QRVL_PM4"));
    QVERIFY(!settings.contains(QStringLiteral("alarms/1/") + field));
    dialog->close();
}

// Watches two meters at once: the alarm of device 2 has to show in its own row and leave the row
// of device 1 unmarked.
void TestAlarmWindow::eachMeterOfSeveral()
{
    {
        QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("QRVL_PM4"));
        // Meter 2 at 13.0 V is above this limit, while meter 1 at 12.48 V would be below it, so a
        // mix-up of the two shows.
        settings.setValue(QStringLiteral("alarms/2/voltageHigh"), QStringLiteral("12.7"));
    }
    // The second meter starts 0.5 V higher, with one decimal: 13.0 V.
    MeterSim sim({QStringLiteral("--frozen"), QStringLiteral("--id"), QStringLiteral("1,2")});
    QVERIFY(sim.started());
    WindowRig rig(sim.device());
    MainWindow* w = rig.window.get();
    QVERIFY(rig.connectMeter());
    QVERIFY(w->multiMeter->add(1));
    QVERIFY(w->multiMeter->add(2));
    QTest::mouseClick(w->读取数据, Qt::LeftButton);
    MeterGridModel& grid = w->multiMeter->gridModel();
    QTRY_COMPARE_WITH_TIMEOUT(grid.alarmText(2), QStringLiteral("电压高于 12.7V：13.0V"), 5000);
    QCOMPARE(grid.data(grid.index(grid.rowOf(2), MeterGridModel::State)).toString(), grid.alarmText(2));
    // A foreground colour marks the cell of the quantity in alarm; the same cell of meter 1 must
    // have none.
    QVERIFY(grid.data(grid.index(grid.rowOf(2), MeterGridModel::Voltage), Qt::ForegroundRole).isValid());
    QCOMPARE(grid.alarmText(1), QString());
    QVERIFY(!grid.data(grid.index(grid.rowOf(1), MeterGridModel::Voltage), Qt::ForegroundRole).isValid());
    // With several meters listed, the note says which one the alarm belongs to.
    QCOMPARE(w->statusNote->text(), QStringLiteral("设备2：电压高于 12.7V：13.0V"));
    const QByteArray lines = fileBytes(logFolder().filePath(QStringLiteral("QRVL_PM2-events.csv")));
    QVERIFY2(lines.endsWith(",2,voltage (V),>12.7,13.0,raised\r\n"), lines.constData());

    // The English window words the row again.
    QTest::mouseClick(w->languageButton, Qt::LeftButton);
    // Only the wording changes: no reading is asked for between the two languages.
    QTRY_COMPARE(grid.alarmText(2), QStringLiteral("Voltage above 12.7V: 13.0V"));
    QTest::mouseClick(w->languageButton, Qt::LeftButton);
    QTRY_COMPARE(grid.alarmText(2), QStringLiteral("电压高于 12.7V：13.0V"));
    w->multiMeter->remove(1);
    w->multiMeter->remove(2);
}

// The order counts. The temporary config comes first, so the settings written here and by the
// tests land there, and the bus and log folder are ready before any window exists. A bus that
// failed to start leaves an empty address, which initTestCase reports.
int main(int argc, char** argv)
{
    WindowRig::useTemporaryConfig();
    const QByteArray bus = startPrivateBus();
    // QtDBus takes the address from this variable when it first opens the session bus, so it must
    // be set before the application starts.
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus);
    {
        // The scope ends the QSettings, which writes the folder out before the tests begin.
        QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("QRVL_PM4"));
        settings.setValue(QStringLiteral("logFolder"), logFolder().path());
    }
    int result = 0;
    {
        // The scope destroys the test and the application while the bus is still running.
        QApplication app(argc, argv);
        TestAlarmWindow test;
        result = QTest::qExec(&test, argc, argv);
    }
    busDaemon().kill();
    // kill does not wait for the process to end, and destroying a QProcess that still runs would
    // bring a warning.
    busDaemon().waitForFinished(5000);
    return result;
}
#include "tst_alarmwindow.moc"
