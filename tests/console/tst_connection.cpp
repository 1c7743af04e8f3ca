/*
 * Drives the main window through its connect button and checks what follows on the port, the lamp,
 * the button caption, the status line and the stored settings. A test first writes the settings it
 * needs, then builds a Console over them, because the window restores its lists as it is
 * constructed. Where a device is needed, a PtyPeer supplies a pseudo-terminal, and a ports/COMn
 * entry in the settings leads the window to it. The settings folder is shared by the whole run, so
 * the store is emptied before each test.
 */
#include "consoletest.h"
#include "ptypeer.h"

#include "console/lampwidget.h"
#include "session/periodtimer.h"
#include "console/registerlist.h"
#include "modbus/replyassembly.h"
#include "serial/serialchannel.h"

#include <QCheckBox>
#include <QLabel>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSerialPort>

// QTest calls the private slots in the order declared: initTestCase once, init before each test
// function and again before each data row. A slot ending in _data only supplies rows to the test
// of the same name.
class TestConnection : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void connectOpensTheMappedPortAndRemembersPositions();
    void connectToAMissingPort();
    void connectToABusyPort();
    void failedConnectThenDisconnectThenConnectAgain();
    void restoreFromTheStore_data();
    void restoreFromTheStore();
    void positionMinusOneConnectsCom1AndIsStoredAgain();
    void baudRateIsNotRemembered();
    void disconnectStopsAutomaticReadingAndKeepsTheTable();
    void comListToolTipNamesTheDevice();
    void unreadableSettingsKeepTheReadableOnes_data();
    void unreadableSettingsKeepTheReadableOnes();
    void soundSettingsFileIsLeftAlone();
    void unwritableSettingsFolderIsSaidOnce();
    void failedConnectIsSaidInTheStatusLine_data();
    void failedConnectIsSaidInTheStatusLine();
    void readOnAClosedPortIsSaid_data();
    void readOnAClosedPortIsSaid();

private:
    // Lives as long as the test object, since the temporary folder with the settings file is
    // deleted along with it.
    std::unique_ptr<TemporaryConfig> config_;
};

void TestConnection::initTestCase()
{
    config_ = std::make_unique<TemporaryConfig>();
    QVERIFY(config_->isValid());
}

void TestConnection::init()
{
    TemporaryConfig::reset();
}

// Asks for a setting by its full registry-style name, while the tests write the same entry under
// its bare key, such as Modbus_id. A setting that is absent is expected to come back as an empty
// text, and the failed connects are checked that way.
static QString stored(const char* name)
{
    auto settings = SettingsStore::openUserSettings();
    return QString::fromStdString(SettingsStore(*settings).readSetting(std::string("Software\\QRVL_PM4\\") + name));
}

// Stored positions count from 0 and the lists show numbers from 1, so Modbus_com 2 selects COM3
// and Modbus_id 4 selects address 5.
void TestConnection::connectOpensTheMappedPortAndRemembersPositions()
{
    PtyPeer peer;
    QVERIFY(peer.isValid());
    TemporaryConfig::reset({{"ports/COM3", peer.devicePath()}, {"Modbus_com", "2"}, {"Modbus_id", "4"}});
    Console console;
    QCOMPARE(console->串口号->currentText(), QStringLiteral("3"));
    QCOMPARE(console->设备ID->currentText(), QStringLiteral("5"));
    // The new position is chosen first and the store then rewritten without any positions, so the
    // 9 and 2 found after the click can only have been written by the connect. The COM3 entry is
    // kept so that the port still leads to the peer.
    MainWindow::setSelectedPosition(console->设备ID, 9);
    TemporaryConfig::reset({{"ports/COM3", peer.devicePath()}});

    click(console->联机按钮);
    QVERIFY(console->端口1->isOpen());
    QCOMPARE(console->端口1->portNumber(), 3);
    QCOMPARE(console->端口1->baudRate(), 9600);
    QCOMPARE(console->外形框1->colour(), LampGreen);
    QCOMPARE(console->联机按钮->text(), QStringLiteral("断开"));
    QCOMPARE(stored("Modbus_id"), QStringLiteral("9"));
    QCOMPARE(stored("Modbus_com"), QStringLiteral("2"));
    // A connect does not read.
    QTest::qWait(200);
    // The peer records every byte it gets, so an empty record after the wait shows that nothing
    // was sent.
    QCOMPARE(peer.received(), QByteArray());

    click(console->联机按钮);
    QVERIFY(!console->端口1->isOpen());
    QCOMPARE(console->外形框1->colour(), LampGrey);
    QCOMPARE(console->联机按钮->text(), QStringLiteral("联机"));
}

// With no position stored the window starts on COM1, which is mapped here to a path that does not
// exist. A failed connect still changes the caption, but it must leave both positions unstored.
void TestConnection::connectToAMissingPort()
{
    TemporaryConfig::reset({{"ports/COM1", config_->confFile() + ".nothing-here"}});
    Console console;
    click(console->联机按钮);
    QVERIFY(!console->端口1->isOpen());
    QCOMPARE(console->外形框1->colour(), LampRed);
    QCOMPARE(console->联机按钮->text(), QStringLiteral("断开"));
    QCOMPARE(stored("Modbus_id"), QString());
    QCOMPARE(stored("Modbus_com"), QString());
    QVERIFY2(console->外形框1->toolTip().contains(QStringLiteral("设备不存在")), qPrintable(console->外形框1->toolTip()));
    QVERIFY(console->外形框1->toolTip().contains(QStringLiteral("COM1")));
}

void TestConnection::connectToABusyPort()
{
    PtyPeer peer;
    TemporaryConfig::reset({{"ports/COM1", peer.devicePath()}});
    // QSerialPort opens a device for exclusive use, so holding it here makes the window's own
    // attempt fail as busy.
    QSerialPort other(peer.devicePath());
    QVERIFY2(other.open(QIODevice::ReadWrite), qPrintable(other.errorString()));

    Console console;
    click(console->联机按钮);
    QVERIFY(!console->端口1->isOpen());
    QCOMPARE(console->外形框1->colour(), LampRed);
    QCOMPARE(console->联机按钮->text(), QStringLiteral("断开"));
    QCOMPARE(stored("Modbus_com"), QString());
    QVERIFY2(console->外形框1->toolTip().contains(QStringLiteral("被占用")), qPrintable(console->外形框1->toolTip()));
}

// After a failed connect the button already reads as disconnect, so the second click only takes
// the lamp from red to grey. It needs a third click, with the device released, to open the port.
void TestConnection::failedConnectThenDisconnectThenConnectAgain()
{
    PtyPeer peer;
    TemporaryConfig::reset({{"ports/COM1", peer.devicePath()}});
    auto other = std::make_unique<QSerialPort>(peer.devicePath());
    QVERIFY(other->open(QIODevice::ReadWrite));

    Console console;
    click(console->联机按钮);
    QCOMPARE(console->外形框1->colour(), LampRed);
    click(console->联机按钮);
    QCOMPARE(console->外形框1->colour(), LampGrey);
    QCOMPARE(console->联机按钮->text(), QStringLiteral("联机"));

    other.reset();
    click(console->联机按钮);
    QVERIFY(console->端口1->isOpen());
    QCOMPARE(console->外形框1->colour(), LampGreen);
    QCOMPARE(stored("Modbus_com"), QStringLiteral("0"));
}

// Each value is stored for both lists, which differ in length: 20 ports and 50 addresses. So 25 is
// past the end of the first and stops at 20, but shows 26 in the second, while 70 stops at the
// last entry of both. A value of -1 means no selection; a list or a text that is no number falls
// back to the first entry.
void TestConnection::restoreFromTheStore_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("comShown");
    QTest::addColumn<QString>("idShown");
    QTest::newRow("nothing stored") << QVariant() << "1" << "1";
    QTest::newRow("7") << QVariant("7") << "8" << "8";
    QTest::newRow("25") << QVariant("25") << "20" << "26";
    QTest::newRow("-1") << QVariant("-1") << "" << "";
    QTest::newRow("not a text") << QVariant(QStringList{"3", "4"}) << "1" << "1";
    QTest::newRow("abc") << QVariant("abc") << "1" << "1";
    QTest::newRow("70") << QVariant("70") << "20" << "50";
}

void TestConnection::restoreFromTheStore()
{
    QFETCH(QVariant, value);
    QFETCH(QString, comShown);
    QFETCH(QString, idShown);
    // An invalid QVariant stands for nothing stored: the store stays as init emptied it.
    if (value.isValid())
        TemporaryConfig::reset({{"Modbus_com", value}, {"Modbus_id", value}});
    Console console;
    QCOMPARE(console->串口号->currentText(), comShown);
    QCOMPARE(console->设备ID->currentText(), idShown);
}

// With nothing selected the connect falls back to COM1, yet the position written back is the -1 of
// the list, not the 0 that COM1 would have.
void TestConnection::positionMinusOneConnectsCom1AndIsStoredAgain()
{
    PtyPeer peer;
    TemporaryConfig::reset({{"ports/COM1", peer.devicePath()}, {"Modbus_com", "-1"}});
    Console console;
    QCOMPARE(console->串口号->currentIndex(), -1);
    click(console->联机按钮);
    QVERIFY(console->端口1->isOpen());
    QCOMPARE(console->端口1->portNumber(), 1);
    QCOMPARE(stored("Modbus_com"), QStringLiteral("-1"));
}

// Three windows follow one another on the same store, the inner scopes closing each before the
// next opens. The first only chooses entry 6, so the second still starts at 9600; the second also
// connects at 115200, and the third starts with that.
void TestConnection::baudRateIsNotRemembered()
{
    // Remembered once it connected, not when only chosen.
    PtyPeer peer;
    TemporaryConfig::reset({{"ports/COM1", peer.devicePath()}});
    {
        Console console;
        console->波特率->setCurrentIndex(6);
    }
    {
        Console console;
        QCOMPARE(console->波特率->currentText(), QStringLiteral("9600"));
        console->波特率->setCurrentIndex(6);
        click(console->联机按钮);
        QCOMPARE(console->端口1->baudRate(), 115200);
    }
    Console console;
    QCOMPARE(console->波特率->currentText(), QStringLiteral("115200"));
}

void TestConnection::disconnectStopsAutomaticReadingAndKeepsTheTable()
{
    PtyPeer peer;
    TemporaryConfig::reset({{"ports/COM1", peer.devicePath()}});
    Console console;
    click(console->联机按钮);
    click(console->读取数据);
    // The table has to be complete before automatic reading starts, so that the row text kept
    // below is a finished one to compare with after the disconnect.
    QTRY_COMPARE_WITH_TIMEOUT(console->超级列表框1->topLevelItemCount(), 42, 10000);
    const QString row3 = console->超级列表框1->topLevelItem(3)->text(1);

    console->隔几秒->selectAll();
    QTest::keyClicks(console->隔几秒, "0.2");
    click(console->自动读取选择框);
    QVERIFY(console->自动读取选择框->isChecked());
    // The interval is typed in seconds and the timer holds milliseconds: 0.2 becomes 200, and 0
    // means stopped.
    QCOMPARE(console->时钟2->period(), 200);

    click(console->联机按钮);
    QCOMPARE(console->时钟2->period(), 0);
    QVERIFY(!console->自动读取选择框->isChecked());
    // Cleared only after the disconnect, so that earlier requests do not count. The 600 ms wait
    // spans three periods of 200 ms, enough for a timer still running to show itself.
    peer.clearReceived();
    QTest::qWait(600);
    QCOMPARE(peer.received(), QByteArray());
    QCOMPARE(console->超级列表框1->topLevelItemCount(), 42);
    QCOMPARE(console->超级列表框1->topLevelItem(3)->text(1), row3);
}

// Only COM2 has an entry of its own. The others fall back to /dev/ttyUSB with the position as its
// number, so COM1 names ttyUSB0 and COM20 names ttyUSB19. The tooltip of the list itself follows
// the selected entry.
void TestConnection::comListToolTipNamesTheDevice()
{
    TemporaryConfig::reset({{"ports/COM2", "/dev/ttyS7"}, {"Modbus_com", "1"}});
    Console console;
    QVERIFY2(console->串口号->toolTip().contains(QStringLiteral("/dev/ttyS7")), qPrintable(console->串口号->toolTip()));
    QVERIFY(console->串口号->itemData(0, Qt::ToolTipRole).toString().contains(QStringLiteral("/dev/ttyUSB0")));
    QVERIFY(console->串口号->itemData(19, Qt::ToolTipRole).toString().contains(QStringLiteral("/dev/ttyUSB19")));
    console->串口号->setCurrentIndex(0);
    QVERIFY(console->串口号->toolTip().contains(QStringLiteral("/dev/ttyUSB0")));
}

namespace {

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A QVERIFY that fails in here marks the test as failed but returns only from this helper; the
// caller goes on.
void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Gives bare file names, so callers put the folder in front before they open or remove one.
QStringList damagedCopies(const QString& confFile)
{
    const QFileInfo conf(confFile);
    return QDir(conf.absolutePath()).entryList({conf.fileName() + QStringLiteral(".damaged*")}, QDir::Files);
}

} // namespace

void TestConnection::unreadableSettingsKeepTheReadableOnes_data()
{
    QTest::addColumn<QByteArray>("garbage"); // put between the two sections
    QTest::addColumn<bool>("atStart");
    // The length is passed wherever the bytes contain a NUL, because QByteArray would otherwise
    // end at the first one and this row would be empty.
    QTest::newRow("NUL and 0xFF bytes") << QByteArray("\x00\xff\xfe\x01garbage\x00\x02", 13) << false;
    QTest::newRow("an unterminated quote") << QByteArray("meterPassword=\"97\xc3\x28") << false;
    QTest::newRow("a NUL in a section name") << QByteArray("[po\x00rts", 7) << false;
    QTest::newRow("garbage before everything") << QByteArray("\xff\xfe\x00\x01", 4) << true;
}

// The window starts over a settings file with bytes that cannot be read: the
// COM mapping and the positions still hold, the file as it was is kept aside,
// and the lamp's tooltip says where.
void TestConnection::unreadableSettingsKeepTheReadableOnes()
{
    QFETCH(QByteArray, garbage);
    QFETCH(bool, atStart);
    PtyPeer peer;
    QVERIFY(peer.isValid());
    const QString conf = config_->confFile();
    // Copies left by an earlier row are removed first, so that the single copy counted below is
    // the one made for this row.
    for (const QString& old : damagedCopies(conf))
        QFile::remove(QFileInfo(conf).absolutePath() + QLatin1Char('/') + old);
    const QByteArray general = "[General]\nModbus_id=4\nModbus_com=2\n";
    const QByteArray ports = "[ports]\nCOM3=" + QFile::encodeName(peer.devicePath()) + "\n";
    const QByteArray broken = atStart ? garbage + "\n" + general + ports : general + garbage + "\n" + ports;
    // Written as raw bytes, since QSettings escapes what it stores and would not produce such a
    // file.
    writeAll(conf, broken);

    Console console;
    QCOMPARE(console->串口号->currentText(), QStringLiteral("3"));
    QCOMPARE(console->设备ID->currentText(), QStringLiteral("5"));
    QVERIFY2(console->串口号->toolTip().contains(peer.devicePath()), qPrintable(console->串口号->toolTip()));
    const QStringList copies = damagedCopies(conf);
    QCOMPARE(copies.size(), 1);
    // The copy has to match the broken file byte for byte, unreadable part included.
    QCOMPARE(readAll(QFileInfo(conf).absolutePath() + QLatin1Char('/') + copies.front()), broken);
    QVERIFY2(console->外形框1->toolTip().contains(copies.front()), qPrintable(console->外形框1->toolTip()));

    click(console->联机按钮);
    QVERIFY(console->端口1->isOpen());
    QCOMPARE(console->外形框1->colour(), LampGreen);
    // The file now holds what could be read and what was written since.
    QSettings again(conf, QSettings::IniFormat);
    QCOMPARE(again.status(), QSettings::NoError);
    // QSettings gives keys of the [General] section without a prefix, so the positions are asked
    // for by bare name and the port with ports/ in front.
    QCOMPARE(again.value(QStringLiteral("ports/COM3")).toString(), peer.devicePath());
    QCOMPARE(again.value(QStringLiteral("Modbus_id")).toString(), QStringLiteral("4"));
    QCOMPARE(again.value(QStringLiteral("Modbus_com")).toString(), QStringLiteral("2"));
}

// The counterpart of the damaged file: starting over a readable one must leave its bytes
// unchanged, make no copy and put no word about settings on the lamp.
void TestConnection::soundSettingsFileIsLeftAlone()
{
    const QString conf = config_->confFile();
    for (const QString& old : damagedCopies(conf))
        QFile::remove(QFileInfo(conf).absolutePath() + QLatin1Char('/') + old);
    TemporaryConfig::reset({{"ports/COM3", "/dev/ttyS3"}, {"Modbus_com", "2"}, {"Modbus_id", "4"}});
    const QByteArray before = readAll(conf);
    Console console;
    QCOMPARE(console->串口号->currentText(), QStringLiteral("3"));
    QCOMPARE(readAll(conf), before);
    QVERIFY(damagedCopies(conf).isEmpty());
    QVERIFY(!console->外形框1->toolTip().contains(QStringLiteral("设置")));
}

// The folder goes away under the running window (a file takes its place, so
// that not even root can write there): the first write says so on the lamp,
// once, and the window goes on.
void TestConnection::unwritableSettingsFolderIsSaidOnce()
{
    PtyPeer peer;
    QVERIFY(peer.isValid());
    QTemporaryDir base;
    const QString folder = base.filePath(QStringLiteral("config"));
    QVERIFY(QDir().mkpath(folder));
    // Moves the user settings to a folder that this test can destroy without touching the shared
    // one. The port entry is written there while the folder still exists.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder);
    {
        auto settings = SettingsStore::openUserSettings();
        settings->setValue(QStringLiteral("ports/COM1"), peer.devicePath());
        settings->sync();
    }
    // Held by pointer so that the window can be closed before the settings path is put back.
    auto console = std::make_unique<Console>();
    QVERIFY(QDir(folder).removeRecursively());
    writeAll(folder, "not a folder");

    click((*console)->联机按钮);
    QVERIFY((*console)->端口1->isOpen());
    const QString tip = (*console)->外形框1->toolTip();
    // The first of these clicks disconnects and the second connects again, which writes the
    // settings once more; the message must still appear only once.
    click((*console)->联机按钮);
    click((*console)->联机按钮);
    const QString again = (*console)->外形框1->toolTip();
    console.reset();
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QFileInfo(config_->confFile()).absolutePath());

    // The texts are checked only after the path is restored: a failing check returns at once and
    // would otherwise leave the later tests on the replaced folder.
    QVERIFY2(tip.contains(QStringLiteral("设置无法保存")) && tip.contains(folder), qPrintable(tip));
    QCOMPARE(again.count(QStringLiteral("设置无法保存")), 1);
}

void TestConnection::failedConnectIsSaidInTheStatusLine_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<bool>("busy");
    QTest::addColumn<QString>("said");
    QTest::newRow("zh, missing") << "zh" << false << QStringLiteral("COM3 无法打开：设备不存在");
    QTest::newRow("en, missing") << "en" << false << QStringLiteral("COM3 cannot be opened: no such device");
    QTest::newRow("zh, busy") << "zh" << true << QStringLiteral("COM3 无法打开：串口被占用");
}

// The caption still changes to "断开"; the status line says why, in red.
void TestConnection::failedConnectIsSaidInTheStatusLine()
{
    QFETCH(QString, language);
    QFETCH(bool, busy);
    QFETCH(QString, said);
    PtyPeer peer;
    // Constructed for every row but opened only for the busy ones; an unopened QSerialPort does
    // not hold the device.
    QSerialPort other(peer.devicePath());
    if (busy)
        QVERIFY(other.open(QIODevice::ReadWrite));
    TemporaryConfig::reset({{"language", language},
                            {"Modbus_com", "2"},
                            {"ports/COM3", busy ? peer.devicePath() : config_->confFile() + ".nothing-here"}});
    Console console;
    QVERIFY(console.ready());
    // The note has to be empty beforehand, so that the text found later comes from the click.
    QCOMPARE(console->statusNote->text(), QString());
    click(console->联机按钮);
    QVERIFY(!console->端口1->isOpen());
    QCOMPARE(console->联机按钮->text(), language == QLatin1String("en") ? QStringLiteral("Disconnect") : QStringLiteral("断开"));
    QCOMPARE(console->statusNote->text(), said);
    QCOMPARE(console->statusNote->palette().color(QPalette::WindowText), QColor(0xB0, 0x00, 0x00));
    // The lamp keeps the device and, for a missing one, the ports there are.
    QVERIFY(console->外形框1->toolTip().contains(busy ? peer.devicePath() : QStringLiteral(".nothing-here")));
}

void TestConnection::readOnAClosedPortIsSaid_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("said");
    QTest::newRow("zh") << "zh" << QStringLiteral("串口未打开：请先联机");
    QTest::newRow("en") << "en" << QStringLiteral("The port is not open: connect first");
}

void TestConnection::readOnAClosedPortIsSaid()
{
    QFETCH(QString, language);
    QFETCH(QString, said);
    PtyPeer peer;
    // The port is mapped to a live peer although the first click only reads, because the connect
    // at the end has to succeed for the note to go.
    TemporaryConfig::reset({{"language", language}, {"ports/COM1", peer.devicePath()}});
    Console console;
    QVERIFY(console.ready());
    click(console->读取数据);
    // Only the end of the note is compared, which leaves open what stands in front of it.
    QVERIFY2(console->statusNote->text().endsWith(said), qPrintable(console->statusNote->text()));
    // Connected, the note goes.
    click(console->联机按钮);
    QVERIFY(console->端口1->isOpen());
    QCOMPARE(console->statusNote->text(), QString());
}

// Supplies main, with the application object that widgets need. The moc output is included below
// because the Q_OBJECT class is defined in a .cpp file, and QTest finds the slots through that
// generated code.
QTEST_MAIN(TestConnection)
#include "tst_connection.moc"
