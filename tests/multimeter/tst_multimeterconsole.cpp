/*
 * Drives the whole console window against a separate simulator process that plays meters 1 and 2
 * on one line. init() starts the simulator, takes the device path from its first output line,
 * writes it into the configuration and then builds the Console. The cases click the real widgets
 * and compare two sides: what the window shows, and what the simulator reports it answered, which
 * SimDump counts. The last case also reads registers with mbpoll, before the console opens the
 * port and after it has closed it.
 */
#include "consoletest.h"
#include "editgesture.h"

#include "console/registerlist.h"
#include "multimeter/metergridmodel.h"
#include "multimeter/multimetercontrols.h"
#include "multimeter/multimeterwindow.h"
#include "record/logcontrols.h"
#include "record/measurementlog.h"
#include "serial/serialchannel.h"
#include "session/poller.h"
#include "trend/trendcontrols.h"
#include "trend/trendstrip.h"
#include "trend/trendwindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QPushButton>
#include <QToolButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTreeWidget>

// The meters meter-sim answered, from its --dump lines ("read K v0 ..": v0 its
// address; "write R V").
class SimDump {
public:
    // Keeps a reference, so the process must outlive it. Lines are consumed as they are read: a
    // second SimDump on the same process would miss what the first one took.
    explicit SimDump(QProcess& sim) : sim_(sim) {}
    // Counts what has arrived so far and gives 0 for an ID not seen. Output arrives while the
    // event loop runs, so callers poll this inside QTRY_VERIFY.
    int readsOf(int id)
    {
        take();
        return reads_.value(id);
    }
    // The writes taken, as "R V", each with the reads of every meter answered before it.
    QStringList writes()
    {
        take();
        return writes_;
    }
    // Takes no new output, so call writes() first. A write n that is not there gives 0, because
    // value() falls back to an empty hash.
    int readsBeforeWrite(int n, int id) const { return readsBefore_.value(n).value(id); }

private:
    void take()
    {
        // Handles complete lines; a partly received one stays in the process buffer for the next
        // call.
        while (sim_.canReadLine()) {
            const QList<QByteArray> f = sim_.readLine().trimmed().split(' ');
            if (f.size() > 2 && f[0] == "read")
                ++reads_[f[2].toInt()];
            if (f.size() == 3 && f[0] == "write") {
                // Copies the counts at the moment of the write, which works because the lines are
                // handled in the order printed. Entry n here belongs to entry n of writes_.
                readsBefore_.append(reads_);
                writes_.append(QString::fromLatin1(f[1] + ' ' + f[2]));
            }
        }
    }

    QProcess& sim_;
    QHash<int, int> reads_;
    QStringList writes_;
    QList<QHash<int, int>> readsBefore_;
};

// One holding register of one meter as mbpoll (libmodbus) reads it; -1 when it could not.
int mbpollRegister(const QString& device, int id, int r)
{
    QProcess mbpoll;
    // mbpoll numbers registers from 1, so register 12 is asked for as 13 and found in the output
    // as "[13]:".
    mbpoll.start(QStandardPaths::findExecutable(QStringLiteral("mbpoll")),
                 {"-m", "rtu", "-a", QString::number(id), "-b", "9600", "-P", "none", "-t", "4", "-r",
                  QString::number(r + 1), "-c", "1", "-1", device});
    // Blocks for up to 15 s without running the event loop, so the console cannot work meanwhile.
    if (!mbpoll.waitForFinished(15000) || mbpoll.exitCode() != 0)
        return -1;
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("\\[%1\\]:\\s+(\\d+)").arg(r + 1))
                                          .match(QString::fromUtf8(mbpoll.readAllStandardOutput()));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

class TestMultiMeterConsole : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void chosenMeterIsShownWithoutARequest();
    void logOfSeveralMetersHasTheDeviceColumn();
    void trendKeepsEachMeterAndFollowsTheChoice();
    void editDuringPollingGoesToTheSelectedMeterOnly_data();
    void editDuringPollingGoesToTheSelectedMeterOnly();

private:
    std::unique_ptr<TemporaryConfig> config_;
    QTemporaryDir logs_;
    QProcess sim_;
    QString device_;
    std::unique_ptr<Console> console_;
};

void TestMultiMeterConsole::initTestCase()
{
    // Made once, before the first Console; init() rewrites its contents for each case.
    config_ = std::make_unique<TemporaryConfig>();
    QVERIFY(config_->isValid() && logs_.isValid());
}

void TestMultiMeterConsole::init()
{
    sim_.setProgram(QStringLiteral(METER_SIM_PATH));
    sim_.setArguments({"--frozen", "--dump", "--id", "1,2"});
    sim_.start();
    QVERIFY2(sim_.waitForStarted(10000), qPrintable(sim_.errorString()));
    // The first line is the device path and not a dump line, so it has to be taken before a
    // SimDump starts reading.
    QTRY_VERIFY_WITH_TIMEOUT(sim_.canReadLine(), 10000);
    device_ = QString::fromLocal8Bit(sim_.readLine()).trimmed();
    // Comes before the Console is built, so that the window starts with this port and both meters
    // listed.
    TemporaryConfig::reset({{"ports/COM1", device_}, {"meters", "1,2"}, {"logFolder", logs_.path()}});
    console_ = std::make_unique<Console>();
    QVERIFY(console_->ready());
}

void TestMultiMeterConsole::cleanup()
{
    // The console goes first, while the simulator behind its port is still running. Waiting for
    // the exit below lets init() start the same QProcess again.
    console_.reset();
    sim_.terminate();
    sim_.waitForFinished(10000);
}

void TestMultiMeterConsole::chosenMeterIsShownWithoutARequest()
{
    MainWindow* w = console_->window.get();
    QCOMPARE(w->multiMeter->poller().deviceIds(), (std::vector<int>{1, 2}));
    click(w->联机按钮);
    QVERIFY(w->端口1->isOpen());
    w->隔几秒->setText(QStringLiteral("0.2"));
    click(w->自动读取选择框);
    QVERIFY(w->自动读取选择框->isChecked());
    SimDump dump(sim_);
    // Two reads of each meter show that polling goes round the list and does not stay with the
    // selected one.
    QTRY_VERIFY_WITH_TIMEOUT(dump.readsOf(1) >= 2 && dump.readsOf(2) >= 2, 10000);
    // The table is the selected meter's (1) all along.
    QCOMPARE(w->超级列表框1->topLevelItem(0)->text(0), QStringLiteral("00001"));
    QCOMPARE(w->超级列表框1->topLevelItem(3)->text(1), QStringLiteral("12.48V"));
    click(w->自动读取选择框);
    // Unchecking the box lets the round under way finish, so the poller needs a moment to become
    // idle.
    QTRY_VERIFY_WITH_TIMEOUT(!w->multiMeter->poller().isRunning(), 5000);

    click(w->multiMeter->button);
    MultiMeterWindow* overview = w->multiMeter->window();
    QVERIFY(overview && overview->isVisible());
    QCOMPARE(overview->grid->model()->rowCount(), 2);
    // Lets the last dump lines arrive, so that the count taken next is final.
    QTest::qWait(100);
    const int before = dump.readsOf(1) + dump.readsOf(2);
    // Rows follow the order of the configured list "1,2", so row 1 is meter 2.
    const QModelIndex row2 = overview->grid->model()->index(1, MeterGridModel::Voltage);
    // One decimal here against two in 12.48V: each meter is shown with its own number of decimals.
    QCOMPARE(row2.data().toString(), QStringLiteral("13.0V"));
    QTest::mouseClick(overview->grid->viewport(), Qt::LeftButton, {}, overview->grid->visualRect(row2).center());

    // The device-ID list follows and the table shows meter 2 at once.
    QCOMPARE(w->设备ID->currentText(), QStringLiteral("2"));
    QCOMPARE(w->超级列表框1->topLevelItem(0)->text(0), QStringLiteral("00002"));
    QCOMPARE(w->超级列表框1->topLevelItem(3)->text(1), QStringLiteral("13.0V"));
    QCOMPARE(w->超级列表框1->topLevelItem(4)->text(1), QStringLiteral("1.75A"));
    // Longer than the 0.2 s interval, so polling that was still going would show up in the count.
    QTest::qWait(300);
    QCOMPARE(dump.readsOf(1) + dump.readsOf(2), before);

    // A read of the button is a round; the table stays meter 2's.
    click(w->读取数据);
    // Exactly two more reads, one for each listed meter; a further request would overshoot and
    // fail.
    QTRY_VERIFY_WITH_TIMEOUT(dump.readsOf(1) + dump.readsOf(2) == before + 2, 5000);
    QTest::qWait(100);
    QCOMPARE(w->超级列表框1->topLevelItem(0)->text(0), QStringLiteral("00002"));
}

void TestMultiMeterConsole::logOfSeveralMetersHasTheDeviceColumn()
{
    MainWindow* w = console_->window.get();
    click(w->联机按钮);
    w->隔几秒->setText(QStringLiteral("0.1"));
    // Logging starts before polling, so the file has rows from the first round on.
    w->logControls->check->click();
    QVERIFY(w->logControls->log().isRunning());
    click(w->自动读取选择框);
    SimDump dump(sim_);
    QTRY_VERIFY_WITH_TIMEOUT(dump.readsOf(1) >= 3 && dump.readsOf(2) >= 3, 10000);
    click(w->自动读取选择框);
    QTRY_VERIFY_WITH_TIMEOUT(!w->multiMeter->poller().isRunning(), 5000);
    // The path is asked for while the log is still running; the click below stops it before the
    // file is read.
    const QString path = w->logControls->log().filePath();
    w->logControls->check->click();
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QList<QByteArray> lines = file.readAll().split('\n');
    // Five pieces at least: the header, three rows and the empty piece after the last newline,
    // which takeLast() removes further down.
    QVERIFY(lines.size() > 4);
    QVERIFY2(lines[0].startsWith("time,elapsed_s,device,r00 raw,"), lines[0].constData());
    QVERIFY(lines.takeLast().isEmpty());
    QSet<QByteArray> devices;
    for (int i = 1; i < lines.size(); ++i) {
        // Drops the character in front of the newline, which would otherwise stick to the last
        // field.
        const QList<QByteArray> f = lines[i].chopped(1).split(',');
        QCOMPARE(f.size(), 45);
        // The device column must equal r00 raw, where the meter reports its own ID, so a row
        // credited to the wrong meter fails here.
        QCOMPARE(f[2], f[3]);
        devices.insert(f[2]);
    }
    QCOMPARE(devices, (QSet<QByteArray>{"1", "2"}));
}

void TestMultiMeterConsole::trendKeepsEachMeterAndFollowsTheChoice()
{
    MainWindow* w = console_->window.get();
    click(w->联机按钮);
    w->隔几秒->setText(QStringLiteral("0.2"));
    click(w->自动读取选择框);
    SimDump dump(sim_);
    QTRY_VERIFY_WITH_TIMEOUT(dump.readsOf(1) >= 3 && dump.readsOf(2) >= 3, 10000);
    click(w->自动读取选择框);
    QTRY_VERIFY_WITH_TIMEOUT(!w->multiMeter->poller().isRunning(), 5000);
    // Gives the last answers time to reach both the dump and the histories, since their counts
    // must match exactly below.
    QTest::qWait(100);

    TrendControls* trend = w->trendControls;
    QCOMPARE(trend->book().meters(), (std::vector<int>{1, 2}));
    // One history point for each answered read, so none is lost, doubled or filed under the other
    // meter.
    QCOMPARE(int(trend->book().history(1)->size()), dump.readsOf(1));
    QCOMPARE(int(trend->book().history(2)->size()), dump.readsOf(2));
    click(trend->button);
    TrendWindow* window = qobject_cast<TrendWindow*>(trend->window());
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QVERIFY(window->meterChooser->isVisible());
    QCOMPARE(window->meterChooser->currentText(), QStringLiteral("设备 1"));
    window->redraw();
    QCOMPARE(window->strips[0]->latestLabel->text(), QStringLiteral("12.48V"));

    // A row of the overview chosen: the trend draws that meter.
    click(w->multiMeter->button);
    MultiMeterWindow* overview = w->multiMeter->window();
    const QModelIndex row2 = overview->grid->model()->index(1, MeterGridModel::Voltage);
    QTest::mouseClick(overview->grid->viewport(), Qt::LeftButton, {}, overview->grid->visualRect(row2).center());
    QCOMPARE(trend->shownMeter(), 2);
    QCOMPARE(window->meterChooser->currentText(), QStringLiteral("设备 2"));
    // No redraw() call this time: following the choice has to refresh the strip by itself.
    QCOMPARE(window->strips[0]->latestLabel->text(), QStringLiteral("13.0V"));
}

void TestMultiMeterConsole::editDuringPollingGoesToTheSelectedMeterOnly_data()
{
    QTest::addColumn<int>("selected");
    // Both IDs are tried, so that a write going to a fixed meter fails in one of the rows.
    QTest::newRow("the first meter chosen") << 1;
    QTest::newRow("the second meter chosen") << 2;
}

void TestMultiMeterConsole::editDuringPollingGoesToTheSelectedMeterOnly()
{
    QFETCH(int, selected);
    if (QStandardPaths::findExecutable(QStringLiteral("mbpoll")).isEmpty())
        QSKIP("mbpoll is not installed (scripts/deps.sh installs it)");
    // Swaps the two IDs: 1 gives 2 and 2 gives 1.
    const int other = 3 - selected;
    constexpr int Register = 12; // a voltage limit, two decimals
    // Before the window opens the line: what each meter holds, as an independent master reads it.
    const int otherBefore = mbpollRegister(device_, other, Register);
    QVERIFY(otherBefore >= 0);
    // Neither meter may hold 1200 beforehand, or the checks at the end could not tell a write from
    // an untouched register.
    QVERIFY(otherBefore != 1200);
    QVERIFY(mbpollRegister(device_, selected, Register) != 1200);
    SimDump dump(sim_);
    // Called for its side effect: it takes the lines printed so far, and the count itself is not
    // needed.
    dump.readsOf(1);

    MainWindow* w = console_->window.get();
    click(w->联机按钮);
    QVERIFY(w->端口1->isOpen());
    w->隔几秒->setText(QStringLiteral("0.2"));
    click(w->自动读取选择框);
    click(w->multiMeter->button);
    MultiMeterWindow* overview = w->multiMeter->window();
    QVERIFY(overview);
    QTRY_VERIFY_WITH_TIMEOUT(dump.readsOf(1) >= 2 && dump.readsOf(2) >= 2, 10000);
    const QModelIndex row = overview->grid->model()->index(selected - 1, MeterGridModel::Voltage);
    QTest::mouseClick(overview->grid->viewport(), Qt::LeftButton, {}, overview->grid->visualRect(row).center());
    QCOMPARE(w->设备ID->currentText(), QString::number(selected));

    // Back to the main window, the overview left open.
    w->activateWindow();
    // The overview was clicked last, so the main window must be active again before the editor
    // gets clicks and keys.
    QVERIFY(QTest::qWaitForWindowActive(w));
    QLineEdit* editor = openEditorByClicks(w->超级列表框1, Register);
    QVERIFY(editor);
    replaceText(editor, QStringLiteral("1200"));
    QTest::keyClick(editor, Qt::Key_Return);
    // The list must hold exactly this one write. A dump line for a write carries the register and
    // value but no meter address, so which meter took it is settled by mbpoll at the end.
    QTRY_COMPARE_WITH_TIMEOUT(dump.writes(), QStringList{"12 1200"}, 5000);
    // The table is the chosen meter's, read back after the write.
    QTRY_COMPARE_WITH_TIMEOUT(w->超级列表框1->topLevelItem(Register)->text(1), QStringLiteral("12.00V"), 5000);
    // Pads the ID with zeros to five digits, as in 00002 for meter 2.
    QCOMPARE(w->超级列表框1->topLevelItem(0)->text(0), QStringLiteral("%1").arg(selected, 5, 10, QLatin1Char('0')));
    // The poll goes on afterwards, both meters in turn.
    const int before1 = dump.readsBeforeWrite(0, 1);
    const int before2 = dump.readsBeforeWrite(0, 2);
    QTRY_VERIFY_WITH_TIMEOUT(dump.readsOf(1) >= before1 + 3 && dump.readsOf(2) >= before2 + 3, 10000);
    QCOMPARE(dump.writes().size(), 1);

    click(w->自动读取选择框);
    QTRY_VERIFY_WITH_TIMEOUT(!w->multiMeter->poller().isRunning(), 5000);
    // The line has to be released before mbpoll acts as master on it.
    click(w->联机按钮);
    QVERIFY(!w->端口1->isOpen());
    QCOMPARE(mbpollRegister(device_, selected, Register), 1200);
    // The other meter must hold what it held at the start, whatever that value was.
    QCOMPARE(mbpollRegister(device_, other, Register), otherBefore);
}

QTEST_MAIN(TestMultiMeterConsole)
#include "tst_multimeterconsole.moc"
