/*
 * Checks how a serial port gets a stable path, a COM number and a line of text, and which ports
 * are taken to have no device behind them. Each test and each data row starts with a fresh folder
 * and an empty settings file from init(). Plain files from makeDevice() act as the devices; links
 * and ports/COMn settings then point to them, and the answers of PortDiscovery are compared with
 * fixed results. The COM number tests work on the same settings keys that portDeviceName() reads,
 * so both directions of the mapping have to agree.
 */
#include "finder/portdiscovery.h"

#include "serial/portname.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <set>

Q_DECLARE_METATYPE(std::vector<int>)

// Device files and by-id links are stand-ins in a temporary folder: the
// rules only follow links and compare paths.
class TestPortDiscovery : public QObject {
    Q_OBJECT
private slots:
    void init();
    void stablePathPrefersTheByIdLink();
    void sameDeviceFollowsLinks();
    void comNumberToUse_data();
    void comNumberToUse();
    void mappingLeadsTheNumberToTheDevice();
    void presentPortsText();
    void onBoardPortsWithoutADevice_data();
    void onBoardPortsWithoutADevice();

private:
    QString makeDevice(const QString& name);
    // Declared ahead of settings_, so when the test object is destroyed the settings close while
    // the folder with their file still exists.
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<QSettings> settings_;
};

// Qt Test calls this before each test function and each data row, so a mapping stored by one row
// can't take a COM number from the next. The folder is made first because the settings file and
// by-id are placed inside it.
void TestPortDiscovery::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    settings_ = std::make_unique<QSettings>(dir_->filePath(QStringLiteral("store.ini")), QSettings::IniFormat);
    QVERIFY(QDir(dir_->path()).mkdir(QStringLiteral("by-id")));
}

// Opening for writing is enough to create an empty file, and the QFile closes it on leaving the
// function. The file has to exist so that a link to it can be resolved.
QString TestPortDiscovery::makeDevice(const QString& name)
{
    const QString path = dir_->filePath(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    return path;
}

void TestPortDiscovery::stablePathPrefersTheByIdLink()
{
    const QString usb0 = makeDevice(QStringLiteral("ttyUSB0"));
    const QString usb1 = makeDevice(QStringLiteral("ttyUSB1"));
    const QString byId = dir_->filePath(QStringLiteral("by-id"));
    QVERIFY(QFile::link(usb0, byId + QStringLiteral("/usb-FTDI_FT232R_A1-if00-port0")));
    // With two links to one device, the name that sorts first is expected, so the result must not
    // vary with the order in which the folder is read.
    QVERIFY(QFile::link(usb0, byId + QStringLiteral("/usb-FTDI_FT232R_A1-if00-port0-alias")));

    QCOMPARE(PortDiscovery::stablePath(usb0, byId), byId + QStringLiteral("/usb-FTDI_FT232R_A1-if00-port0"));
    // Nothing links to usb1, so its own path comes back. A missing by-id folder leads to the same
    // result, not to an error.
    QCOMPARE(PortDiscovery::stablePath(usb1, byId), usb1);
    QCOMPARE(PortDiscovery::stablePath(usb1, dir_->filePath(QStringLiteral("no-such-folder"))), usb1);
}

void TestPortDiscovery::sameDeviceFollowsLinks()
{
    const QString usb0 = makeDevice(QStringLiteral("ttyUSB0"));
    const QString usb1 = makeDevice(QStringLiteral("ttyUSB1"));
    const QString link = dir_->filePath(QStringLiteral("meter"));
    QVERIFY(QFile::link(usb0, link));
    QVERIFY(PortDiscovery::sameDevice(link, usb0));
    QVERIFY(PortDiscovery::sameDevice(usb0, usb0));
    QVERIFY(!PortDiscovery::sameDevice(link, usb1));
    // Qt gives an empty canonical path for a missing file, so comparing canonical paths alone
    // would make any two missing devices equal. They must count as different.
    QVERIFY(!PortDiscovery::sameDevice(dir_->filePath(QStringLiteral("gone0")), dir_->filePath(QStringLiteral("gone1"))));
}

void TestPortDiscovery::comNumberToUse_data()
{
    QTest::addColumn<QStringList>("mappings"); // "COMn=name" in the temporary folder
    QTest::addColumn<QStringList>("present");  // default devices that exist
    QTest::addColumn<QString>("device");       // the find's device in the folder, or an absolute path
    QTest::addColumn<int>("number");

    QTest::newRow("mapped to it") << QStringList{"COM4=meter0"} << QStringList{} << "meter0" << 4;
    QTest::newRow("mapped to a link to it") << QStringList{"COM6=link0"} << QStringList{} << "meter0" << 6;
    // By its default name ttyUSB2 would be COM3, since COMn leads to ttyUSB(n-1). The stored COM7
    // has to be preferred.
    QTest::newRow("a mapping wins over the default name")
        << QStringList{"COM7=/dev/ttyUSB2"} << QStringList{} << "/dev/ttyUSB2" << 7;
    QTest::newRow("the default name leads to it") << QStringList{} << QStringList{} << "/dev/ttyUSB4" << 5;
    // ttyUSB0 and ttyUSB1 exist and hold COM1 and COM2, so 3 is the lowest number left for a
    // device without a number.
    QTest::newRow("lowest without an existing default device")
        << QStringList{} << QStringList{"/dev/ttyUSB0", "/dev/ttyUSB1"} << "meter0" << 3;
    // Here no default device exists, yet COM1 is taken by its mapping to another device, which
    // leaves 2.
    QTest::newRow("a mapped number is not free")
        << QStringList{"COM1=other0"} << QStringList{} << "meter0" << 2;
    // ttyUSB0 to ttyUSB19 are the default devices of COM1 to COM20. With all of them present the
    // result is 0 for no free number; a search that went past 20 would give 21.
    QStringList all;
    for (int n = 0; n < 20; ++n)
        all << QStringLiteral("/dev/ttyUSB%1").arg(n);
    QTest::newRow("every number taken") << QStringList{} << all << "meter0" << 0;
}

void TestPortDiscovery::comNumberToUse()
{
#ifdef Q_OS_WIN
    QSKIP("COM numbers are the devices' own names on Windows");
#endif
    QFETCH(QStringList, mappings);
    QFETCH(QStringList, present);
    QFETCH(QString, device);
    QFETCH(int, number);

    const QString meter = makeDevice(QStringLiteral("meter0"));
    makeDevice(QStringLiteral("other0"));
    QVERIFY(QFile::link(meter, dir_->filePath(QStringLiteral("link0"))));
    // Absolute names such as /dev/ttyUSB2 stay as they are; short ones such as meter0 are placed
    // in the temporary folder, whose path isn't known when the table is written.
    const auto inFolder = [&](const QString& name) { return name.startsWith('/') ? name : dir_->filePath(name); };
    for (const QString& mapping : mappings) {
        const QStringList parts = mapping.split('=');
        settings_->setValue(QStringLiteral("ports/") + parts[0], inFolder(parts[1]));
    }
    const std::set<QString> exists(present.begin(), present.end());
    // Existence is answered from the row's list, so the result doesn't hang on which USB ports the
    // test machine has.
    const auto exist = [&](const QString& path) { return exists.count(path) > 0; };
    QCOMPARE(PortDiscovery::comNumberToUse(inFolder(device), *settings_, exist), number);
}

void TestPortDiscovery::mappingLeadsTheNumberToTheDevice()
{
    const QString meter = makeDevice(QStringLiteral("meter0"));
    QVERIFY(PortDiscovery::mapComNumber(3, meter, *settings_));
    QCOMPARE(portDeviceName(3, *settings_), meter);
    // Written through to the file, so it survives a restart.
    QSettings reread(settings_->fileName(), QSettings::IniFormat);
    QCOMPARE(reread.value(QStringLiteral("ports/COM3")).toString(), meter);
    // COM numbers start at 1; 0 is what comNumberToUse() returns when none is free, so it must be
    // refused as a number to map.
    QVERIFY(!PortDiscovery::mapComNumber(0, meter, *settings_));
}

void TestPortDiscovery::presentPortsText()
{
    const QString usb0 = makeDevice(QStringLiteral("ttyUSB0"));
    // The setting points to the adapter's systemLocation, which is how the text comes to end in
    // COM2 for that port and in the "no COM number" wording for the other.
    settings_->setValue(QStringLiteral("ports/COM2"), usb0);
    PresentPort adapter;
    adapter.systemLocation = usb0;
    adapter.stablePath = QStringLiteral("/dev/serial/by-id/usb-FTDI_FT232R_A1-if00-port0");
    adapter.description = QStringLiteral("FT232R USB UART");
    adapter.manufacturer = QStringLiteral("FTDI");
    adapter.serialNumber = QStringLiteral("A1");
    adapter.vendorId = 0x0403;
    adapter.productId = 0x6001;
    PresentPort builtIn;
    builtIn.systemLocation = QStringLiteral("/dev/ttyS0");
    // A stable path equal to the location adds nothing, so the expected line for this port has no
    // bracketed details at all.
    builtIn.stablePath = builtIn.systemLocation;

    QCOMPARE(PortDiscovery::presentPortsText({adapter, builtIn}, *settings_),
             QStringLiteral("本机串口：\n") + usb0
                 + QStringLiteral("（/dev/serial/by-id/usb-FTDI_FT232R_A1-if00-port0，FT232R USB UART，FTDI，序列号 A1，"
                                  "USB 0403:6001） ← COM2\n/dev/ttyS0：无 COM 编号指向它"));
    QCOMPARE(PortDiscovery::presentPortsText({}, *settings_), QStringLiteral("本机未检测到串口"));
}

void TestPortDiscovery::onBoardPortsWithoutADevice_data()
{
    QTest::addColumn<QString>("location");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("manufacturer");
    QTest::addColumn<int>("vendorId");
    QTest::addColumn<bool>("adapter");
    QTest::addColumn<bool>("noDevice");
    // Only a ttyS port with no description, maker or vendor ID counts as having no device. One
    // known detail is enough to clear it, as the next two rows show, and so is a ttyACM name with
    // nothing known.
    QTest::newRow("/dev/ttyS0, nothing known") << "/dev/ttyS0" << "" << "" << -1 << false << true;
    QTest::newRow("/dev/ttyS4, a card that names itself") << "/dev/ttyS4" << "PCIe serial card" << "" << -1 << false << false;
    QTest::newRow("/dev/ttyS1, a maker") << "/dev/ttyS1" << "" << "Intel" << -1 << false << false;
    QTest::newRow("/dev/ttyUSB0, FTDI") << "/dev/ttyUSB0" << "FT232R USB UART" << "FTDI" << 0x0403 << true << false;
    QTest::newRow("/dev/ttyACM0, nothing known") << "/dev/ttyACM0" << "" << "" << -1 << false << false;
}

void TestPortDiscovery::onBoardPortsWithoutADevice()
{
    QFETCH(QString, location);
    QFETCH(QString, description);
    QFETCH(QString, manufacturer);
    QFETCH(int, vendorId);
    QFETCH(bool, adapter);
    QFETCH(bool, noDevice);
    PresentPort port;
    port.systemLocation = location;
    port.stablePath = location;
    port.description = description;
    port.manufacturer = manufacturer;
    port.vendorId = vendorId;
    // The two answers are not opposites: a ttyS port with a description is neither an adapter nor
    // likely to be without a device.
    QCOMPARE(PortDiscovery::isAdapter(port), adapter);
    QCOMPARE(PortDiscovery::likelyNoDevice(port), noDevice);
}

QTEST_APPLESS_MAIN(TestPortDiscovery)
#include "tst_portdiscovery.moc"
