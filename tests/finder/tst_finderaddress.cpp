/*
 * Drives the finder dialog through its widgets to check how typed network addresses are accepted,
 * listed, ticked and scanned. The helpers type an address as a user would and read the port list
 * back, and the tests compare that list, the scan plan and the results. Serial ports of the
 * machine may be listed as well, so the checks are relative to the list before typing, filter it,
 * or untick everything first. The last test runs a complete scan against a local Modbus TCP
 * server.
 */
#include "gatewaypeers.h"

#include "finder/finderdialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

using namespace GatewayPeers;

// The finder's field for a network address: what it takes and refuses, that
// an address stays listed, and a scan of device IDs on it against pymodbus.
class TestFinderAddress : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void addressTyped_data();
    void addressTyped();
    void addressStaysListedAsTicked();
    void scansTheIdsBehindAGateway();

private:
    // Declared before settings_, so the settings object is destroyed first and can still write
    // into the folder.
    QTemporaryDir config_;
    std::unique_ptr<QSettings> settings_;
};

namespace {

QStringList listed(const FinderDialog& dialog, bool tickedOnly = false)
{
    QStringList out;
    for (int i = 0; i < dialog.ports->count(); ++i)
        if (!tickedOnly || dialog.ports->item(i)->checkState() == Qt::Checked)
            out << dialog.ports->item(i)->text();
    return out;
}

// Goes through the field's Return handling, so parsing, listing and clearing are those of the
// dialog.
void type(FinderDialog& dialog, const QString& text)
{
    dialog.addressEdit->setFocus();
    dialog.addressEdit->setText(text);
    // Return adds it; it must not start a scan.
    QTest::keyClick(dialog.addressEdit, Qt::Key_Return);
}

void untickAll(FinderDialog& dialog)
{
    for (int i = 0; i < dialog.ports->count(); ++i)
        dialog.ports->item(i)->setCheckState(Qt::Unchecked);
}

} // namespace

void TestFinderAddress::initTestCase()
{
    // Needed for a MeterFind to be carried by queued signals.
    qRegisterMetaType<MeterFind>();
    settings_ = std::make_unique<QSettings>(config_.filePath(QStringLiteral("finder.conf")), QSettings::IniFormat);
}

void TestFinderAddress::addressTyped_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("listedAs"); // empty: refused
    QTest::newRow("tcp:// with its port") << "tcp://127.0.0.1:1502" << "tcp://127.0.0.1:1502";
    QTest::newRow("tcp:// without a port: Modbus TCP's 502") << " tcp://gateway.local " << "tcp://gateway.local:502";
    QTest::newRow("rtu+tcp://") << "rtu+tcp://10.0.0.7:4001" << "rtu+tcp://10.0.0.7:4001";
    QTest::newRow("rtu+tcp:// without a port") << "rtu+tcp://10.0.0.7" << "";
    QTest::newRow("port out of range") << "tcp://host:70000" << "";
    QTest::newRow("no host") << "tcp://:502" << "";
    QTest::newRow("another scheme") << "udp://host:502" << "";
    QTest::newRow("a bare host") << "192.168.1.50" << "";
    QTest::newRow("a serial device") << "/dev/ttyUSB0" << "";
    QTest::newRow("empty") << "" << "";
}

void TestFinderAddress::addressTyped()
{
    QFETCH(QString, typed);
    QFETCH(QString, listedAs);
    FinderDialog dialog(*settings_);
    dialog.show();
    const QStringList before = listed(dialog);
    type(dialog, typed);
    QVERIFY(!dialog.scanner().isRunning());
    const QStringList after = listed(dialog);
    if (listedAs.isEmpty()) {
        // A refused entry leaves the list alone and stays in the field as typed, spaces included,
        // so that it can be corrected.
        QCOMPARE(after, before);
        QCOMPARE(dialog.addressEdit->text(), typed);
        QVERIFY2(dialog.status->text().contains(QStringLiteral("不是网络地址")), qPrintable(dialog.status->text()));
        return;
    }
    QCOMPARE(after, before + QStringList{listedAs});
    QVERIFY(dialog.addressEdit->text().isEmpty());
    QCOMPARE(dialog.ports->item(dialog.ports->count() - 1)->checkState(), Qt::Checked);
    // Typed again: still once.
    type(dialog, typed);
    // Duplicates are recognised by the listed form, so an address typed without its port still
    // matches its entry with 502.
    QCOMPARE(listed(dialog), after);
    QCOMPARE(dialog.plan().ports.back().device, listedAs);
}

void TestFinderAddress::addressStaysListedAsTicked()
{
    FinderDialog dialog(*settings_);
    type(dialog, QStringLiteral("tcp://127.0.0.1:1502"));
    type(dialog, QStringLiteral("rtu+tcp://127.0.0.1:4001"));
    untickAll(dialog);
    // Only the address typed last is ticked, so one ticked and one unticked entry have to survive
    // the refresh.
    dialog.ports->item(dialog.ports->count() - 1)->setCheckState(Qt::Checked);
    // As before each showing, and by "刷新".
    dialog.prepare(1, 9600);
    QTest::mouseClick(dialog.refreshButton, Qt::LeftButton);
    const QStringList all = listed(dialog);
    // The filter on "://" drops serial devices, whose number depends on the machine; the addresses
    // must keep the order in which they were typed.
    QCOMPARE(all.filter(QStringLiteral("://")),
             (QStringList{QStringLiteral("tcp://127.0.0.1:1502"), QStringLiteral("rtu+tcp://127.0.0.1:4001")}));
    QVERIFY(listed(dialog, true).contains(QStringLiteral("rtu+tcp://127.0.0.1:4001")));
    QVERIFY(!listed(dialog, true).contains(QStringLiteral("tcp://127.0.0.1:1502")));
}

void TestFinderAddress::scansTheIdsBehindAGateway()
{
    // The server answers as ID 3, inside the scanned range 1 to 5, so there are silent IDs on both
    // sides of it.
    Server server(Kind::PymodbusTcp, freePort(), 3);
    QVERIFY(server.start());
    FinderDialog dialog(*settings_);
    dialog.show();
    const QString address = QStringLiteral("tcp://127.0.0.1:%1").arg(server.port());
    // Unticking comes before typing because a new address arrives ticked; the other way round
    // would leave nothing to scan.
    untickAll(dialog);
    type(dialog, address);
    dialog.firstId->setValue(1);
    dialog.lastId->setValue(5);
    // Stopping at the find would end the scan at ID 3, and IDs 4 and 5 would never be tried.
    dialog.stopAtFind->setChecked(false);
    // Both spies are attached before the click so that no early signal is missed.
    QSignalSpy trying(&dialog.scanner(), &ParallelScan::trying);
    QSignalSpy finished(&dialog.scanner(), &ParallelScan::finished);
    QTest::mouseClick(dialog.startButton, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 20000);
    // Each ID once, no baud rate: the window's ID 1 first, then 2 to 5.
    QCOMPARE(trying.count(), 5);
    for (const QList<QVariant>& args : trying)
        QCOMPARE(args.at(1).toInt(), 0);
    QCOMPARE(dialog.results->topLevelItemCount(), 1);
    const QTreeWidgetItem* find = dialog.results->topLevelItem(0);
    QCOMPARE(find->text(0), address);
    QCOMPARE(find->text(1), QStringLiteral("—"));
    QCOMPARE(find->text(2), QStringLiteral("3"));
}

QTEST_MAIN(TestFinderAddress)
#include "tst_finderaddress.moc"
