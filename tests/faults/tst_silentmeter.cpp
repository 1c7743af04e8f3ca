// The meter falls silent for 5 s while the window reads automatically every
// 0.5 s: while it is silent at most one request may go out per response
// timeout, reading must resume within one period plus the timeout after it
// answers again, and the window must stay responsive throughout.

#include "faultrig.h"
#include "windowrig.h"

#include "serial/channeltesthook.h"

#include <QApplication>
#include <QCheckBox>
#include <QMutex>
#include <QtTest>

class SilentMeter : public QObject {
    Q_OBJECT
private slots:
    void silentFiveSeconds();
};

void SilentMeter::silentFiveSeconds()
{
    const int silentMs = 5000;
    const int periodMs = 500;
    const int timeoutMs = MainWindow::ResponseTimeoutMs;
    MeterSim sim({"--frozen", "--silent-after", "4", "--silent-for", QString::number(silentMs)});
    QVERIFY(sim.started());
    WindowRig rig(sim.device());
    MainWindow* w = rig.window.get();

    QElapsedTimer clock;
    clock.start();
    QMutex mutex;
    std::vector<qint64> requests; // when each write reached the reader thread
    SerialChannelTestHook::setBeforeWritePurge([&](long long) {
        QMutexLocker lock(&mutex);
        requests.push_back(clock.elapsed());
    });
    std::vector<qint64> renders;
    QObject::connect(w->端口1, &SerialChannel::byteReceived, [&] {
        if (w->assembly().renderedReplies > renders.size())
            renders.push_back(clock.elapsed());
    });

    // The event loop's pulse: the longest gap between ticks of a 10 ms timer.
    qint64 lastPulse = clock.elapsed();
    qint64 longestStall = 0;
    QTimer pulse;
    QObject::connect(&pulse, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        longestStall = std::max(longestStall, now - lastPulse);
        lastPulse = now;
    });
    pulse.start(10);

    QVERIFY(rig.connectMeter());
    rig.startAutoRead(QStringLiteral("0.5"));

    // Four answers, the silence, and at least two answers after it.
    QElapsedTimer bound;
    bound.start();
    const auto gapSeen = [&] {
        for (std::size_t i = 1; i < renders.size(); ++i)
            if (renders[i] - renders[i - 1] > silentMs / 2 && renders.size() >= i + 2)
                return true;
        return false;
    };
    while (!gapSeen() && bound.elapsed() < 20000)
        QTest::qWait(50);
    w->自动读取选择框->click();
    pulse.stop();
    SerialChannelTestHook::setBeforeWritePurge({});
    QVERIFY2(gapSeen(), qPrintable(QStringLiteral("%1 tables rendered in 20 s").arg(renders.size())));

    std::size_t gapAt = 1;
    while (renders[gapAt] - renders[gapAt - 1] <= silentMs / 2)
        ++gapAt;
    // The simulator goes silent right after its 4th answer.
    const qint64 silentFrom = renders[gapAt - 1];
    const qint64 answersAgain = silentFrom + silentMs;
    const qint64 resumedAfter = renders[gapAt] - answersAgain;

    QMutexLocker lock(&mutex);
    std::vector<qint64> duringSilence;
    for (qint64 t : requests)
        if (t > silentFrom + 20 && t < answersAgain)
            duringSilence.push_back(t);
    qint64 closest = silentMs;
    for (std::size_t i = 1; i < duringSilence.size(); ++i)
        closest = std::min(closest, duringSilence[i] - duringSilence[i - 1]);

    qInfo("meter silent %d ms, reading every %d ms: %zu requests while silent, at least %lld ms apart; "
          "first table %lld ms after the meter answers again (bound %d ms); longest event-loop stall %lld ms; "
          "%zu tables rendered, %zu requests in all",
        silentMs, periodMs, duringSilence.size(), static_cast<long long>(closest),
        static_cast<long long>(resumedAfter), periodMs + timeoutMs, static_cast<long long>(longestStall),
        renders.size(), requests.size());

    QCOMPARE(int(gapAt), 4);
    QVERIFY(duringSilence.size() <= std::size_t(silentMs / timeoutMs + 1));
    // Requests go out only on a tick, so never much sooner than a whole timeout.
    QVERIFY(closest >= timeoutMs - 100);
    QVERIFY(resumedAfter <= periodMs + timeoutMs + 500);
    QVERIFY(longestStall <= 250);
}

int main(int argc, char** argv)
{
    WindowRig::useTemporaryConfig();
    QApplication app(argc, argv);
    SilentMeter test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_silentmeter.moc"
