// Several ports scanned at once, each by a scanner of its own, against the
// simulated meter and silent ones on pseudo-terminals.

#include "finder/parallelscan.h"
#include "finder/scanorder.h"

#include "../peers/simprocess.h"

#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <vector>

namespace {

struct Tried {
    QString device;
    int baud = 0;
    int deviceId = 0;
};

struct Rig {
    QTemporaryDir dir;
    QSettings settings{dir.filePath(QStringLiteral("finder.ini")), QSettings::IniFormat};
    ParallelScan scan{settings};
    QSignalSpy finished{&scan, &ParallelScan::finished};
    std::vector<Tried> tried;
    std::vector<std::unique_ptr<SimProcess>> sims;

    Rig()
    {
        QObject::connect(&scan, &ParallelScan::trying, [this](const ScanPort& port, int baud, int id) {
            tried.push_back({port.device, baud, id});
        });
    }
    // Starts a meter-sim per argument list; the ports in that order.
    bool startSims(const std::vector<QStringList>& arguments)
    {
        for (const QStringList& a : arguments) {
            sims.push_back(std::make_unique<SimProcess>());
            if (!sims.back()->start(a))
                return false;
        }
        return true;
    }
    ScanPlan plan(int windowBaud, int windowId) const
    {
        ScanPlan plan;
        for (const auto& sim : sims)
            plan.ports.push_back({sim->device(), 0});
        plan.deviceIds = ScanOrder::deviceIds(windowId, 1, 247);
        plan.bauds = ScanOrder::bauds({2400, 4800, 9600, 14400, 19200, 38400, 115200});
        plan.tries = ScanOrder::tries(plan.deviceIds, plan.bauds, windowBaud, windowId);
        return plan;
    }
    std::vector<Tried> triesOn(const QString& device) const
    {
        std::vector<Tried> on;
        for (const Tried& t : tried)
            if (t.device == device)
                on.push_back(t);
        return on;
    }
    MeterScanner::End end() const { return finished.first().first().value<MeterScanner::End>(); }
};

const QStringList Silent{"--silent"};

} // namespace

class TestParallelScan : public QObject {
    Q_OBJECT
private slots:
    void meterOnTheFourthPortIsFoundInTheCommonSettings();
    void everyPortToTheEndAtOnce();
    void stopEndsEveryPort();
};

// The window shows 19200 baud and ID 1; the meter is at 9600 baud, ID 7, on
// the last of four ports. It is found by the eighth try on its port (the
// window's setting, then 9600 with IDs 1 to 7), while the other ports are
// scanned beside it, not before it.
void TestParallelScan::meterOnTheFourthPortIsFoundInTheCommonSettings()
{
    Rig rig;
    QVERIFY(rig.startSims({Silent, Silent, Silent, {"--baud", "9600", "--strict-baud", "--id", "7", "--frozen"}}));
    QVERIFY(rig.scan.start(rig.plan(19200, 1)));
    QVERIFY(rig.scan.isRunning());
    QCOMPARE(rig.scan.portsRunning(), 4);
    QVERIFY(rig.finished.wait(30000));
    QCOMPARE(rig.end(), MeterScanner::End::Found);
    QVERIFY(!rig.scan.isRunning());

    const QString meter = rig.sims[3]->device();
    QCOMPARE(rig.scan.finds().size(), std::size_t(1));
    const MeterFind& find = rig.scan.finds().front();
    QCOMPARE(find.port.device, meter);
    QCOMPARE(find.baud, 9600);
    QCOMPARE(find.deviceId, 7);
    QCOMPARE(find.kind, AnswerKind::MeterReply);

    const std::vector<Tried> onMeter = rig.triesOn(meter);
    QCOMPARE(int(onMeter.size()), 8);
    QCOMPARE(onMeter.front().baud, 19200);
    QCOMPARE(onMeter.front().deviceId, 1);
    for (int k = 1; k < 8; ++k) {
        QCOMPARE(onMeter[std::size_t(k)].baud, 9600);
        QCOMPARE(onMeter[std::size_t(k)].deviceId, k);
    }
    // The silent ports were tried alongside in the same order, and none got
    // far beyond where the meter's port was when it answered.
    for (int p = 0; p < 3; ++p) {
        const std::vector<Tried> on = rig.triesOn(rig.sims[std::size_t(p)]->device());
        QVERIFY2(on.size() >= 6 && on.size() <= 11, qPrintable(QString::number(on.size())));
        QCOMPARE(on.front().baud, 19200);
        QCOMPARE(on[1].baud, 9600);
        QCOMPARE(on[1].deviceId, 1);
    }
    // All four began before any port's second try.
    QCOMPARE(rig.tried.size() >= 4, true);
    QStringList firstFour;
    for (std::size_t k = 0; k < 4; ++k)
        firstFour << rig.tried[k].device;
    firstFour.removeDuplicates();
    QCOMPARE(firstFour.size(), 4);
}

// Without a find every port goes through its whole plan, and the scan ends
// once, when the last one has.
void TestParallelScan::everyPortToTheEndAtOnce()
{
    Rig rig;
    QVERIFY(rig.startSims({Silent, Silent, Silent}));
    ScanPlan plan = rig.plan(9600, 1);
    plan.deviceIds = {1, 2};
    plan.bauds = {9600, 115200};
    plan.tries = ScanOrder::tries(plan.deviceIds, plan.bauds, 9600, 1);
    QVERIFY(rig.scan.start(plan));
    QCOMPARE(rig.scan.combinationCount(), 12);
    QVERIFY(rig.finished.wait(15000));
    QTest::qWait(50);
    QCOMPARE(rig.finished.count(), 1);
    QCOMPARE(rig.end(), MeterScanner::End::Completed);
    QCOMPARE(rig.scan.combinationsDone(), 12);
    for (const auto& sim : rig.sims)
        QCOMPARE(int(rig.triesOn(sim->device()).size()), 4);
    QVERIFY(rig.scan.finds().empty());
}

// stop() ends every port's scan before it returns, and frees their lines.
void TestParallelScan::stopEndsEveryPort()
{
    Rig rig;
    QVERIFY(rig.startSims({Silent, Silent}));
    QVERIFY(rig.scan.start(rig.plan(9600, 1)));
    QTRY_VERIFY_WITH_TIMEOUT(rig.tried.size() >= 4, 5000);
    rig.scan.stop();
    QCOMPARE(rig.finished.count(), 1);
    QCOMPARE(rig.end(), MeterScanner::End::Stopped);
    QCOMPARE(rig.scan.portsRunning(), 0);
    const std::size_t triedAtStop = rig.tried.size();
    QTest::qWait(400);
    QCOMPARE(rig.tried.size(), triedAtStop);
    // The ports are free again: a new scan opens them.
    QVERIFY(rig.scan.start(rig.plan(9600, 1)));
    QTRY_VERIFY_WITH_TIMEOUT(rig.triesOn(rig.sims[1]->device()).size() >= 1, 5000);
    rig.scan.stop();
}

QTEST_MAIN(TestParallelScan)
#include "tst_parallelscan.moc"
