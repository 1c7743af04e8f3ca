// The window publishes from the MQTT settings it remembers, with its "MQTT…"
// dialog never opened (the dialog is made on first use only): the real
// window against meter-sim (frozen: 12.48 V), a real mosquitto, mosquitto_sub
// the peer that says what arrived.

#include "faultrig.h"
#include "testbroker.h"
#include "windowrig.h"

#include <QApplication>
#include <QDialog>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QSettings>
#include <QtTest>

class TestMqttWindow : public QObject {
    Q_OBJECT
private slots:
    void publishesWithTheDialogNeverOpened();
};

void TestMqttWindow::publishesWithTheDialogNeverOpened()
{
    TestBroker broker;
    QVERIFY(broker.start());
    Subscriber sub(broker, QStringLiteral("win/#"));
    QVERIFY(sub.ready(broker));
    {
        QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("QRVL_PM4"));
        settings.beginGroup(QStringLiteral("mqtt"));
        settings.setValue(QStringLiteral("enabled"), QStringLiteral("true"));
        settings.setValue(QStringLiteral("url"), QStringLiteral("mqtt://127.0.0.1:%1").arg(broker.port()));
        settings.setValue(QStringLiteral("prefix"), QStringLiteral("win"));
        settings.endGroup();
    }
    MeterSim sim({QStringLiteral("--frozen")});
    QVERIFY(sim.started());
    WindowRig rig(sim.device());
    MainWindow* w = rig.window.get();
    QVERIFY(rig.connectMeter());
    const std::uint64_t before = w->assembly().renderedReplies;
    QTest::mouseClick(w->读取数据, Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return w->assembly().renderedReplies > before; }, 5000));
    // meter-sim's serial number names the meter.
    const QByteArray topic("win/20210928-3-01234/state");
    QVERIFY(sub.waitFor(topic, 1));
    const QJsonObject state = QJsonDocument::fromJson(sub.on(topic).constFirst().payload).object();
    QCOMPARE(state.value(QStringLiteral("voltage_v")).toDouble(), 12.48);
    QVERIFY(!w->findChild<QDialog*>(QStringLiteral("mqttDialog")));
}

int main(int argc, char** argv)
{
    WindowRig::useTemporaryConfig();
    QApplication app(argc, argv);
    TestMqttWindow test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_mqttwindow.moc"
