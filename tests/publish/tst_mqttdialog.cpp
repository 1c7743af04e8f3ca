/*
 * Drives the MQTT button and dialog as a user would and checks the outcome in three places: the
 * widgets, the settings file on disk, and a real broker seen through a Subscriber. Strip stands in
 * for the main window and gives MqttControls a layout, a parent and a settings file of its own.
 * Most of the flow goes through applyFields(), which saves the fields and starts or stops the
 * publisher that onReading() then feeds. The password is followed throughout: it must reach the
 * broker but not the settings file.
 */
#include "readingfixture.h"
#include "testbroker.h"

#include "publish/publisher.h"
#include "publishui/mqttcontrols.h"
#include "publishui/mqttdialog.h"

#include <QCheckBox>
#include <QFile>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QToolButton>
#include <QSettings>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString Secret = QStringLiteral("hunter2-correct-horse");

// The tool strip's part of a window: a layout to put the button in and the
// settings file the window would use.
struct Strip {
    // The order of the members matters. The settings file lies in dir, and controls uses settings,
    // layout and window, so it is built last and destroyed first; QSettings writes out its changes
    // while the folder still exists.
    QTemporaryDir dir;
    QSettings settings{dir.filePath(QStringLiteral("QRVL_PM4.conf")), QSettings::IniFormat};
    QWidget window;
    QHBoxLayout* layout = new QHBoxLayout(&window);
    MqttControls controls{settings, layout, &window};

    MqttDialog* open()
    {
        controls.openDialog();
        return controls.dialog();
    }
    QByteArray settingsText()
    {
        // sync() brings pending changes to the disk, and the file is then read directly, so the
        // tests see the stored bytes and not the values QSettings holds in memory.
        settings.sync();
        QFile f(settings.fileName());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

void typeBroker(MqttDialog* d, const TestBroker& broker, const QString& user, const QString& password)
{
    // Host and port without a scheme: the TLS box supplies that part.
    d->broker->setText(QStringLiteral("127.0.0.1:%1").arg(broker.port()));
    d->tls->setChecked(false);
    d->user->setText(user);
    d->password->setText(password);
}

} // namespace

// The window's MQTT dialog, against a real mosquitto.
class TestMqttDialog : public QObject {
    Q_OBJECT
private slots:
    void controlsAreNamed();
    void fieldsHaveTheirCaptions_data();
    void fieldsHaveTheirCaptions();
    void settingsKeepNoPassword();
    void testConnection_data();
    void testConnection();
    void liveState();
    void passwordAskedWhereTheKeychainHasNone();
};

void TestMqttDialog::controlsAreNamed()
{
    Strip strip;
    QCOMPARE(strip.controls.button->objectName(), QStringLiteral("mqttButton"));
    QCOMPARE(strip.controls.button->text(), QStringLiteral("MQTT…"));
    MqttDialog* d = strip.open();
    QVERIFY(d);
    // Each control needs an object name, by which tests find it, and an accessible name for screen
    // readers.
    for (QWidget* w : std::initializer_list<QWidget*>{d->enabled, d->broker, d->tls, d->caFile, d->user, d->password, d->prefix,
                                                      d->discovery, d->cadence, d->testButton, d->testResult, d->state, d->lastError}) {
        QVERIFY(!w->objectName().isEmpty());
        QVERIFY2(!w->accessibleName().isEmpty(), qPrintable(w->objectName()));
    }
    QCOMPARE(d->testButton->text(), QStringLiteral("测试连接"));
    QCOMPARE(d->password->echoMode(), QLineEdit::Password);
    // A second click brings the same dialog forward.
    QCOMPARE(strip.open(), d);
}

void TestMqttDialog::fieldsHaveTheirCaptions_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("caption");
    QTest::newRow("broker") << "mqttBroker" << QStringLiteral("代理地址：");
    QTest::newRow("CA file") << "mqttCaFile" << QStringLiteral("CA 文件（空：系统的 CA）：");
    QTest::newRow("user") << "mqttUser" << QStringLiteral("用户名：");
    QTest::newRow("password") << "mqttPassword" << QStringLiteral("密码：");
    QTest::newRow("prefix") << "mqttPrefix" << QStringLiteral("主题前缀：");
    QTest::newRow("cadence") << "mqttCadence" << QStringLiteral("发布间隔（秒，0：每次读数）：");
    QTest::newRow("state") << "mqttState" << QStringLiteral("状态：");
}

// Each field shows its caption to its left, not only to assistive tools.
void TestMqttDialog::fieldsHaveTheirCaptions()
{
    QFETCH(QString, field);
    QFETCH(QString, caption);
    Strip strip;
    strip.window.show();
    MqttDialog* d = strip.open();
    QVERIFY(d);
    // Visibility and positions mean something only after the dialog has been shown and laid out.
    QVERIFY(QTest::qWaitForWindowExposed(d));
    auto* widget = d->findChild<QWidget*>(field);
    QVERIFY(widget);
    QLabel* shown = nullptr;
    // A label counts when it is the field's buddy or carries the caption's text. The field may be
    // a label too, so it is kept from matching itself by text.
    for (QLabel* label : d->findChildren<QLabel*>())
        if (label->buddy() == widget || (label->text() == caption && label != widget))
            shown = label;
    QVERIFY2(shown, qPrintable(field));
    QCOMPARE(shown->text(), caption);
    QVERIFY(shown->isVisible());
    // Label and field may have different parents, so both positions are converted to the dialog's
    // coordinates before they are compared.
    const QRect at(shown->mapTo(d, QPoint(0, 0)), shown->size());
    QVERIFY(d->rect().contains(at));
    QVERIFY(at.right() < widget->mapTo(d, QPoint(0, 0)).x());
    QCOMPARE(widget->accessibleName(), caption);
}

void TestMqttDialog::settingsKeepNoPassword()
{
    Strip strip;
    MqttDialog* d = strip.open();
    d->enabled->setChecked(true);
    // Names under .invalid do not resolve, which shows that saving does not need a reachable
    // broker.
    d->broker->setText(QStringLiteral("broker.invalid:1884"));
    d->tls->setChecked(true);
    d->user->setText(QStringLiteral("meter"));
    d->password->setText(Secret);
    d->prefix->setText(QStringLiteral("bench_a"));
    d->cadence->setValue(5);
    QVERIFY(d->applyFields());
    const QByteArray text = strip.settingsText();
    // The address and the ticked TLS box are stored together as one URL with the scheme mqtts.
    QVERIFY2(text.contains("url=mqtts://broker.invalid:1884"), text.constData());
    QVERIFY(text.contains("user=meter"));
    QVERIFY(text.contains("prefix=bench_a"));
    QVERIFY(text.contains("cadence=5"));
    // Searches the whole file, so the password may not turn up under any key.
    QVERIFY(!text.contains(Secret.toUtf8()));
    // A prefix that is no topic level is refused, nothing saved.
    d->prefix->setText(QStringLiteral("a/b"));
    QVERIFY(!d->applyFields());
    QVERIFY(!d->testResult->text().isEmpty());
    // The value from the first applyFields() is still there, and the user finds the reason for the
    // refusal in testResult.
    QVERIFY(strip.settingsText().contains("prefix=bench_a"));
}

void TestMqttDialog::testConnection_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("brokerUp");
    QTest::addColumn<QString>("said");
    QTest::newRow("right password") << "right horse" << true << "连接成功";
    QTest::newRow("wrong password") << "wrong horse" << true << "用户名或密码错误";
    // The broker object has picked a port but is never started, so the connection finds no
    // listener.
    QTest::newRow("nothing listening") << "right horse" << false << "无法连接代理";
}

void TestMqttDialog::testConnection()
{
    QFETCH(QString, password);
    QFETCH(bool, brokerUp);
    QFETCH(QString, said);
    TestBroker broker;
    // The password file is needed before start(). Without a start the call still does no harm, as
    // it only prepares the configuration.
    QVERIFY(broker.requirePassword(QStringLiteral("meter"), QStringLiteral("right horse")));
    if (brokerUp)
        QVERIFY(broker.start());
    Strip strip;
    MqttDialog* d = strip.open();
    typeBroker(d, broker, QStringLiteral("meter"), password);
    QTest::mouseClick(d->testButton, Qt::LeftButton);
    // The answer comes later through the event loop, which this macro keeps turning while it
    // waits.
    QTRY_VERIFY_WITH_TIMEOUT(d->testResult->text().contains(said), 10000);
    // The button must become usable again after success and failure alike.
    QTRY_VERIFY(d->testButton->isEnabled());
    // Testing saves nothing.
    QVERIFY(!strip.settingsText().contains("url="));
}

void TestMqttDialog::liveState()
{
    TestBroker broker;
    QVERIFY(broker.start());
    Subscriber sub(broker, QStringLiteral("live/#"));
    QVERIFY(sub.ready(broker));
    Strip strip;
    MqttDialog* d = strip.open();
    d->enabled->setChecked(true);
    typeBroker(d, broker, QString(), QString());
    d->prefix->setText(QStringLiteral("live"));
    // With the box ticked, applying creates the publisher at once, without a restart of the
    // window.
    QVERIFY(d->applyFields());
    QVERIFY(strip.controls.publisher());
    strip.controls.onReading(readingOf(simReply()));
    QVERIFY(sub.waitFor("live/20210928-3-01234/state", 1));
    QTRY_VERIFY_WITH_TIMEOUT(d->state->text().startsWith(QStringLiteral("已连接")), 5000);
    // A single reading leads to at least nine messages here, as more than its state is published.
    QTRY_VERIFY_WITH_TIMEOUT(strip.controls.publisher()->status().sent >= 9, 5000);
    // The label may lag behind the counter, so the number is fetched again at each try instead of
    // being read once beforehand.
    QTRY_VERIFY(d->state->text().contains(QStringLiteral("已发送 %1 条").arg(strip.controls.publisher()->status().sent)));
    // Switched off: "offline" before the connection goes.
    d->enabled->setChecked(false);
    QVERIFY(d->applyFields());
    QVERIFY(!strip.controls.publisher());
    // The publisher is already gone for the caller, yet its farewell must still reach the broker.
    // The list must not be empty here, because constLast() needs an element.
    QVERIFY(QTest::qWaitFor([&] { return sub.on("live/20210928-3-01234/availability").constLast().payload == "offline"; }, 5000));
    QCOMPARE(d->state->text(), QStringLiteral("未启用"));
}

void TestMqttDialog::passwordAskedWhereTheKeychainHasNone()
{
    TestBroker broker;
    QVERIFY(broker.requirePassword(QStringLiteral("meter"), Secret));
    QVERIFY(broker.start());
    Subscriber sub(broker, QStringLiteral("asked/#"));
    QVERIFY(sub.ready(broker));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("QRVL_PM4.conf"));
    {
        // The inner block destroys this QSettings, which writes the file, before the controls read
        // the same path below.
        QSettings s(path, QSettings::IniFormat);
        s.beginGroup(QStringLiteral("mqtt"));
        s.setValue(QStringLiteral("enabled"), QStringLiteral("true"));
        s.setValue(QStringLiteral("url"), QStringLiteral("mqtt://127.0.0.1:%1").arg(broker.port()));
        s.setValue(QStringLiteral("user"), QStringLiteral("meter"));
        s.setValue(QStringLiteral("prefix"), QStringLiteral("asked"));
        s.endGroup();
    }
    QSettings settings(path, QSettings::IniFormat);
    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    // No keychain here holds this user's password (there may be no keychain
    // at all): it is asked for, and nothing publishes until it is given.
    MqttControls controls(settings, layout, &window);
    QInputDialog* prompt = nullptr;
    // The prompt appears only once the event loop turns, so the search is repeated until it finds
    // the dialog by name among the window's children.
    QTRY_VERIFY_WITH_TIMEOUT((prompt = window.findChild<QInputDialog*>(QStringLiteral("mqttPasswordPrompt"))), 10000);
    QCOMPARE(prompt->textEchoMode(), QLineEdit::Password);
    QVERIFY(!controls.publisher());
    prompt->setTextValue(Secret);
    prompt->accept();
    // Checked without turning the event loop, so accepting the prompt has to create the publisher
    // directly.
    QVERIFY(controls.publisher());
    controls.onReading(readingOf(simReply()));
    QVERIFY(sub.waitFor("asked/20210928-3-01234/state", 1));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The typed password was good enough to publish with, but it must not have been written next
    // to the other settings.
    QVERIFY(!file.readAll().contains(Secret.toUtf8()));
}

// Widgets need a full QApplication, unlike the tests of the command line and the payload.
QTEST_MAIN(TestMqttDialog)
#include "tst_mqttdialog.moc"
