// The finder as the operator uses it: the button in the tool strip, the
// dialog over the window, a scan of the simulated meter and "使用此设置",
// which must leave the window connected to the meter and reading it.

#include "consoletest.h"

#include "console/lampwidget.h"
#include "console/registerlist.h"
#include "finder/finderdialog.h"
#include "finder/portdiscovery.h"
#include "serial/statuslamp.h"

#include "../peers/simprocess.h"

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTranslator>
#include <QTreeWidget>
#include <QtTest>

namespace {

// Goes through the window's own button instead of constructing a dialog, so tests work on the one
// the window made. Calling it again yields the same pointer, which buttonOpensANonModalDialog
// checks.
FinderDialog* openFinder(Console& console)
{
    click(console->findMeterButton);
    return console->finder();
}

// Keeps a scan short by cutting it to one port, a few rates and an ID range with both ends
// included: {9600, 38400} with 15 to 18 makes 2 * 4 = 8 combinations. The order of the rates
// passed in does not fix the order of trying; windowsSettingIsTriedFirst passes 2400 first and
// expects 38400.
void restrict(FinderDialog* dialog, const QString& device, std::vector<int> bauds, int firstId, int lastId)
{
    dialog->selectOnly(device);
    dialog->selectBauds(bauds);
    dialog->firstId->setValue(firstId);
    dialog->lastId->setValue(lastId);
}

// True as soon as no scan is running, so it also passes when the scan ended before the call. The
// spy made here cannot see an earlier signal, and waiting for one would run into the timeout. It
// does not tell how the scan ended; callers check the results or the status text for that.
bool scanEnds(FinderDialog* dialog, int timeoutMs)
{
    QSignalSpy finished(&dialog->scanner(), &ParallelScan::finished);
    return !dialog->scanner().isRunning() || finished.wait(timeoutMs);
}

// Marks every text it is asked for, so a test sees which captions follow a
// change of language.
class MarkingTranslator final : public QTranslator {
public:
    QString translate(const char*, const char* source, const char*, int) const override
    {
        return QStringLiteral("«%1»").arg(QString::fromUtf8(source));
    }
    // QTranslator counts as empty until a translation file is loaded. For an empty one
    // installTranslator returns false and sends no LanguageChange event, so
    // captionsFollowALanguageChange would fail at its first step.
    bool isEmpty() const override { return false; }
};

// Works out which COM number the finder should give to a port that has none. COM n stands for
// /dev/ttyUSB(n-1) by default, so with ttyUSB0 and ttyUSB1 present the answer is 3, and with
// neither it is 1. Zero means every number is taken, which the caller has to rule out before using
// it.
int lowestNumberWithoutDefaultDevice()
{
    for (int n = 1; n <= PortDiscovery::LastComNumber; ++n) {
        if (!QFileInfo::exists(QStringLiteral("/dev/ttyUSB%1").arg(n - 1)))
            return n;
    }
    return 0;
}

} // namespace

// Tests build their own Console and, where needed, their own simulated meter, so the configuration
// is the one thing they share. init() resets it before each test function and each data row. A
// test that needs a port mapping resets it once more with that mapping.
class TestFinderDialog : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void buttonOpensANonModalDialog();
    void findsTheMeterAndUsesIt();
    void useMapsAnUnnumberedPortAndAnIdAbove50();
    void refusesThePortTheWindowHolds();
    void endingTheScanByHand_data();
    void endingTheScanByHand();
    void unplugMidScanSaysSo();
    void nothingMovesWhenAScanStarts();
    void windowsSettingIsTriedFirst();
    void lateAnswerSaysSoAndSlowMetersFindsIt();
    void presentPortsInTheTooltips();
    void captionsFollowALanguageChange();

private:
    std::unique_ptr<TemporaryConfig> config_;
};

void TestFinderDialog::initTestCase()
{
    config_ = std::make_unique<TemporaryConfig>();
    QVERIFY(config_->isValid());
}

void TestFinderDialog::init()
{
    TemporaryConfig::reset();
}

void TestFinderDialog::buttonOpensANonModalDialog()
{
    Console console;
    QVERIFY(console.ready());
    QPushButton* button = console->findMeterButton;
    QVERIFY(button);
    QCOMPARE(button->text(), QStringLiteral("查找仪表"));
    QCOMPARE(button->accessibleName(), button->text());
    QCOMPARE(button->objectName(), QStringLiteral("findMeterButton"));
    // indexOf gives -1 for a widget that is not in the layout, so this tells a button in the strip
    // from one that merely exists.
    QVERIFY(console->toolStripLayout->indexOf(button) >= 0);

    FinderDialog* dialog = openFinder(console);
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    QVERIFY(!dialog->isModal());
    QCOMPARE(dialog->windowTitle(), QStringLiteral("查找仪表"));
    // Defaults: every rate ticked, listed in ascending order; IDs 1..247; stop at the first find.
    QStringList rates;
    for (QCheckBox* box : dialog->baudBoxes) {
        QVERIFY(box->isChecked());
        rates << box->text();
    }
    QCOMPARE(rates, (QStringList{"2400", "4800", "9600", "14400", "19200", "38400", "115200"}));
    QCOMPARE(dialog->firstId->value(), 1);
    QCOMPARE(dialog->lastId->value(), 247);
    QVERIFY(dialog->stopAtFind->isChecked());
    for (QPushButton* b : {dialog->startButton, dialog->stopButton, dialog->useButton, dialog->closeButton})
        QCOMPARE(b->accessibleName(), b->text());
    // The window stays usable beside it.
    click(console->联机按钮);
    QCOMPARE(console->联机按钮->text(), QStringLiteral("断开"));
    // A second click brings back the same dialog.
    QCOMPARE(openFinder(console), dialog);
}

// Follows one find from the scan to a live table. The window must stay at 9600 baud and ID 1 until
// the use button is clicked, then take over port, rate and ID together and connect by itself.
void TestFinderDialog::findsTheMeterAndUsesIt()
{
    SimProcess sim;
    // With --strict-baud the meter hears requests at its own rate only. A pseudo-terminal passes
    // bytes whatever the rate, so without it the meter could already be found at 9600.
    QVERIFY(sim.start({"--baud", "38400", "--strict-baud", "--id", "17", "--frozen"}));
    TemporaryConfig::reset({{"ports/COM3", sim.device()}});
    Console console;
    QVERIFY(console.ready());
    FinderDialog* dialog = openFinder(console);

    // The mapped number is listed and ticked.
    QList<QListWidgetItem*> listed = dialog->ports->findItems(QStringLiteral("COM3 → ") + sim.device(), Qt::MatchExactly);
    QCOMPARE(listed.size(), 1);
    QCOMPARE(listed.front()->checkState(), Qt::Checked);

    restrict(dialog, sim.device(), {9600, 38400}, 15, 18);
    click(dialog->startButton);
    QVERIFY(scanEnds(dialog, 20000));
    QCOMPARE(dialog->results->topLevelItemCount(), 1);
    const QTreeWidgetItem* row = dialog->results->topLevelItem(0);
    QCOMPARE(row->text(0), QStringLiteral("COM3 → ") + sim.device());
    QCOMPARE(row->text(1), QStringLiteral("38400"));
    QCOMPARE(row->text(2), QStringLiteral("17"));
    // Built from registers 38 to 40 of the simulated meter. 5385 is 0x1509, giving year 21 and
    // month 9; 7171 is 0x1C03, giving day 28 and number 3; 1234 is padded to five digits.
    QCOMPARE(row->text(3), QStringLiteral("2021年9月 28日:3 01234"));
    // The English window words the serial number as its table does, and back.
    click(console->languageButton);
    // The change of language arrives through the event loop, hence the retrying compare. The row
    // pointer was taken before the change, so the finder has to reword the existing item;
    // rebuilding the list would leave the pointer dangling.
    QTRY_COMPARE(row->text(3), QStringLiteral("2021-09 day 28 #3 01234"));
    click(console->languageButton);
    QTRY_COMPARE(row->text(3), QStringLiteral("2021年9月 28日:3 01234"));
    // Nothing in the window changed yet.
    QCOMPARE(console->波特率->currentText(), QStringLiteral("9600"));
    QCOMPARE(console->设备ID->currentText(), QStringLiteral("1"));

    // Made before the click because the table may be drawn while the click is still being handled.
    // The check below therefore looks at the count first: wait() only notices signals that come
    // after it is called.
    QSignalSpy rendered(console.window.get(), &MainWindow::tableRendered);
    QVERIFY(dialog->useButton->isEnabled());
    click(dialog->useButton);
    QVERIFY(!dialog->isVisible());
    QCOMPARE(console->串口号->currentText(), QStringLiteral("3"));
    QCOMPARE(console->波特率->currentText(), QStringLiteral("38400"));
    QCOMPARE(console->设备ID->currentText(), QStringLiteral("17"));
    QCOMPARE(console->联机按钮->text(), QStringLiteral("断开"));
    QVERIFY(rendered.count() > 0 || rendered.wait(5000));
    // Register 0 holds the meter's address; 1234 is register 40 of the simulated meter.
    QCOMPARE(console->超级列表框1->getCellText(0, 0), std::string("00017"));
    QCOMPARE(console->超级列表框1->getCellText(40, 0), std::string("01234"));
    // The connect remembered the positions, as a click on 联机 does.
    QSettings stored(config_->confFile(), QSettings::IniFormat);
    // Positions count from zero, so COM3 is stored as 2 and ID 17 as 16.
    QCOMPARE(stored.value(QStringLiteral("Modbus_com")).toString(), QStringLiteral("2"));
    QCOMPARE(stored.value(QStringLiteral("Modbus_id")).toString(), QStringLiteral("16"));
    // The number that led to the port keeps leading there.
    QCOMPARE(stored.value(QStringLiteral("ports/COM3")).toString(), sim.device());
}

void TestFinderDialog::useMapsAnUnnumberedPortAndAnIdAbove50()
{
#ifdef Q_OS_WIN
    QSKIP("no mapping on Windows");
#endif
    SimProcess sim;
    QVERIFY(sim.start({"--id", "60", "--frozen"}));
    Console console;
    QVERIFY(console.ready());
    FinderDialog* dialog = openFinder(console);
    restrict(dialog, sim.device(), {9600}, 59, 61);
    click(dialog->startButton);
    QVERIFY(scanEnds(dialog, 20000));
    QCOMPARE(dialog->results->topLevelItemCount(), 1);
    // With no mapping in the configuration the port is listed by its bare device path, without the
    // "COM3 → " prefix seen in findsTheMeterAndUsesIt.
    QCOMPARE(dialog->results->topLevelItem(0)->text(0), sim.device());

    QSignalSpy rendered(console.window.get(), &MainWindow::tableRendered);
    click(dialog->useButton);
    // The expected number depends on the serial devices this machine has, so it is worked out here
    // and not written as a constant.
    const int n = lowestNumberWithoutDefaultDevice();
    QVERIFY(n > 0);
    QSettings stored(config_->confFile(), QSettings::IniFormat);
    QCOMPARE(stored.value(QStringLiteral("ports/COM%1").arg(n)).toString(), sim.device());
    QCOMPARE(console->串口号->currentText(), QString::number(n));
    // The list grows to 60 so that a position stays the ID minus one.
    QCOMPARE(console->设备ID->currentText(), QStringLiteral("60"));
    QCOMPARE(console->设备ID->currentIndex(), 59);
    QVERIFY(rendered.count() > 0 || rendered.wait(5000));
    QCOMPARE(console->超级列表框1->getCellText(0, 0), std::string("00060"));
}

void TestFinderDialog::refusesThePortTheWindowHolds()
{
    SimProcess sim;
    QVERIFY(sim.start({"--frozen", "--dump"}));
    TemporaryConfig::reset({{"ports/COM1", sim.device()}});
    Console console;
    QVERIFY(console.ready());
    console->串口号->setCurrentIndex(0);
    click(console->联机按钮);
    // Precondition for the rest: the window must really hold the port, or the refusal below would
    // prove nothing.
    QCOMPARE(console->外形框1->colour(), LampGreen);

    FinderDialog* dialog = openFinder(console);
    restrict(dialog, sim.device(), {9600}, 1, 2);
    click(dialog->startButton);
    // Checked straight after the click with no wait, so the refusal has to come within the click
    // itself and not from a scan that starts and then gives up.
    QVERIFY(!dialog->scanner().isRunning());
    QVERIFY2(dialog->status->text().contains(QStringLiteral("已由主窗口打开")), qPrintable(dialog->status->text()));
    QCOMPARE(dialog->results->topLevelItemCount(), 0);
    // No request of a scan reached the meter.
    QCOMPARE(sim.nextLine(300), QString());
    QCOMPARE(console->外形框1->colour(), LampGreen);
}

void TestFinderDialog::endingTheScanByHand_data()
{
    // Holds the object name by which the test looks up the button; the second column says whether
    // the dialog is still visible after that button is clicked.
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("staysOpen");
    QTest::newRow("停止") << QStringLiteral("finderStop") << true;
    QTest::newRow("关闭") << QStringLiteral("finderClose") << false;
}

void TestFinderDialog::endingTheScanByHand()
{
    QFETCH(QString, button);
    QFETCH(bool, staysOpen);
    SimProcess sim;
    // A silent meter never gives a find, so the scan cannot stop by itself before the button is
    // clicked.
    QVERIFY(sim.start({"--silent"}));
    Console console;
    QVERIFY(console.ready());
    FinderDialog* dialog = openFinder(console);
    // 247 IDs at 2400 baud: close to two minutes if it ran to its end.
    restrict(dialog, sim.device(), {2400}, 1, 247);
    click(dialog->startButton);
    QVERIFY(dialog->scanner().isRunning());
    QVERIFY(dialog->stopButton->isEnabled());
    // Runs the event loop so that the scan gets under way and the status line names what is being
    // tried.
    QTest::qWait(300);
    QVERIFY(dialog->status->text().contains(QStringLiteral("正在尝试")));

    // Has to exist before the click, since the scan may end inside it. The count must then be
    // exactly one: closing the dialog may not report the end twice.
    QSignalSpy finished(&dialog->scanner(), &ParallelScan::finished);
    click(dialog->findChild<QPushButton*>(button));
    // Ended by the time the click returns, or at the latest after one more
    // pass of the event loop.
    if (finished.isEmpty())
        QTest::qWait(0);
    QCOMPARE(finished.count(), 1);
    QVERIFY(!dialog->scanner().isRunning());
    QCOMPARE(dialog->isVisible(), staysOpen);
    QVERIFY(dialog->status->text().contains(QStringLiteral("已停止")));
    QVERIFY(dialog->startButton->isEnabled());
    // The port is free for the window at once.
    TemporaryConfig::reset({{"ports/COM1", sim.device()}});
    // The mapping was stored with the window already open, so the window has to pick it up when it
    // connects. A green lamp then shows that the scan has let go of the device.
    console->串口号->setCurrentIndex(0);
    click(console->联机按钮);
    QCOMPARE(console->外形框1->colour(), LampGreen);
}

void TestFinderDialog::unplugMidScanSaysSo()
{
    SimProcess sim;
    // The meter goes away after 700 ms, early in the scan: 247 IDs at about 60 ms each take some
    // 15 s. That is also more than the 10 s allowed below, so a scan that missed the loss and ran
    // on would fail the test.
    QVERIFY(sim.start({"--silent", "--close-after-ms", "700"}));
    Console console;
    QVERIFY(console.ready());
    FinderDialog* dialog = openFinder(console);
    restrict(dialog, sim.device(), {9600}, 1, 247);
    click(dialog->startButton);
    QVERIFY(scanEnds(dialog, 10000));
    QVERIFY2(dialog->status->text().contains(QStringLiteral("在查找中断开")), qPrintable(dialog->status->text()));
    QVERIFY(dialog->startButton->isEnabled());
    QCOMPARE(dialog->results->topLevelItemCount(), 0);
}

void TestFinderDialog::nothingMovesWhenAScanStarts()
{
    SimProcess sim;
    QVERIFY(sim.start({"--silent"}));
    Console console;
    QVERIFY(console.ready());
    FinderDialog* dialog = openFinder(console);
    restrict(dialog, sim.device(), {9600}, 1, 247);
    // Lets pending layout work finish first; otherwise the geometry noted here could still change
    // for reasons that have nothing to do with the scan.
    QCoreApplication::processEvents();
    const QRect portsBefore = dialog->ports->geometry();
    const QRect resultsBefore = dialog->results->geometry();
    click(dialog->startButton);
    QTRY_VERIFY_WITH_TIMEOUT(dialog->status->text().contains(QStringLiteral("正在尝试")), 5000);
    // A longer status text asks for a new layout through a posted event. Without this pass the
    // geometry would be compared before any shift could show.
    QCoreApplication::processEvents();
    QCOMPARE(dialog->ports->geometry(), portsBefore);
    QCOMPARE(dialog->results->geometry(), resultsBefore);
    click(dialog->stopButton);
    QVERIFY(scanEnds(dialog, 5000));
}

// The window's ID at the window's rate goes first, then 9600 with IDs 1..10.
void TestFinderDialog::windowsSettingIsTriedFirst()
{
    SimProcess sim;
    QVERIFY(sim.start({"--silent"}));
    Console console;
    QVERIFY(console.ready());
    // Rate and ID are set before the finder opens, and both differ from the defaults of 9600 and
    // 1, so a first try at 38400/12 can only come from the window.
    console->波特率->setCurrentIndex(console->波特率->findText(QStringLiteral("38400")));
    console->设备ID->setCurrentIndex(console->设备ID->findText(QStringLiteral("12")));
    FinderDialog* dialog = openFinder(console);
    restrict(dialog, sim.device(), {2400, 9600, 38400}, 1, 247);
    QStringList tried;
    // Connected before the start click so that the first try is not missed. The lambda writes to a
    // local list, so the scan has to be over before the test returns; the stop and the wait below
    // see to that.
    connect(&dialog->scanner(), &ParallelScan::trying, dialog,
            [&](const ScanPort&, int baud, int id) { tried << QStringLiteral("%1/%2").arg(baud).arg(id); });
    click(dialog->startButton);
    QTRY_VERIFY_WITH_TIMEOUT(tried.size() >= 3, 5000);
    click(dialog->stopButton);
    QVERIFY(scanEnds(dialog, 5000));
    // More tries may arrive before the stop takes effect, so only the first three count. 2400 is
    // ticked as well but must not come between the window's setting and the IDs at 9600.
    QCOMPARE(tried.mid(0, 3), (QStringList{"38400/12", "9600/1", "9600/2"}));
    QVERIFY2(dialog->idOrderNote->text().contains(QStringLiteral("设备ID 12，38400 波特")), qPrintable(dialog->idOrderNote->text()));
}

// A meter that answers 300 ms late, only at 9600 baud.
void TestFinderDialog::lateAnswerSaysSoAndSlowMetersFindsIt()
{
    SimProcess sim;
    // 300 ms is well past the usual wait of about 60 ms at 9600 baud, so the answer to the first
    // probe turns up while the one at 2400 is waiting. --strict-baud keeps the meter from
    // answering that second probe itself.
    QVERIFY(sim.start({"--baud", "9600", "--strict-baud", "--id", "1", "--frozen", "--latency", "300"}));
    Console console;
    QVERIFY(console.ready());
    FinderDialog* dialog = openFinder(console);
    auto* slow = dialog->findChild<QCheckBox*>(QStringLiteral("finderSlowMeters"));
    QVERIFY(slow);
    QCOMPARE(slow->accessibleName(), QStringLiteral("慢速仪表"));
    QVERIFY(!slow->isChecked());
    restrict(dialog, sim.device(), {9600, 2400}, 1, 1);

    click(dialog->startButton);
    // The choice is locked during a scan, as the waits of a running plan depend on it.
    QVERIFY(!slow->isEnabled());
    QVERIFY(scanEnds(dialog, 15000));
    QCOMPARE(dialog->results->topLevelItemCount(), 0);
    QVERIFY2(dialog->status->text().contains(QStringLiteral("迟到应答")) && dialog->status->text().contains(QStringLiteral("慢速仪表")),
             qPrintable(dialog->status->text()));

    click(slow);
    QVERIFY(dialog->plan().slowMeters);
    click(dialog->startButton);
    QVERIFY(scanEnds(dialog, 15000));
    QCOMPARE(dialog->results->topLevelItemCount(), 1);
    // The rate matters as much as the find: 2400 here would mean that a late answer had been
    // credited to the wrong probe.
    QCOMPARE(dialog->results->topLevelItem(0)->text(1), QStringLiteral("9600"));
}

void TestFinderDialog::presentPortsInTheTooltips()
{
    // A path beside the configuration file at which nothing exists, so the connect below fails on
    // any machine, whatever ports it has.
    TemporaryConfig::reset({{"ports/COM1", config_->confFile() + ".nothing-here"}});
    Console console;
    QVERIFY(console.ready());
    // The expected text comes from the same function and settings the window has, because the list
    // of ports differs from machine to machine.
    const QString present = PortDiscovery::presentPortsText(console->settingsStore().settings());
    // The ports are looked for once the window is on screen.
    QTRY_VERIFY_WITH_TIMEOUT(console->串口号->toolTip().endsWith(present), 5000);
    console->串口号->setCurrentIndex(0);
    click(console->联机按钮);
    QCOMPARE(console->外形框1->colour(), LampRed);
    // The lamp's tooltip gives the failure first and the list of ports on a line of its own, hence
    // the newline in the comparison.
    QVERIFY2(console->外形框1->toolTip().endsWith(QLatin1Char('\n') + present), qPrintable(console->外形框1->toolTip()));
}

void TestFinderDialog::captionsFollowALanguageChange()
{
    Console console;
    QVERIFY(console.ready());
    FinderDialog* dialog = openFinder(console);
    MarkingTranslator marking;
    QVERIFY(QCoreApplication::installTranslator(&marking));
    // The application posts the change to each window.
    QTRY_COMPARE(console->findMeterButton->text(), QStringLiteral("«查找仪表»"));
    // Only the first caption is waited for. The rest are compared at once, so the dialog must have
    // been reworded by the time the button in the window has its new text.
    QCOMPARE(console->findMeterButton->accessibleName(), QStringLiteral("«查找仪表»"));
    QCOMPARE(dialog->windowTitle(), QStringLiteral("«查找仪表»"));
    QCOMPARE(dialog->startButton->text(), QStringLiteral("«开始查找»"));
    QCOMPARE(dialog->startButton->accessibleName(), dialog->startButton->text());
    QCOMPARE(dialog->stopAtFind->text(), QStringLiteral("«找到后停止»"));
    QCOMPARE(dialog->results->headerItem()->text(3), QStringLiteral("«序列号»"));
    QCOMPARE(dialog->firstId->accessibleName(), QStringLiteral("«从»"));
    // Removing the translator sends another change of language, which must bring the source texts
    // back. It also has to be done while the translator, a local object, still exists.
    QVERIFY(QCoreApplication::removeTranslator(&marking));
    QTRY_COMPARE(console->findMeterButton->text(), QStringLiteral("查找仪表"));
    QCOMPARE(dialog->useButton->text(), QStringLiteral("使用此设置"));
}

QTEST_MAIN(TestFinderDialog)
#include "tst_finderdialog.moc"
