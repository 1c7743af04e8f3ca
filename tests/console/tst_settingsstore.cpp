/*
 * Checks how SettingsStore maps backslash paths under Software\QRVL_PM4 to text values in the
 * user's configuration file. One temporary configuration serves the whole run and is reset before
 * each test function and data row. A test puts values in place, through a store,
 * TemporaryConfig::reset() or the file itself, then opens the settings and compares. A missing or
 * unsuitable value reads as empty text; a write returns 1 when taken and 0 when refused.
 */
#include "consoletest.h"

#include <QFile>
#include <QPoint>
#include <QSettings>

class TestSettingsStore : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void writtenTextReadsBack_data();
    void writtenTextReadsBack();
    void missingValueReadsEmpty();
    void valueThatIsNotATextReadsEmpty_data();
    void valueThatIsNotATextReadsEmpty();
    void handEditedListReadsEmpty();
    void valuesLiveInTheUsersConfFile();
    void keyBelowTheOwnKeyIsAGroup();
    void pathOutsideTheOwnKeyIsNotHeld_data();
    void pathOutsideTheOwnKeyIsNotHeld();

private:
    std::unique_ptr<TemporaryConfig> config_;
};

void TestSettingsStore::initTestCase()
{
    config_ = std::make_unique<TemporaryConfig>();
    QVERIFY(config_->isValid());
}

void TestSettingsStore::init()
{
    TemporaryConfig::reset();
}

void TestSettingsStore::writtenTextReadsBack_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("text");
    QTest::newRow("Modbus_id 0") << "Software\\QRVL_PM4\\Modbus_id" << "0";
    QTest::newRow("Modbus_com 19") << "Software\\QRVL_PM4\\Modbus_com" << "19";
    QTest::newRow("Modbus_id -1") << "Software\\QRVL_PM4\\Modbus_id" << "-1";
    // An empty text and a missing value read the same, so in this row only the 1 from
    // writeSetting() shows that the write was taken.
    QTest::newRow("empty text") << "Software\\QRVL_PM4\\Modbus_id" << "";
    QTest::newRow("meterPassword 密码") << "Software\\QRVL_PM4\\meterPassword" << "密码1";
    // Written and read back under the same lower-case path: the own key is matched without regard
    // to case.
    QTest::newRow("key in other case") << "software\\qrvl_pm4\\Modbus_com" << "4";
}

void TestSettingsStore::writtenTextReadsBack()
{
    QFETCH(QString, path);
    QFETCH(QString, text);
    auto settings = SettingsStore::openUserSettings();
    SettingsStore store(*settings);
    // toStdString() gives UTF-8, so 密码1 passes to the store as 7 bytes: two characters of 3 bytes
    // and one of 1.
    QCOMPARE(store.writeSetting(path.toStdString(), text.toStdString()), 1);

    // A fresh store, as at the next start.
    auto again = SettingsStore::openUserSettings();
    QCOMPARE(QString::fromStdString(SettingsStore(*again).readSetting(path.toStdString())), text);
}

void TestSettingsStore::missingValueReadsEmpty()
{
    auto settings = SettingsStore::openUserSettings();
    SettingsStore store(*settings);
    QCOMPARE(store.readSetting("Software\\QRVL_PM4\\Modbus_id"), std::string());
    QCOMPARE(store.readSetting("Software\\QRVL_PM4\\Modbus_com"), std::string());
}

void TestSettingsStore::valueThatIsNotATextReadsEmpty_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::newRow("list") << QVariant(QStringList{"7", "8"});
    QTest::newRow("point") << QVariant(QPoint(3, 4));
    // The length is given because the second byte is NUL, where a plain C string would end.
    QTest::newRow("bytes") << QVariant(QByteArray("\x07\x00", 2));
}

void TestSettingsStore::valueThatIsNotATextReadsEmpty()
{
    QFETCH(QVariant, value);
    TemporaryConfig::reset({{"Modbus_id", value}});
    auto settings = SettingsStore::openUserSettings();
    QCOMPARE(SettingsStore(*settings).readSetting("Software\\QRVL_PM4\\Modbus_id"), std::string());
}

void TestSettingsStore::handEditedListReadsEmpty()
{
    QFile file(config_->confFile());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // QSettings reads an unquoted comma as a list separator, so Modbus_com becomes the list 3 and
    // 4 and not a text. Modbus_id next to it must still be readable.
    file.write("[General]\nModbus_com=3, 4\nModbus_id=12\n");
    file.close();
    auto settings = SettingsStore::openUserSettings();
    SettingsStore store(*settings);
    QCOMPARE(store.readSetting("Software\\QRVL_PM4\\Modbus_com"), std::string());
    QCOMPARE(store.readSetting("Software\\QRVL_PM4\\Modbus_id"), std::string("12"));
}

void TestSettingsStore::valuesLiveInTheUsersConfFile()
{
    {
        // The inner scope ends the settings object before the file is read, since QSettings may
        // hold changes back until it is destroyed.
        auto settings = SettingsStore::openUserSettings();
        SettingsStore store(*settings);
        QCOMPARE(store.writeSetting("Software\\QRVL_PM4\\Modbus_com", "7"), 1);
    }
    QFile file(config_->confFile());
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(config_->confFile()));
    const QByteArray text = file.readAll();
    QVERIFY2(text.contains("[General]"), text.constData());
    QVERIFY2(text.contains("Modbus_com=7"), text.constData());
}

void TestSettingsStore::keyBelowTheOwnKeyIsAGroup()
{
    TemporaryConfig::reset({{"ports/COM1", "/dev/ttyS4"}});
    auto settings = SettingsStore::openUserSettings();
    SettingsStore store(*settings);
    QCOMPARE(store.readSetting("Software\\QRVL_PM4\\ports\\COM1"), std::string("/dev/ttyS4"));
    QCOMPARE(store.readSetting("Software\\QRVL_PM4\\COM1"), std::string());
}

void TestSettingsStore::pathOutsideTheOwnKeyIsNotHeld_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("no backslash") << "Modbus_id";
    QTest::newRow("other key") << "Software\\Other\\Modbus_id";
    // Begins with all of the own key, so a bare prefix comparison would accept it; the key must
    // end at a backslash.
    QTest::newRow("own key as prefix of another") << "Software\\QRVL_PM40\\Modbus_id";
    QTest::newRow("trailing backslash") << "Software\\QRVL_PM4\\";
}

void TestSettingsStore::pathOutsideTheOwnKeyIsNotHeld()
{
    QFETCH(QString, path);
    // The seeded 5 gives a wrong match away: a read that ignored the key would return it, and a
    // write that did would turn it into 9.
    TemporaryConfig::reset({{"Modbus_id", "5"}});
    auto settings = SettingsStore::openUserSettings();
    SettingsStore store(*settings);
    QCOMPARE(store.readSetting(path.toStdString()), std::string());
    QCOMPARE(store.writeSetting(path.toStdString(), "9"), 0);
    QCOMPARE(store.readSetting("Software\\QRVL_PM4\\Modbus_id"), std::string("5"));
}

QTEST_GUILESS_MAIN(TestSettingsStore)
#include "tst_settingsstore.moc"
