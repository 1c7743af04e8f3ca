#include "session/periodtimer.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

// Timing checks use lower bounds (a timer never fires early) and upper bounds
// with several hundred milliseconds of slack for a loaded machine.
class TestPeriodTimer : public QObject {
    Q_OBJECT
private slots:
    void stoppedAtStart();
    void negativeIsTakenAsZero();
    void zeroStops();
    void equalAssignmentKeepsThePhase();
    void equalAssignmentLeavesAStoppedTimerStopped();
    void otherValueRestartsTheCountdown();
    void ticksRepeatAtThePeriod();
    void missedTicksDoNotPileUp();
    void heldTimerHandsOverWhatFellDue_data();
    void heldTimerHandsOverWhatFellDue();
};

void TestPeriodTimer::stoppedAtStart()
{
    PeriodTimer timer;
    QSignalSpy ticks(&timer, &PeriodTimer::tick);
    QCOMPARE(timer.period(), 0);
    QTest::qWait(200);
    QCOMPARE(ticks.count(), 0);
}

void TestPeriodTimer::negativeIsTakenAsZero()
{
    PeriodTimer timer;
    QSignalSpy ticks(&timer, &PeriodTimer::tick);
    timer.setPeriod(50);
    // The 50 ms countdown is still running here, so a tick that survived would show within the 300
    // ms wait.
    timer.setPeriod(-2000);
    QCOMPARE(timer.period(), 0);
    QTest::qWait(300);
    QCOMPARE(ticks.count(), 0);
}

void TestPeriodTimer::zeroStops()
{
    PeriodTimer timer;
    QSignalSpy ticks(&timer, &PeriodTimer::tick);
    timer.setPeriod(40);
    QVERIFY(ticks.wait(5000));
    timer.setPeriod(0);
    const int seen = ticks.count();
    QTest::qWait(300);
    QCOMPARE(ticks.count(), seen);
}

void TestPeriodTimer::equalAssignmentKeepsThePhase()
{
    PeriodTimer timer;
    QSignalSpy ticks(&timer, &PeriodTimer::tick);
    QElapsedTimer clock;
    clock.start();
    timer.setPeriod(2000);
    QTest::qWait(1400);
    // 600 of the 2000 ms are left at this point, and the tick stays due at 2000 ms.
    timer.setPeriod(2000);
    QVERIFY(ticks.wait(5000));
    // A restart would have put the tick at 3400 ms or later.
    QVERIFY2(clock.elapsed() < 3000, qPrintable(QString::number(clock.elapsed())));
}

void TestPeriodTimer::equalAssignmentLeavesAStoppedTimerStopped()
{
    PeriodTimer timer;
    QSignalSpy ticks(&timer, &PeriodTimer::tick);
    timer.setPeriod(0);
    // -1 is taken as 0, the period already held, so neither call may set the timer going.
    timer.setPeriod(-1);
    QTest::qWait(200);
    QCOMPARE(ticks.count(), 0);
    QCOMPARE(timer.period(), 0);
}

void TestPeriodTimer::otherValueRestartsTheCountdown()
{
    PeriodTimer timer;
    QSignalSpy ticks(&timer, &PeriodTimer::tick);
    QElapsedTimer clock;
    clock.start();
    timer.setPeriod(1000);
    QTest::qWait(600);
    const qint64 reassignedAt = clock.elapsed();
    // One millisecond more is already another value. The countdown starts afresh at about 600 ms,
    // which moves the tick from 1000 ms to about 1601 ms.
    timer.setPeriod(1001);
    QVERIFY(ticks.wait(5000));
    QCOMPARE(ticks.count(), 1);
    QVERIFY2(clock.elapsed() - reassignedAt >= 1000, qPrintable(QString::number(clock.elapsed() - reassignedAt)));
}

void TestPeriodTimer::ticksRepeatAtThePeriod()
{
    PeriodTimer timer;
    QSignalSpy ticks(&timer, &PeriodTimer::tick);
    QElapsedTimer clock;
    clock.start();
    timer.setPeriod(100);
    QTRY_VERIFY_WITH_TIMEOUT(ticks.count() >= 5, 10000);
    // Five periods of 100 ms cannot be over before 500 ms.
    QVERIFY(clock.elapsed() >= 500);
}

void TestPeriodTimer::missedTicksDoNotPileUp()
{
    PeriodTimer timer;
    QSignalSpy ticks(&timer, &PeriodTimer::tick);
    timer.setPeriod(20);
    // Twenty-five periods go by without the event loop.
    QThread::msleep(500);
    QElapsedTimer clock;
    clock.start();
    QTest::qWait(60);
    const qint64 waited = clock.elapsed();
    // One tick for the overdue period, then the normal rhythm; a pile-up would
    // deliver the missed ones as well.
    QVERIFY2(ticks.count() >= 1, "no tick after the busy spell");
    // For a wait of 60 ms the limit is 2 + 3 = 5 ticks, far below the 25 periods missed.
    QVERIFY2(ticks.count() <= 2 + waited / 20, qPrintable(QStringLiteral("%1 ticks in %2 ms").arg(ticks.count()).arg(waited)));
}

void TestPeriodTimer::heldTimerHandsOverWhatFellDue_data()
{
    QTest::addColumn<int>("periodMs");
    QTest::addColumn<int>("heldMs");
    QTest::addColumn<bool>("due");
    QTest::newRow("held past the period") << 50 << 300 << true;
    QTest::newRow("released before it is due") << 1000 << 400 << false;
    QTest::newRow("stopped") << 0 << 100 << false;
}

// Nothing fires while held. What fell due is handed to the releaser, and the
// next tick comes a whole period after that; otherwise the phase is kept.
void TestPeriodTimer::heldTimerHandsOverWhatFellDue()
{
    QFETCH(int, periodMs);
    QFETCH(int, heldMs);
    QFETCH(bool, due);
    PeriodTimer timer;
    QSignalSpy ticks(&timer, &PeriodTimer::tick);
    QVERIFY(!timer.release());
    QElapsedTimer clock;
    clock.start();
    timer.setPeriod(periodMs);
    timer.hold();
    QVERIFY(timer.isHeld());
    QTest::qWait(heldMs);
    QCOMPARE(ticks.count(), 0);
    const qint64 releasedAt = clock.elapsed();
    QCOMPARE(timer.release(), due);
    QVERIFY(!timer.isHeld());
    if (periodMs == 0) {
        QTest::qWait(200);
        QCOMPARE(ticks.count(), 0);
        return;
    }
    QVERIFY(ticks.wait(5000));
    QCOMPARE(ticks.count(), 1);
    const qint64 at = clock.elapsed();
    if (due) {
        QVERIFY2(at - releasedAt >= periodMs, qPrintable(QString::number(at - releasedAt)));
    } else {
        // In phase: restarted at the release it would have come at 1400 ms.
        QVERIFY2(at >= periodMs && at < releasedAt + periodMs - 100, qPrintable(QString::number(at)));
    }
}

// A timer needs only a QCoreApplication, so these tests run without a display.
QTEST_GUILESS_MAIN(TestPeriodTimer)
#include "tst_periodtimer.moc"
