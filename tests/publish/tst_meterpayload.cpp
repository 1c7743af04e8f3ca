/*
 * Checks the publishing helpers by themselves, with no broker and no network. Raw register values
 * go through simReply() and readingOf() into a MeterReading, and the tests compare the topic name
 * and the JSON text made from it with values worked out by hand. Broker addresses and passwords
 * are tried in the same way, each with accepted and refused input, where a refusal must also leave
 * a usable error text. The _data methods supply the rows, and the test of the same name runs once
 * for each.
 */
#include "readingfixture.h"

#include "publish/brokeraddress.h"
#include "publish/meterpayload.h"
#include "publish/secretfile.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <sys/stat.h>

// What is published about a reading, without a broker: the meter's name in
// topics, the state object, the broker address and the password file.
class TestMeterPayload : public QObject {
    Q_OBJECT
private slots:
    void meterName_data();
    void meterName();
    void stateValues_data();
    void stateValues();
    void stateTime();
    void brokerAddress_data();
    void brokerAddress();
    void secretFile_data();
    void secretFile();
    void secretFromEnvironment();
};

void TestMeterPayload::meterName_data()
{
    QTest::addColumn<int>("yearMonth");
    QTest::addColumn<int>("dayBatch");
    QTest::addColumn<int>("serial");
    QTest::addColumn<QString>("name");
    // The table shows 0x1509 0x1C03 1234 as "2021年9月 28日:3 01234".
    QTest::newRow("2021年9月 28日:3 01234") << 0x1509 << 0x1C03 << 1234 << "20210928-3-01234";
    // Year and month are the two bytes of 0x130C, 19 and 12; day and batch those of 0x010F, 1 and
    // 15. The day is padded to two digits and the batch is not. 65535 is the largest serial a
    // register can hold.
    QTest::newRow("2019年12月 1日:15 65535") << 0x130C << 0x010F << 65535 << "20191201-15-65535";
    // A serial other than 0 is enough for the long form, even with a date of zeros: year 2000,
    // month 00, day 00, and the 7 padded to five digits.
    QTest::newRow("serial only") << 0 << 0 << 7 << "20000000-0-00007";
    // With all three registers 0 the name falls back to the device number, which is 7 in this
    // test.
    QTest::newRow("no serial number") << 0 << 0 << 0 << "id7";
}

void TestMeterPayload::meterName()
{
    QFETCH(int, yearMonth);
    QFETCH(int, dayBatch);
    QFETCH(int, serial);
    QFETCH(QString, name);
    ReplyFixture reply = simReply(7);
    // These three registers make up the serial number; the others keep the values of simReply().
    reply.set(38, std::uint16_t(yearMonth)).set(39, std::uint16_t(dayBatch)).set(40, std::uint16_t(serial));
    const QString got = MeterPayload::meterName(readingOf(reply));
    QCOMPARE(got, name);
    // The name becomes a level of the topic, so whatever form it takes has to pass this check.
    QVERIFY(MeterPayload::isTopicSafe(got));
}

void TestMeterPayload::stateValues_data()
{
    QTest::addColumn<int>("reg");
    QTest::addColumn<int>("raw");
    QTest::addColumn<int>("reg2");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QByteArray>("text"); // as the JSON text holds it
    // By hand from the rendering rules: register 2 = 0x0203 gives register 3
    // two decimals and register 4 three; the others keep the map's decimals.
    QTest::newRow("12.48V") << 3 << 1248 << 0x0203 << "voltage_v" << QByteArray("12.48");
    // The low byte of 0x0203 asks for three decimals, so 1500 becomes 1.500 and its closing zeros
    // stay.
    QTest::newRow("1.500A") << 4 << 1500 << 0x0203 << "current_a" << QByteArray("1.500");
    // Only the bit 0x10 of register 2 differs from the row above, and it turns the sign.
    QTest::newRow("-1.500A") << 4 << 1500 << 0x0213 << "current_a" << QByteArray("-1.500");
    QTest::newRow("18.7W") << 6 << 187 << 0x0203 << "power_w" << QByteArray("18.7");
    QTest::newRow("25.3℃") << 5 << 253 << 0x0203 << "temperature_c" << QByteArray("25.3");
    // 4096 is 0x1000, the sign bit with a value of 0 behind it; the minus is kept even then.
    QTest::newRow("-0.0℃") << 5 << 4096 << 0x0203 << "temperature_c" << QByteArray("-0.0");
    QTest::newRow("95.0Ah") << 7 << 950 << 0x0203 << "remaining_capacity_ah" << QByteArray("95.0");
    QTest::newRow("95.00%") << 11 << 9500 << 0x0203 << "percentage" << QByteArray("95.00");
    // The leading zeros of the row's name cannot be kept, since JSON allows none in a number.
    QTest::newRow("00123Wh") << 8 << 123 << 0x0203 << "energy_wh" << QByteArray("123");
    // Five decimals for register 4: the table shows no number, nor does the state.
    QTest::newRow("current not shown") << 4 << 1500 << 0x0005 << "current_a" << QByteArray("null");
    // The high byte 0x0A would mean ten decimals for register 3, so there is no number to give.
    QTest::newRow("voltage not shown") << 3 << 1248 << 0x0A00 << "voltage_v" << QByteArray("null");
}

void TestMeterPayload::stateValues()
{
    QFETCH(int, reg);
    QFETCH(int, raw);
    QFETCH(int, reg2);
    QFETCH(QString, key);
    QFETCH(QByteArray, text);
    ReplyFixture reply = simReply();
    reply.set(2, std::uint16_t(reg2)).set(reg, std::uint16_t(raw));
    const QByteArray json = MeterPayload::stateJson(readingOf(reply), QDateTime::currentDateTime());
    QJsonParseError error;
    const QJsonObject object = QJsonDocument::fromJson(json, &error).object();
    QCOMPARE(error.error, QJsonParseError::NoError);
    // The raw text is searched because parsing would make 1.5 out of 1.500. The comma or brace
    // behind the value keeps "18.7" from matching a longer number such as 18.75.
    QVERIFY2(json.contains("\"" + key.toLatin1() + "\":" + text + ",") || json.contains("\"" + key.toLatin1() + "\":" + text + "}"),
             json.constData());
    // A key that is missing reads as undefined, not as null, so this also proves that the key is
    // there.
    if (text == "null")
        QVERIFY(object.value(key).isNull());
    else
        QCOMPARE(object.value(key).toDouble(), text.toDouble());
    QCOMPARE(object.value(QStringLiteral("device_id")).toInt(), 1);
}

void TestMeterPayload::stateTime()
{
    // The log's form: local time with milliseconds and the offset.
    const QDateTime east(QDate(2026, 12, 22), QTime(14, 3, 5, 123), Qt::OffsetFromUTC, 8 * 3600);
    // The offset is -12600 s, which has to come out as -03:30, and the 4 ms as .004.
    const QDateTime west(QDate(2026, 12, 22), QTime(1, 2, 3, 4), Qt::OffsetFromUTC, -(3 * 3600 + 30 * 60));
    // An offset of zero is written as +00:00, not as Z.
    const QDateTime utc(QDate(2026, 1, 2), QTime(0, 0, 0, 0), Qt::OffsetFromUTC, 0);
    const auto timeOf = [](const QDateTime& t) {
        return QJsonDocument::fromJson(MeterPayload::stateJson(readingOf(simReply()), t)).object().value(QStringLiteral("time")).toString();
    };
    QCOMPARE(timeOf(east), QStringLiteral("2026-12-22T14:03:05.123+08:00"));
    QCOMPARE(timeOf(west), QStringLiteral("2026-12-22T01:02:03.004-03:30"));
    QCOMPARE(timeOf(utc), QStringLiteral("2026-01-02T00:00:00.000+00:00"));
}

void TestMeterPayload::brokerAddress_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<bool>("tls");
    QTest::newRow("mqtt://broker.lan:1884") << "mqtt://broker.lan:1884" << true << "broker.lan" << 1884 << false;
    // Without a port the scheme decides: 1883 for mqtt, 8883 for mqtts as in the next row.
    QTest::newRow("mqtt://127.0.0.1") << "mqtt://127.0.0.1" << true << "127.0.0.1" << 1883 << false;
    QTest::newRow("mqtts://broker.lan") << "mqtts://broker.lan" << true << "broker.lan" << 8883 << true;
    QTest::newRow("MQTTS://h:9000/") << "MQTTS://h:9000/" << true << "h" << 9000 << true;
    // The brackets belong to the address's notation and are not part of the host.
    QTest::newRow("mqtt://[::1]:1883") << "mqtt://[::1]:1883" << true << "::1" << 1883 << false;
    // From here on the addresses are refused; host, port and tls are fillers, as the test returns
    // before it fetches them.
    QTest::newRow("tcp://h:1883") << "tcp://h:1883" << false << "" << 0 << false;
    QTest::newRow("h:1883") << "h:1883" << false << "" << 0 << false;
    // A user or password inside the address is refused altogether.
    QTest::newRow("mqtt://user:pw@h") << "mqtt://user:pw@h" << false << "" << 0 << false;
    QTest::newRow("mqtt://h/topic") << "mqtt://h/topic" << false << "" << 0 << false;
    QTest::newRow("mqtt://:1883") << "mqtt://:1883" << false << "" << 0 << false;
    QTest::newRow("mqtt://h:0") << "mqtt://h:0" << false << "" << 0 << false;
}

void TestMeterPayload::brokerAddress()
{
    QFETCH(QString, url);
    QFETCH(bool, valid);
    BrokerAddress address;
    QString error;
    QCOMPARE(BrokerAddress::parse(url, address, error), valid);
    if (!valid) {
        QVERIFY(!error.isEmpty());
        // The refusal never repeats a password given in the address.
        QVERIFY(!error.contains(QLatin1String("pw")));
        return;
    }
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(bool, tls);
    QCOMPARE(address.host, host);
    QCOMPARE(address.port, port);
    QCOMPARE(address.tls, tls);
}

void TestMeterPayload::secretFile_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("accepted");
    // ssh's rule for keys: nothing for the group or others.
    QTest::newRow("0600") << 0600 << true;
    // Read permission for the owner is enough; the file need not be writable.
    QTest::newRow("0400") << 0400 << true;
    QTest::newRow("0640") << 0640 << false;
    QTest::newRow("0604") << 0604 << false;
    // Write permission alone for the group is refused too, although the group could not read the
    // password.
    QTest::newRow("0620") << 0620 << false;
    QTest::newRow("0644") << 0644 << false;
}

void TestMeterPayload::secretFile()
{
    QFETCH(int, mode);
    QFETCH(bool, accepted);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("password"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Only the first line counts, and both characters of its Windows line end are dropped: "s3cret
    // pass" is left, with its inner space.
    file.write("s3cret pass\r\nsecond line\n");
    file.close();
    QVERIFY(::chmod(QFile::encodeName(path).constData(), mode_t(mode)) == 0);
    QString secret;
    QString error;
    QCOMPARE(SecretFile::read(path, secret, error), accepted);
    if (accepted) {
        QCOMPARE(secret, QStringLiteral("s3cret pass"));
    } else {
        // A refusal names the file and leaves the secret empty, so a caller gets no password along
        // with an error.
        QVERIFY(error.contains(path));
        QVERIFY(secret.isEmpty());
    }
}

void TestMeterPayload::secretFromEnvironment()
{
    QString secret;
    QString error;
    qputenv("METERHOST_TEST_SECRET", "from env");
    QVERIFY(SecretFile::fromEnvironment(QStringLiteral("METERHOST_TEST_SECRET"), secret, error));
    QCOMPARE(secret, QStringLiteral("from env"));
    // With the variable gone the same call has to fail, and its error must name the variable.
    qunsetenv("METERHOST_TEST_SECRET");
    QVERIFY(!SecretFile::fromEnvironment(QStringLiteral("METERHOST_TEST_SECRET"), secret, error));
    QVERIFY(error.contains(QLatin1String("METERHOST_TEST_SECRET")));
    QString missing;
    QVERIFY(!SecretFile::read(QStringLiteral("/nonexistent/password"), missing, error));
}

// No widget is used, so QCoreApplication is enough.
QTEST_GUILESS_MAIN(TestMeterPayload)
#include "tst_meterpayload.moc"
