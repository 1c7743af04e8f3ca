// An alarm as an MQTT event: meterhost-cli log --mqtt --alarm against
// meter-sim (frozen: 12.48 V) and a real mosquitto, mosquitto_sub the peer.

#include "testbroker.h"

#include "../cli/clilogrun.h"
#include "../peers/simprocess.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

class TestAlarmMqtt : public QObject {
    Q_OBJECT
private slots:
    void alarmIsAnEvent();
};

// The broker and subscriber are ready before the CLI runs: the event is not retained, so a
// subscriber that came later would miss it.
void TestAlarmMqtt::alarmIsAnEvent()
{
    TestBroker broker;
    QVERIFY(broker.start());
    Subscriber sub(broker, QStringLiteral("al/#"));
    QVERIFY(sub.ready(broker));
    SimProcess sim;
    QVERIFY(sim.start({QStringLiteral("--frozen")}));
    QTemporaryDir dir;
    CliProcess cli;
    // 12.48 V is below 20 from the start, so the alarm is raised and --exit-on-alarm ends the run,
    // with exit code 6.
    QCOMPARE(cli.run({QStringLiteral("log"), QStringLiteral("--port"), sim.device(), QStringLiteral("--period"),
                      QStringLiteral("0.1"), QStringLiteral("--output"), dir.filePath(QStringLiteral("log.csv")),
                      QStringLiteral("--mqtt"), QStringLiteral("mqtt://127.0.0.1:%1").arg(broker.port()),
                      QStringLiteral("--mqtt-prefix"), QStringLiteral("al"), QStringLiteral("--alarm"),
                      QStringLiteral("voltage<20"), QStringLiteral("--exit-on-alarm")}),
             6);
    // meter-sim's serial number names the meter.
    const QByteArray topic("al/20210928-3-01234/event");
    // The CLI has exited by now, but its message may still be on the way through the broker.
    QVERIFY2(sub.waitFor(topic, 1), cli.err().constData());
    const QList<Received> events = sub.on(topic);
    QCOMPARE(events.size(), 1);
    QVERIFY(!events[0].retained);
    QCOMPARE(events[0].qos, 1);
    QJsonParseError error;
    // Malformed JSON gives an empty object here rather than stopping the test, so the parse error
    // is checked before the fields.
    const QJsonObject event = QJsonDocument::fromJson(events[0].payload, &error).object();
    QVERIFY2(error.error == QJsonParseError::NoError, events[0].payload.constData());
    QCOMPARE(event.value(QStringLiteral("type")).toString(), QStringLiteral("alarm"));
    QCOMPARE(event.value(QStringLiteral("state")).toString(), QStringLiteral("raised"));
    QCOMPARE(event.value(QStringLiteral("alarm")).toString(), QStringLiteral("low"));
    QCOMPARE(event.value(QStringLiteral("quantity")).toString(), QStringLiteral("voltage"));
    QCOMPARE(event.value(QStringLiteral("unit")).toString(), QStringLiteral("V"));
    QCOMPARE(event.value(QStringLiteral("limit")).toDouble(), 20.0);
    QCOMPARE(event.value(QStringLiteral("value")).toDouble(), 12.48);
    QCOMPARE(event.value(QStringLiteral("text")).toString(), QStringLiteral("Voltage below 20.00V: 12.48V"));
    const QDateTime time = QDateTime::fromString(event.value(QStringLiteral("time")).toString(), Qt::ISODateWithMs);
    // A minute of difference is allowed, as the event was stamped earlier and by another process.
    QVERIFY2(time.isValid() && qAbs(time.secsTo(QDateTime::currentDateTime())) < 60, events[0].payload.constData());
}

QTEST_GUILESS_MAIN(TestAlarmMqtt)
#include "tst_alarmmqtt.moc"
