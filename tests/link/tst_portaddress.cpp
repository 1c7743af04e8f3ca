/*
 * Checks how PortAddress::parse() sorts a typed port text into a kind and fills in the COM number,
 * device, host and port. Qt Test calls parse() once for each row that parse_data() adds, and the
 * columns are fetched by name, so the names in both methods must agree.
 */
#include "link/portaddress.h"

#include <QtTest>

// Lets the enum travel in a QVariant, which the test table's columns need.
Q_DECLARE_METATYPE(PortAddress::Kind)

class TestPortAddress : public QObject {
    Q_OBJECT
private slots:
    void parse_data();
    void parse();
};

// Fields that do not belong to a row's kind are expected empty or 0, so a leftover value fails the
// test.
void TestPortAddress::parse_data()
{
    using K = PortAddress::Kind;
    QTest::addColumn<QString>("text");
    QTest::addColumn<PortAddress::Kind>("kind");
    QTest::addColumn<int>("comNumber");
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::newRow("3") << "3" << K::ComNumber << 3 << "" << "" << 0;
    QTest::newRow("COM3") << "COM3" << K::ComNumber << 3 << "" << "" << 0;
    // Blanks around the text and lower case are accepted.
    QTest::newRow("com12 with blanks") << " com12 " << K::ComNumber << 12 << "" << "" << 0;
    QTest::newRow("COM0") << "COM0" << K::Invalid << 0 << "" << "" << 0;
    QTest::newRow("0") << "0" << K::Invalid << 0 << "" << "" << 0;
    QTest::newRow("/dev/ttyUSB0") << "/dev/ttyUSB0" << K::Device << 0 << "/dev/ttyUSB0" << "" << 0;
    QTest::newRow("by-id") << "/dev/serial/by-id/usb-FTDI_FT232R-if00-port0" << K::Device << 0
                           << "/dev/serial/by-id/usb-FTDI_FT232R-if00-port0" << "" << 0;
    // Without a number after COM the text counts as a device name and is kept as written.
    QTest::newRow("COMX") << "COMX" << K::Device << 0 << "COMX" << "" << 0;
    QTest::newRow("tcp://192.168.1.50:502") << "tcp://192.168.1.50:502" << K::ModbusTcp << 0 << "" << "192.168.1.50" << 502;
    QTest::newRow("tcp://gateway") << "tcp://gateway" << K::ModbusTcp << 0 << "" << "gateway" << 502;
    QTest::newRow("rtu+tcp://10.0.0.7:4001") << "rtu+tcp://10.0.0.7:4001" << K::RtuOverTcp << 0 << "" << "10.0.0.7" << 4001;
    // RTU through a socket has no standard port: one must be named.
    QTest::newRow("rtu+tcp://host") << "rtu+tcp://host" << K::Invalid << 0 << "" << "" << 0;
    // 70000 is beyond 65535, the highest TCP port.
    QTest::newRow("tcp://host:70000") << "tcp://host:70000" << K::Invalid << 0 << "" << "" << 0;
    QTest::newRow("tcp://:502") << "tcp://:502" << K::Invalid << 0 << "" << "" << 0;
    QTest::newRow("tcp://host:502/path") << "tcp://host:502/path" << K::Invalid << 0 << "" << "" << 0;
    QTest::newRow("udp://host:502") << "udp://host:502" << K::Invalid << 0 << "" << "" << 0;
    QTest::newRow("empty") << "" << K::Invalid << 0 << "" << "" << 0;
}

void TestPortAddress::parse()
{
    QFETCH(QString, text);
    QFETCH(PortAddress::Kind, kind);
    QFETCH(int, comNumber);
    QFETCH(QString, device);
    QFETCH(QString, host);
    QFETCH(int, port);
    const PortAddress address = PortAddress::parse(text);
    QCOMPARE(address.kind, kind);
    // For a refused text only the kind counts; the other columns of such rows are fillers.
    if (kind == PortAddress::Kind::Invalid)
        return;
    QCOMPARE(address.comNumber, comNumber);
    QCOMPARE(address.device, device);
    QCOMPARE(address.host, host);
    QCOMPARE(address.port, port);
}

QTEST_GUILESS_MAIN(TestPortAddress)
#include "tst_portaddress.moc"
