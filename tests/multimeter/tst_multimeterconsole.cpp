#include "consoletest.h"

#include "console/registerlist.h"
#include "multimeter/metergridmodel.h"
#include "multimeter/multimetercontrols.h"
#include "multimeter/multimeterwindow.h"
#include "record/logcontrols.h"
#include "record/measurementlog.h"
#include "serial/serialchannel.h"
#include "session/poller.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QToolButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTreeWidget>

// The meters meter-sim answered, from its --dump lines ("read K v0 ..": v0 its address).
class SimDump {
public:
    explicit SimDump(QProcess& sim) : sim_(sim) {}
    int readsOf(int id)
    {
        while (sim_.canReadLine()) {
            const QList<QByteArray> f = sim_.readLine().trimmed().split(' ');
            if (f.size() > 2 && f[0] == "read")
                ++reads_[f[2].toInt()];
        }
        return reads_.value(id);
    }

private:
    QProcess& sim_;
    QHash<int, int> reads_;
};

class TestMultiMeterConsole : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void chosenMeterIsShownWithoutARequest();
    void logOfSeveralMetersHasTheDeviceColumn();

private:
    std::unique_ptr<TemporaryConfig> config_;
    QTemporaryDir logs_;
    QProcess sim_;
    std::unique_ptr<Console> console_;
};

void TestMultiMeterConsole::initTestCase()
{
    config_ = std::make_unique<TemporaryConfig>();
    QVERIFY(config_->isValid() && logs_.isValid());
}

void TestMultiMeterConsole::init()
{
    sim_.setProgram(QStringLiteral(METER_SIM_PATH));
    sim_.setArguments({"--frozen", "--dump", "--id", "1,2"});
    sim_.start();
    QVERIFY2(sim_.waitForStarted(10000), qPrintable(sim_.errorString()));
    QTRY_VERIFY_WITH_TIMEOUT(sim_.canReadLine(), 10000);
    const QString device = QString::fromLocal8Bit(sim_.readLine()).trimmed();
    TemporaryConfig::reset({{"ports/COM1", device}, {"meters", "1,2"}, {"logFolder", logs_.path()}});
    console_ = std::make_unique<Console>();
    QVERIFY(console_->ready());
}

void TestMultiMeterConsole::cleanup()
{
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
    QTRY_VERIFY_WITH_TIMEOUT(dump.readsOf(1) >= 2 && dump.readsOf(2) >= 2, 10000);
    // The table is the selected meter's (1) all along.
    QCOMPARE(w->超级列表框1->topLevelItem(0)->text(0), QStringLiteral("00001"));
    QCOMPARE(w->超级列表框1->topLevelItem(3)->text(1), QStringLiteral("12.48V"));
    click(w->自动读取选择框);
    QTRY_VERIFY_WITH_TIMEOUT(!w->multiMeter->poller().isRunning(), 5000);

    click(w->multiMeter->button);
    MultiMeterWindow* overview = w->multiMeter->window();
    QVERIFY(overview && overview->isVisible());
    QCOMPARE(overview->grid->model()->rowCount(), 2);
    QTest::qWait(100);
    const int before = dump.readsOf(1) + dump.readsOf(2);
    const QModelIndex row2 = overview->grid->model()->index(1, MeterGridModel::Voltage);
    QCOMPARE(row2.data().toString(), QStringLiteral("13.0V"));
    QTest::mouseClick(overview->grid->viewport(), Qt::LeftButton, {}, overview->grid->visualRect(row2).center());

    // The device-ID list follows and the table shows meter 2 at once.
    QCOMPARE(w->设备ID->currentText(), QStringLiteral("2"));
    QCOMPARE(w->超级列表框1->topLevelItem(0)->text(0), QStringLiteral("00002"));
    QCOMPARE(w->超级列表框1->topLevelItem(3)->text(1), QStringLiteral("13.0V"));
    QCOMPARE(w->超级列表框1->topLevelItem(4)->text(1), QStringLiteral("1.75A"));
    QTest::qWait(300);
    QCOMPARE(dump.readsOf(1) + dump.readsOf(2), before);

    // A read of the button is a round; the table stays meter 2's.
    click(w->读取数据);
    QTRY_VERIFY_WITH_TIMEOUT(dump.readsOf(1) + dump.readsOf(2) == before + 2, 5000);
    QTest::qWait(100);
    QCOMPARE(w->超级列表框1->topLevelItem(0)->text(0), QStringLiteral("00002"));
}

void TestMultiMeterConsole::logOfSeveralMetersHasTheDeviceColumn()
{
    MainWindow* w = console_->window.get();
    click(w->联机按钮);
    w->隔几秒->setText(QStringLiteral("0.1"));
    w->logControls->check->click();
    QVERIFY(w->logControls->log().isRunning());
    click(w->自动读取选择框);
    SimDump dump(sim_);
    QTRY_VERIFY_WITH_TIMEOUT(dump.readsOf(1) >= 3 && dump.readsOf(2) >= 3, 10000);
    click(w->自动读取选择框);
    QTRY_VERIFY_WITH_TIMEOUT(!w->multiMeter->poller().isRunning(), 5000);
    const QString path = w->logControls->log().filePath();
    w->logControls->check->click();
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QList<QByteArray> lines = file.readAll().split('\n');
    QVERIFY(lines.size() > 4);
    QVERIFY2(lines[0].startsWith("time,elapsed_s,device,r00 raw,"), lines[0].constData());
    QVERIFY(lines.takeLast().isEmpty());
    QSet<QByteArray> devices;
    for (int i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> f = lines[i].chopped(1).split(',');
        QCOMPARE(f.size(), 45);
        QCOMPARE(f[2], f[3]);
        devices.insert(f[2]);
    }
    QCOMPARE(devices, (QSet<QByteArray>{"1", "2"}));
}

QTEST_MAIN(TestMultiMeterConsole)
#include "tst_multimeterconsole.moc"
