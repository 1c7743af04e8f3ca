/*
 * Drives an MqttPublisher with made-up meter readings against a mosquitto that the tests start,
 * and checks what a separate subscriber received: topics, payloads, retain flag, QoS and order.
 * initTestCase starts one shared broker and collects the discovery messages that the
 * discoveryConfig rows then take apart. Tests that stop the broker or need it set up differently
 * make their own; the others share one and keep apart by topic prefix. Most tests subscribe first
 * and publish after, so that each live message is seen, and add a later subscriber where the
 * retained copy matters.
 */
#include "readingfixture.h"
#include "testbroker.h"

#include "publish/publisher.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>

#include <map>

namespace {

const QString Meter = QStringLiteral("20210928-3-01234"); // meter-sim's serial number

// Unparsable JSON gives an empty object here, so a broken payload shows up in the callers as empty
// strings and zeros that fail their comparisons.
QJsonObject objectOf(const QByteArray& json)
{
    return QJsonDocument::fromJson(json).object();
}

// Plain settings for a local broker: no TLS, user or password set here, which the tls and password
// tests add. The prefix begins the meter's own topics, so each test on the shared broker needs a
// different one. The cadence stays at its default, and the outage tests rely on that default
// letting a quick burst through whole: 30 readings must make 30 queued messages.
PublishSettings settingsFor(const TestBroker& broker, const QString& prefix)
{
    PublishSettings s;
    s.broker.host = QStringLiteral("127.0.0.1");
    s.broker.port = broker.port();
    s.prefix = prefix;
    return s;
}

// Turns the event loop until the publisher has a connection up.
bool connectedSoon(const MqttPublisher& publisher, int timeoutMs = 10000)
{
    // Before the first reading there are no meters, and 0 connected of 0 meters would pass as
    // equal; hence the check that there is at least one.
    return QTest::qWaitFor([&] { const auto s = publisher.status(); return s.meters > 0 && s.connected == s.meters; }, timeoutMs);
}

// A reading whose energy register counts, so that the order shows in the states.
MeterReading numbered(int n)
{
    // The register holds 16 bits, so numbers stay distinct up to 65535. The largest used is
    // queueBound's 10250.
    return readingOf(simReply().set(8, std::uint16_t(n)));
}

// Reads the numbers given to numbered() back out of the states, in order of arrival. A state
// without the key counts as 0, which the expected lists do not contain.
QList<int> energies(const QList<Received>& states)
{
    QList<int> out;
    for (const Received& r : states)
        out.append(objectOf(r.payload).value(QStringLiteral("energy_wh")).toInt());
    return out;
}

// Consecutive repeats are QoS 1's "at least once" after a lost connection.
QList<int> withoutRepeats(const QList<int>& values)
{
    // Only neighbours are merged: 1, 2, 2, 3 becomes 1, 2, 3, while 1, 2, 1, 2 stays as it is. A
    // message that arrives out of order therefore still fails the comparison.
    QList<int> out;
    for (int v : values)
        if (out.isEmpty() || out.constLast() != v)
            out.append(v);
    return out;
}

// Runs a tool to its end and reports whether it succeeded. A program that cannot be started, takes
// over 30 s, crashes or returns nonzero all count as failure, and its output, with stderr merged
// in, goes to the test log.
bool run(const QString& program, const QStringList& arguments, const QString& dir)
{
    QProcess p;
    p.setWorkingDirectory(dir);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, arguments);
    const bool ok = p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (!ok)
        qWarning().noquote() << program << p.readAll();
    return ok;
}

// A CA and a broker certificate for localhost made by openssl, and a second
// CA that did not sign it.
bool makeCertificates(const QString& dir)
{
    // The file names in the arguments are relative, and resolve because run() makes the directory
    // the working one.
    const QString openssl = QStringLiteral("openssl");
    // Makes a self-signed certificate and its key as name.crt and name.key. The -nodes option
    // leaves the key unencrypted, so openssl does not stop to ask for a passphrase.
    const auto ca = [&](const QString& name) {
        return run(openssl, {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
                             QStringLiteral("-nodes"), QStringLiteral("-keyout"), name + QStringLiteral(".key"), QStringLiteral("-out"),
                             name + QStringLiteral(".crt"), QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                             QStringLiteral("/CN=Test CA ") + name},
                   dir);
    };
    QFile ext(dir + QStringLiteral("/server.ext"));
    if (!ext.open(QIODevice::WriteOnly))
        return false;
    ext.write("subjectAltName=DNS:localhost,IP:127.0.0.1\n");
    // Closing flushes the text to disk; openssl, a separate process, reads the file in the last
    // step below.
    ext.close();
    // The order matters: the signing step at the end needs ca.crt and ca.key from the first call
    // and server.csr from the request before it. The chain stops at the first step that fails.
    // otherca signs nothing and serves as the wrong CA in the tls test.
    return ca(QStringLiteral("ca")) && ca(QStringLiteral("otherca"))
           && run(openssl, {QStringLiteral("req"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"), QStringLiteral("-nodes"),
                            QStringLiteral("-keyout"), QStringLiteral("server.key"), QStringLiteral("-out"), QStringLiteral("server.csr"),
                            QStringLiteral("-subj"), QStringLiteral("/CN=localhost")},
                  dir)
           && run(openssl, {QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"), QStringLiteral("server.csr"),
                            QStringLiteral("-CA"), QStringLiteral("ca.crt"), QStringLiteral("-CAkey"), QStringLiteral("ca.key"),
                            QStringLiteral("-CAcreateserial"), QStringLiteral("-out"), QStringLiteral("server.crt"),
                            QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-extfile"), QStringLiteral("server.ext")},
                  dir);
}

} // namespace

// The publisher against a real mosquitto, mosquitto_sub the peer that says
// what arrived, with its retain flag and QoS.
class TestPublisher : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this before the other slots and skips them if it fails, so they may take
    // broker_ as started and configs_ as filled.
    void initTestCase();
    void discoveryConfig_data();
    void discoveryConfig();
    void stateOfFixedReply();
    void discoveryAgainWhenHomeAssistantReturns();
    void availabilityFollowsTheMeter();
    void eventMessage();
    void cadence();
    void brokerBackDeliversInOrder();
    void queueBound();
    void tls_data();
    void tls();
    void password_data();
    void password();

private:
    // Shared by the tests that need neither an outage nor special broker settings. It keeps its
    // retained messages from one test to the next, which is why prefixes must not be reused.
    std::unique_ptr<TestBroker> broker_;
    // The retained discovery messages by topic, filled once in initTestCase and looked up by each
    // discoveryConfig row.
    std::map<QByteArray, Received> configs_;
};

// One reading is enough to make the publisher announce the meter, one config message for each of
// its seven values. They are collected here once so that the data rows need no publisher of their
// own.
void TestPublisher::initTestCase()
{
    broker_ = std::make_unique<TestBroker>();
    QVERIFY(broker_->start());
    // One meter's discovery, looked at field by field in the rows below.
    Subscriber sub(*broker_, QStringLiteral("homeassistant/sensor/#"));
    // The subscription has to stand before the publisher is made, so that the config messages
    // arrive here live.
    QVERIFY(sub.ready(*broker_));
    MqttPublisher publisher(settingsFor(*broker_, QStringLiteral("disc")));
    publisher.onReading(readingOf(simReply()));
    // Seven arrivals here show that the broker has the messages, so the later subscriber can be
    // given the retained copies.
    QVERIFY(QTest::qWaitFor([&] { return sub.messages().size() >= 7; }, 10000));
    // A live subscriber is never told the retain flag; one that comes later is.
    Subscriber later(*broker_, QStringLiteral("homeassistant/sensor/#"));
    QVERIFY(QTest::qWaitFor([&] { return later.messages().size() >= 7; }, 10000));
    // A repeated topic overwrites its entry, so the size of 7 below means seven different topics
    // and not just seven messages.
    for (const Received& r : later.messages())
        configs_[r.topic] = r;
    QCOMPARE(configs_.size(), std::size_t(7));
}

// The key column is used three ways: as the end of the unique id, as the end of the topic's entity
// part, and as the field of the state JSON that the template picks.
void TestPublisher::discoveryConfig_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("deviceClass");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("stateClass");
    // Home Assistant's MQTT sensor: the device classes with the units it
    // documents for them; no class exists for a charge in Ah.
    QTest::newRow("voltage") << "voltage_v" << "voltage" << "V" << "measurement";
    QTest::newRow("current") << "current_a" << "current" << "A" << "measurement";
    QTest::newRow("power") << "power_w" << "power" << "W" << "measurement";
    QTest::newRow("temperature") << "temperature_c" << "temperature" << "°C" << "measurement";
    // An empty device class means that the key must be absent from the message, not present and
    // empty.
    QTest::newRow("remaining capacity") << "remaining_capacity_ah" << "" << "Ah" << "measurement";
    QTest::newRow("percentage") << "percentage" << "battery" << "%" << "measurement";
    QTest::newRow("energy") << "energy_wh" << "energy" << "Wh" << "total_increasing";
}

void TestPublisher::discoveryConfig()
{
    QFETCH(QString, key);
    QFETCH(QString, deviceClass);
    QFETCH(QString, unit);
    QFETCH(QString, stateClass);
    // For the voltage row this gives disc_20210928-3-01234_voltage_v, and the topic
    // homeassistant/sensor/disc_20210928-3-01234_voltage_v/config.
    const QString uniqueId = QStringLiteral("disc_") + Meter + QLatin1Char('_') + key;
    const QByteArray topic = QStringLiteral("homeassistant/sensor/%1/config").arg(uniqueId).toUtf8();
    // Checked before the lookup, because operator[] on the map would insert an empty entry for a
    // missing topic.
    QVERIFY2(configs_.count(topic), topic.constData());
    const Received& r = configs_[topic];
    QVERIFY(r.retained);
    QCOMPARE(r.qos, 1);
    const QJsonObject c = objectOf(r.payload);
    QCOMPARE(c.value(QStringLiteral("unique_id")).toString(), uniqueId);
    QVERIFY(!c.value(QStringLiteral("name")).toString().isEmpty());
    QCOMPARE(c.value(QStringLiteral("state_topic")).toString(), QStringLiteral("disc/") + Meter + QStringLiteral("/state"));
    // Only %1 is replaced and the double braces stay, so the voltage row expects {{
    // value_json.voltage_v }}.
    QCOMPARE(c.value(QStringLiteral("value_template")).toString(), QStringLiteral("{{ value_json.%1 }}").arg(key));
    QCOMPARE(c.value(QStringLiteral("availability_topic")).toString(), QStringLiteral("disc/") + Meter + QStringLiteral("/availability"));
    QCOMPARE(c.value(QStringLiteral("payload_available")).toString(), QStringLiteral("online"));
    QCOMPARE(c.value(QStringLiteral("payload_not_available")).toString(), QStringLiteral("offline"));
    QCOMPARE(c.value(QStringLiteral("unit_of_measurement")).toString(), unit);
    QCOMPARE(c.value(QStringLiteral("state_class")).toString(), stateClass);
    QCOMPARE(c.contains(QStringLiteral("device_class")), !deviceClass.isEmpty());
    if (!deviceClass.isEmpty())
        QCOMPARE(c.value(QStringLiteral("device_class")).toString(), deviceClass);
    const QJsonObject device = c.value(QStringLiteral("device")).toObject();
    QCOMPARE(device.value(QStringLiteral("identifiers")).toArray(), QJsonArray{QStringLiteral("disc_") + Meter});
    QCOMPARE(device.value(QStringLiteral("model")).toString(), QStringLiteral("QRVL_PM2"));
    QVERIFY(device.value(QStringLiteral("name")).toString().contains(Meter));
    QVERIFY(!device.value(QStringLiteral("sw_version")).toString().isEmpty());
    // Every key Home Assistant is given is one its MQTT sensor knows.
    const QStringList known{QStringLiteral("name"), QStringLiteral("unique_id"), QStringLiteral("state_topic"),
                            QStringLiteral("value_template"), QStringLiteral("unit_of_measurement"), QStringLiteral("device_class"),
                            QStringLiteral("state_class"), QStringLiteral("availability_topic"), QStringLiteral("payload_available"),
                            QStringLiteral("payload_not_available"), QStringLiteral("device")};
    // A key newly added to the discovery message fails here until it is also put in the list
    // above.
    for (const QString& k : c.keys())
        QVERIFY2(known.contains(k), qPrintable(k));
}

// The fields are searched for as text in the raw payload, since parsing would lose what is being
// checked: -1.500 and -1.5 are the same number, and so are -0.0 and 0. The live message gives the
// QoS, and a second subscriber the retained copy.
void TestPublisher::stateOfFixedReply()
{
    Subscriber sub(*broker_, QStringLiteral("state/#"));
    QVERIFY(sub.ready(*broker_));
    MqttPublisher publisher(settingsFor(*broker_, QStringLiteral("state")));
    // meter-sim's start values, register 2 = 0x0213: current negative, three decimals.
    publisher.onReading(readingOf(simReply().set(2, 0x0213).set(5, 4096)));
    const QByteArray topic = (QStringLiteral("state/") + Meter + QStringLiteral("/state")).toUtf8();
    QVERIFY(sub.waitFor(topic, 1));
    QCOMPARE(sub.on(topic).constFirst().qos, 1);
    // Subscribes after the state has gone out, so what it gets is the broker's stored copy, with
    // the retain flag set.
    Subscriber later(*broker_, QString::fromUtf8(topic));
    QVERIFY(later.waitFor(topic, 1));
    const Received r = later.on(topic).constFirst();
    QVERIFY(r.retained);
    QCOMPARE(r.payload, sub.on(topic).constFirst().payload);
    // By hand from the rendering rules, the decimals as the table shows them.
    for (const char* field : {"\"voltage_v\":12.48", "\"current_a\":-1.500", "\"power_w\":18.7", "\"temperature_c\":-0.0",
                              "\"remaining_capacity_ah\":95.0", "\"percentage\":95.00", "\"energy_wh\":123", "\"device_id\":1"})
        QVERIFY2(r.payload.contains(field), r.payload.constData());
    // The time differs from run to run, so only its form is checked.
    QVERIFY(QDateTime::fromString(objectOf(r.payload).value(QStringLiteral("time")).toString(), Qt::ISODateWithMs).isValid());
}

// Home Assistant announces its own start and stop on homeassistant/status. The publisher must
// answer "online" by sending the discovery again and leave "offline" unanswered. The voltage
// config stands for all the values.
void TestPublisher::discoveryAgainWhenHomeAssistantReturns()
{
    MqttPublisher publisher(settingsFor(*broker_, QStringLiteral("again")));
    const QByteArray topic = (QStringLiteral("homeassistant/sensor/again_") + Meter + QStringLiteral("_voltage_v/config")).toUtf8();
    Subscriber sub(*broker_, QString::fromUtf8(topic));
    QVERIFY(sub.ready(*broker_));
    publisher.onReading(readingOf(simReply()));
    QVERIFY(sub.waitFor(topic, 1));
    QVERIFY(publishOnce(*broker_, QStringLiteral("homeassistant/status"), "offline"));
    // That nothing comes cannot be waited for as a condition, so a fixed time is given for an
    // unwanted second message to turn up.
    QTest::qWait(300);
    QCOMPARE(sub.on(topic).size(), 1);
    QVERIFY(publishOnce(*broker_, QStringLiteral("homeassistant/status"), "online"));
    QVERIFY(sub.waitFor(topic, 2));
    QCOMPARE(sub.on(topic).constLast().payload, sub.on(topic).constFirst().payload);
}

// The expected payload changes at each step: online, offline, online, offline. The last message of
// one step can therefore not satisfy the wait of the next.
void TestPublisher::availabilityFollowsTheMeter()
{
    const QByteArray topic = (QStringLiteral("avail/") + Meter + QStringLiteral("/availability")).toUtf8();
    Subscriber sub(*broker_, QString::fromUtf8(topic));
    QVERIFY(sub.ready(*broker_));
    {
        MqttPublisher publisher(settingsFor(*broker_, QStringLiteral("avail")));
        publisher.onReading(readingOf(simReply()));
        // The isEmpty test guards constLast, which must not be called on an empty list. The later
        // waits can leave it out, as a message has arrived by then.
        QVERIFY(QTest::qWaitFor([&] { return !sub.on(topic).isEmpty() && sub.on(topic).constLast().payload == "online"; }, 10000));
        // The meter is named by its device id here, the same 1 that the state payload carries as
        // device_id.
        publisher.onMeterSilent(1);
        QVERIFY(QTest::qWaitFor([&] { return sub.on(topic).constLast().payload == "offline"; }, 10000));
        publisher.onReading(readingOf(simReply()));
        QVERIFY(QTest::qWaitFor([&] { return sub.on(topic).constLast().payload == "online"; }, 10000));
        // A clean stop says "offline" itself: the last will is not told then.
        QVERIFY(publisher.stop());
    }
    QVERIFY(QTest::qWaitFor([&] { return sub.on(topic).constLast().payload == "offline"; }, 10000));
    for (const Received& r : sub.on(topic))
        QCOMPARE(r.qos, 1);
    // What the broker keeps for the next one to ask.
    Subscriber later(*broker_, QString::fromUtf8(topic));
    // The stored message must be the final "offline"; a leftover "online" would show a stopped
    // publisher's meter as available.
    QVERIFY(later.waitFor(topic, 1));
    QVERIFY(later.on(topic).constFirst().retained);
    QCOMPARE(later.on(topic).constFirst().payload, QByteArray("offline"));
}

void TestPublisher::eventMessage()
{
    const QByteArray topic = (QStringLiteral("event/") + Meter + QStringLiteral("/event")).toUtf8();
    Subscriber sub(*broker_, QString::fromUtf8(topic));
    QVERIFY(sub.ready(*broker_));
    MqttPublisher publisher(settingsFor(*broker_, QStringLiteral("event")));
    const QJsonObject before{{QStringLiteral("alarm"), QStringLiteral("overvoltage")}, {QStringLiteral("value"), 15.2}};
    // An event before the meter's first reading waits for it.
    publisher.publishEvent(1, before);
    // The event topic contains the serial number, while publishEvent is given only the device id
    // 1. The reading supplies the link between them, and so releases the event that waits.
    publisher.onReading(readingOf(simReply()));
    publisher.publishEvent(1, QJsonObject{{QStringLiteral("alarm"), QStringLiteral("cleared")}});
    QVERIFY(sub.waitFor(topic, 2));
    // Order counts: the event held back must arrive ahead of the one published after the reading.
    const QList<Received> got = sub.on(topic);
    QCOMPARE(objectOf(got[0].payload), before);
    QCOMPARE(objectOf(got[1].payload).value(QStringLiteral("alarm")).toString(), QStringLiteral("cleared"));
    for (const Received& r : got) {
        QVERIFY(!r.retained);
        QCOMPARE(r.qos, 1);
    }
}

// With a cadence of one second, reading 1 goes out and 2 to 5 fall within the same second. After
// 1.1 s reading 6 goes out and 7 is again too early, which leaves 1 and 6. Readings passed over
// are not sent later: 5 does not appear when the second is up.
void TestPublisher::cadence()
{
    const QByteArray topic = (QStringLiteral("cadence/") + Meter + QStringLiteral("/state")).toUtf8();
    Subscriber sub(*broker_, QString::fromUtf8(topic));
    QVERIFY(sub.ready(*broker_));
    PublishSettings s = settingsFor(*broker_, QStringLiteral("cadence"));
    s.cadenceSeconds = 1;
    MqttPublisher publisher(s);
    for (int i = 1; i <= 5; ++i)
        publisher.onReading(numbered(i));
    QVERIFY(sub.waitFor(topic, 1));
    QTest::qWait(1100);
    publisher.onReading(numbered(6));
    publisher.onReading(numbered(7));
    QVERIFY(sub.waitFor(topic, 2));
    // Gives a wrongly sent 7 time to arrive before the list is compared.
    QTest::qWait(200);
    QCOMPARE(energies(sub.on(topic)), (QList<int>{1, 6}));
}

// The publisher is connected and drained first, then the broker is killed, 30 readings are queued
// and the broker is started again. All 30 must arrive in order with none dropped.
void TestPublisher::brokerBackDeliversInOrder()
{
    TestBroker broker;
    QVERIFY(broker.start());
    MqttPublisher publisher(settingsFor(broker, QStringLiteral("outage")));
    publisher.onReading(numbered(0));
    QVERIFY(connectedSoon(publisher));
    // Reading 0 serves only to bring the connection up. It has to leave the queue before the kill,
    // or the count below would be 31.
    QVERIFY(QTest::qWaitFor([&] { return publisher.status().queued == 0; }, 5000));
    broker.kill();
    // Until the loss is noticed, a reading could still be handed to the dead connection, so the
    // burst waits for it.
    QVERIFY(QTest::qWaitFor([&] { return publisher.status().connected == 0; }, 5000));
    QVERIFY(!publisher.status().lastError.isEmpty());
    for (int i = 1; i <= 30; ++i)
        publisher.onReading(numbered(i));
    QCOMPARE(publisher.status().queued, std::size_t(30));
    // The publisher keeps the settings it was made with, so the broker has to come back on the
    // same port.
    QVERIFY(broker.start());
    const QByteArray topic = (QStringLiteral("outage/") + Meter + QStringLiteral("/state")).toUtf8();
    // Made straight after the restart, to be in place before the publisher's next attempt. Of
    // states delivered earlier, a subscriber would be given only the last, as the retained one.
    Subscriber sub(broker, QString::fromUtf8(topic));
    QVERIFY(sub.ready(broker));
    // The retry comes within the backoff (1 s, 2 s, 4 s so far).
    QVERIFY(sub.waitFor(topic, 30, 15000));
    // Repeats count towards the 30 awaited above, so the last states may still be on their way
    // when that wait ends.
    QTest::qWait(200);
    QList<int> expected;
    for (int i = 1; i <= 30; ++i)
        expected.append(i);
    QCOMPARE(withoutRepeats(energies(sub.on(topic))), expected);
    QCOMPARE(publisher.status().dropped, std::uint64_t(0));
    QCOMPARE(publisher.status().queued, std::size_t(0));
}

// The same outage as in brokerBackDeliversInOrder, but with more readings than the queue holds. It
// checks which ones are given up and that they are counted.
void TestPublisher::queueBound()
{
    TestBroker broker;
    QVERIFY(broker.start());
    MqttPublisher publisher(settingsFor(broker, QStringLiteral("bound")));
    publisher.onReading(numbered(0));
    QVERIFY(connectedSoon(publisher));
    QVERIFY(QTest::qWaitFor([&] { return publisher.status().queued == 0; }, 5000));
    broker.kill();
    QVERIFY(QTest::qWaitFor([&] { return publisher.status().connected == 0; }, 5000));
    constexpr int Extra = 250;
    // With a limit of 10000 this makes 10250 readings: 1 to 250 are dropped, and 251 to 10250 stay
    // queued.
    const int total = int(MqttLink::QueueLimit) + Extra;
    for (int i = 1; i <= total; ++i)
        publisher.onReading(numbered(i));
    QCOMPARE(publisher.status().queued, MqttLink::QueueLimit);
    QCOMPARE(publisher.status().dropped, std::uint64_t(Extra));
    QVERIFY(broker.start());
    const QByteArray topic = (QStringLiteral("bound/") + Meter + QStringLiteral("/state")).toUtf8();
    Subscriber sub(broker, QString::fromUtf8(topic));
    QVERIFY(sub.ready(broker));
    QVERIFY(sub.waitFor(topic, int(MqttLink::QueueLimit), 30000));
    QTest::qWait(300);
    // The oldest gave way: what arrives is the newest 10000, in order.
    const QList<int> got = withoutRepeats(energies(sub.on(topic)));
    // Together these four checks leave no room for a gap. A sorted list without neighbouring
    // repeats rises strictly, and 10000 rising values from 251 to 10250 must include every number
    // between.
    QCOMPARE(got.size(), int(MqttLink::QueueLimit));
    QCOMPARE(got.constFirst(), Extra + 1);
    QCOMPARE(got.constLast(), total);
    QVERIFY(std::is_sorted(got.begin(), got.end()));
}

// caFile is the CA the publisher is told to trust. The broker's certificate is signed by ca.crt in
// both rows.
void TestPublisher::tls_data()
{
    QTest::addColumn<QString>("caFile");
    QTest::addColumn<bool>("connects");
    QTest::newRow("the broker's CA") << "ca.crt" << true;
    QTest::newRow("another CA") << "otherca.crt" << false;
}

void TestPublisher::tls()
{
    QFETCH(QString, caFile);
    QFETCH(bool, connects);
    // Declared ahead of the broker and the publisher, so the certificate files are removed only
    // after both are destroyed.
    QTemporaryDir certs;
    QVERIFY(makeCertificates(certs.path()));
    TestBroker broker({QStringLiteral("cafile ") + certs.filePath(QStringLiteral("ca.crt")),
                       QStringLiteral("certfile ") + certs.filePath(QStringLiteral("server.crt")),
                       QStringLiteral("keyfile ") + certs.filePath(QStringLiteral("server.key"))});
    // The subscriber uses the right CA in both rows, so in the failing row an empty topic is down
    // to the publisher and not to the subscriber.
    broker.setClientArguments({QStringLiteral("-h"), QStringLiteral("localhost"), QStringLiteral("--cafile"), certs.filePath(QStringLiteral("ca.crt"))});
    QVERIFY(broker.start());
    const QByteArray topic = (QStringLiteral("tls/") + Meter + QStringLiteral("/state")).toUtf8();
    Subscriber sub(broker, QString::fromUtf8(topic));
    QVERIFY(sub.ready(broker));
    PublishSettings s = settingsFor(broker, QStringLiteral("tls"));
    // A name instead of settingsFor's address, so that the certificate's DNS entry is the one
    // matched.
    s.broker.host = QStringLiteral("localhost");
    s.broker.tls = true;
    s.caFile = certs.filePath(caFile);
    MqttPublisher publisher(s);
    publisher.onReading(readingOf(simReply()));
    if (connects) {
        QVERIFY2(sub.waitFor(topic, 1), qPrintable(publisher.status().lastError));
        QVERIFY(publisher.status().lastError.isEmpty());
    } else {
        // Waiting for the error first makes the two checks after it meaningful: before any
        // attempt, nothing would be connected or delivered either.
        QVERIFY(QTest::qWaitFor([&] { return !publisher.status().lastError.isEmpty(); }, 10000));
        QVERIFY2(publisher.status().lastError.contains(QLatin1String("TLS")), qPrintable(publisher.status().lastError));
        QCOMPARE(publisher.status().connected, 0);
        QVERIFY(sub.on(topic).isEmpty());
    }
}

// The right password here has to match the one given to requirePassword in the test.
void TestPublisher::password_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("connects");
    QTest::newRow("right password") << "right horse" << true;
    QTest::newRow("wrong password") << "wrong horse" << false;
}

void TestPublisher::password()
{
    QFETCH(QString, password);
    QFETCH(bool, connects);
    TestBroker broker;
    QVERIFY(broker.requirePassword(QStringLiteral("meter"), QStringLiteral("right horse")));
    QVERIFY(broker.start());
    const QByteArray topic = (QStringLiteral("auth/") + Meter + QStringLiteral("/state")).toUtf8();
    Subscriber sub(broker, QString::fromUtf8(topic));
    QVERIFY(sub.ready(broker));
    PublishSettings s = settingsFor(broker, QStringLiteral("auth"));
    s.user = QStringLiteral("meter");
    s.password = password;
    MqttPublisher publisher(s);
    QStringList errors;
    // Connected before the first reading, so that the first refusal is recorded too.
    connect(&publisher, &MqttPublisher::errorChanged, this, [&](const QString& e) { errors << e; });
    publisher.onReading(readingOf(simReply()));
    // The accepted row ends in this branch; what follows applies to the refused login only.
    if (connects) {
        QVERIFY(sub.waitFor(topic, 1));
        QVERIFY(errors.isEmpty());
        return;
    }
    QVERIFY(QTest::qWaitFor([&] { return !errors.isEmpty(); }, 10000));
    QVERIFY2(errors.constFirst().contains(QStringLiteral("用户名或密码错误")), qPrintable(errors.constFirst()));
    // Retried with backoff (1 s, then 2 s), said once.
    QTest::qWait(3500);
    // Retries fall at about 1 s and 3 s after the first refusal, both inside the 3.5 s waited. A
    // single entry therefore means that repeated refusals with the same error are not signalled
    // again.
    QCOMPARE(errors.size(), 1);
    QCOMPARE(publisher.status().connected, 0);
    QVERIFY(sub.on(topic).isEmpty());
}

// Runs the tests on a QCoreApplication, so no display is needed, while the waits above still have
// an event loop to turn.
QTEST_GUILESS_MAIN(TestPublisher)
#include "tst_publisher.moc"
