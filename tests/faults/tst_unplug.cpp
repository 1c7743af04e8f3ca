// The adapter unplugged: the simulated meter closes its side of the line and
// opens a new one a moment later, 50 times per case. The channel must close
// itself and say so once, use no CPU while unplugged, leak no descriptor, never
// hang a send, and read again after a reconnect.

#include "faultrig.h"
#include "windowrig.h"

#include "console/lampwidget.h"
#include "modbus/requestframe.h"

#include <QApplication>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

// Both tests drive the same fault, once through a bare HeadlessReader and once through the real
// window. The options column of each data slot is appended to the simulator arguments that the
// test itself fixes, so a row decides only how and when the line closes.
class Unplug : public QObject {
    Q_OBJECT
private slots:
    void unplugged_data();
    void unplugged();
    void unpluggedUnderTheWindow_data();
    void unpluggedUnderTheWindow();
};

// What the test does on the line after its first good read while it waits for the close; the close
// itself comes from the row's simulator options. Q_DECLARE_METATYPE is needed for the value to
// travel through a QTest data column.
enum class Activity { Idle, MidReply, Writing };
Q_DECLARE_METATYPE(Activity)

void Unplug::unplugged_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<Activity>("activity");

    // The line closes half a second after the first read reached it, with
    // nothing going on (counted from the read, not the open, so that a slow
    // reconnect on a loaded machine does not find the line gone already).
    QTest::newRow("idle") << QStringList{"--close-after-input-ms", "500"} << Activity::Idle;
    // The second reply of each line stops after 45 bytes and the line closes.
    QTest::newRow("mid-reply") << QStringList{"--truncate", "45", "--fault-every", "2", "--close-after", "2"}
                               << Activity::MidReply;
    // Write requests go out back to back when the line closes.
    QTest::newRow("during a write") << QStringList{"--close-after-input-ms", "300"} << Activity::Writing;
}

// Each cycle opens the line, reads the table, waits for the loss, idles 200 ms, tries one send and
// waits for the simulator to reopen. Conditions that the next cycle depends on stop the test at
// once; the rest is tallied and compared after the figures are printed, so a failing run still
// shows them.
void Unplug::unplugged()
{
    QFETCH(QStringList, options);
    QFETCH(Activity, activity);
    const int cycles = 50;

    // The reader opens this link path in every cycle, so it needs no new device name although each
    // reopening makes a new line.
    QTemporaryDir linkDir;
    const QString link = linkDir.filePath(QStringLiteral("meter"));
    MeterSim sim(QStringList{"--frozen", "--reopen-after", "100", "--link", link} + options);
    QVERIFY(sim.started());
    HeadlessReader reader;
    // The spy counts over all cycles, which is why each cycle compares with its own lossesBefore.
    QSignalSpy lost(&reader.channel, &SerialChannel::deviceLost);

    // Taken before the first open, so the baseline holds no descriptor of the port.
    const int descriptorsBefore = openDescriptors();
    // Raised by max only: it ends equal to the baseline only if no loss left a descriptor behind.
    int descriptorsAfterLoss = descriptorsBefore;
    int reconnectsRead = 0;
    int extraLossSignals = 0;
    double idleCpuMs = 0;
    double idleWallMs = 0;
    qint64 slowestSendAfterLossMs = 0;
    qint64 slowestLossMs = 0;

    for (int cycle = 1; cycle <= cycles; ++cycle) {
        QVERIFY2(reader.open(link), qPrintable(QStringLiteral("cycle %1: reconnect failed: %2")
                                                   .arg(cycle)
                                                   .arg(reader.channel.lastOpenError())));
        const int lossesBefore = int(lost.count());

        // A reconnect reads again.
        const std::uint64_t completedBefore = reader.completed();
        QVERIFY(reader.read());
        // A missed table does not stop the run here; it leaves reconnectsRead below 50 and fails
        // the comparison at the end.
        if (reader.waitForCompletion(completedBefore, 5000) && reader.showsTableOf(FrozenValues))
            ++reconnectsRead;

        // Started after the first reply, so the loss time also contains what is left of the
        // simulator's 500 or 300 ms countdown.
        QElapsedTimer untilLoss;
        untilLoss.start();
        if (activity == Activity::MidReply) {
            // This must be the second request on this line, because the simulator cuts every
            // second reply.
            QVERIFY(reader.read());
        } else if (activity == Activity::Writing) {
            // Writes entry 12 of the frozen table back with its own value, so the next cycle can
            // still expect the same table.
            buildWriteRequest(reader.state, 1, 12, FrozenValues[12]);
            // Processing events between sends lets the port's notifications arrive inside the
            // loop; the 5 s limit ends it if the channel never closes.
            while (reader.channel.isOpen() && untilLoss.elapsed() < 5000) {
                reader.channel.sendBytes(reader.state.RequestFrame);
                QCoreApplication::processEvents();
            }
        }
        // The loss may already have been signalled during the write loop, and wait() reports only
        // a new emission, so the count is tested first.
        QVERIFY2(lost.count() > lossesBefore || lost.wait(5000),
            qPrintable(QStringLiteral("cycle %1: the loss was not reported").arg(cycle)));
        slowestLossMs = std::max(slowestLossMs, untilLoss.elapsed());
        // The test has not called close() yet, so the channel must have closed itself.
        QVERIFY(!reader.channel.isOpen());

        // Unplugged: nothing may run. Sends return at once with 0.
        const double cpuBefore = cpuMs();
        QElapsedTimer idle;
        idle.start();
        // An event loop rather than a sleep: a notifier that kept firing on the dead line would
        // get to run here and show up as CPU time.
        QEventLoop loop;
        QTimer::singleShot(200, &loop, &QEventLoop::quit);
        loop.exec();
        idleCpuMs += cpuMs() - cpuBefore;
        idleWallMs += double(idle.elapsed());

        QElapsedTimer send;
        send.start();
        QCOMPARE(reader.read(), false);
        slowestSendAfterLossMs = std::max(slowestSendAfterLossMs, send.elapsed());

        // One loss per cycle is expected: 3 before and 5 now gives 1 extra. Counting after the
        // idle time and the refused send catches late repeats too.
        extraLossSignals += int(lost.count()) - lossesBefore - 1;
        descriptorsAfterLoss = std::max(descriptorsAfterLoss, openDescriptors());
        // The next cycle opens the link at once, so the new line must exist first.
        QVERIFY2(!sim.waitForLine(QStringLiteral("reopened"), 10000).isEmpty(), "meter-sim did not reopen");
    }
    reader.close();
    const int descriptorsAtEnd = openDescriptors();
    // 50 idle periods of 200 ms make about 10 s, so the limit of 0.25 allows about 2.5 s of CPU
    // time; a busy loop would come near 1.
    const double cpuShare = idleWallMs > 0 ? idleCpuMs / idleWallMs : 0;

    qInfo("%d unplugs: %lld loss signals (%d extra), %d reconnects read the table; CPU while unplugged "
          "%.1f ms in %.0f ms (%.1f %%); descriptors %d before, at most %d after a loss, %d at the end; "
          "slowest loss report %lld ms, slowest send after a loss %lld ms",
        cycles, static_cast<long long>(lost.count()), extraLossSignals, reconnectsRead, idleCpuMs, idleWallMs,
        100 * cpuShare, descriptorsBefore, descriptorsAfterLoss, descriptorsAtEnd,
        static_cast<long long>(slowestLossMs), static_cast<long long>(slowestSendAfterLossMs));

    QCOMPARE(int(lost.count()), cycles);
    QCOMPARE(reconnectsRead, cycles);
    QCOMPARE(descriptorsAfterLoss, descriptorsBefore);
    QCOMPARE(descriptorsAtEnd, descriptorsBefore);
    QVERIFY2(cpuShare < 0.25, "the channel uses CPU while the adapter is unplugged");
    QVERIFY(slowestSendAfterLossMs < 1000);
}

void Unplug::unpluggedUnderTheWindow_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<bool>("midReply");
    QTest::newRow("idle") << QStringList{"--close-after-input-ms", "500"} << false;
    QTest::newRow("mid-reply") << QStringList{"--truncate", "45", "--fault-every", "2", "--close-after", "2"} << true;
}

// Through the window: a loss turns the lamp red and keeps the caption "断开";
// the next click disconnects (grey, "联机"), the one after connects again,
// and a click on 读取数据 renders the table.
void Unplug::unpluggedUnderTheWindow()
{
    QFETCH(QStringList, options);
    QFETCH(bool, midReply);
    const int cycles = 25;

    QTemporaryDir linkDir;
    const QString link = linkDir.filePath(QStringLiteral("meter"));
    MeterSim sim(QStringList{"--frozen", "--reopen-after", "100", "--link", link} + options);
    QVERIFY(sim.started());
    WindowRig rig(link);
    MainWindow* w = rig.window.get();
    QSignalSpy lost(w->端口1, &SerialChannel::deviceLost);

    WindowRig::startPaintThreads();
    // Counted before connecting, so it must be reached again after the final disconnect.
    const int descriptorsBefore = openDescriptors();
    int readsAfterReconnect = 0;
    int lampRedAfterLoss = 0;
    int captionKept = 0;
    int disconnectsGrey = 0;
    double idleCpuMs = 0;
    double idleWallMs = 0;

    QVERIFY(rig.connectMeter());
    for (int cycle = 1; cycle <= cycles; ++cycle) {
        const std::uint64_t rendered = w->assembly().renderedReplies;
        QTest::mouseClick(w->读取数据, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(w->assembly().renderedReplies > rendered, 5000);
        ++readsAfterReconnect;
        if (midReply)
            QTest::mouseClick(w->读取数据, Qt::LeftButton);

        // The count is cumulative, so cycle 3 expects exactly 3. A duplicate signal makes the
        // equality false and the wait then has to find yet another one.
        QVERIFY2(lost.count() == cycle || lost.wait(5000), qPrintable(QStringLiteral("cycle %1: no loss").arg(cycle)));
        if (w->外形框1->colour() == LampRed)
            ++lampRedAfterLoss;
        if (w->联机按钮->text() == QStringLiteral("断开"))
            ++captionKept;

        const double cpuBefore = cpuMs();
        QElapsedTimer idle;
        idle.start();
        QTest::mouseClick(w->读取数据, Qt::LeftButton); // nothing to send to
        QEventLoop loop;
        QTimer::singleShot(200, &loop, &QEventLoop::quit);
        loop.exec();
        idleCpuMs += cpuMs() - cpuBefore;
        idleWallMs += double(idle.elapsed());

        QTest::mouseClick(w->联机按钮, Qt::LeftButton);
        if (w->外形框1->colour() == LampGrey && w->联机按钮->text() == QStringLiteral("联机"))
            ++disconnectsGrey;
        // connectMeter() looks at the lamp right after its click and does not retry, so the line
        // must be back before it is called.
        QVERIFY2(!sim.waitForLine(QStringLiteral("reopened"), 10000).isEmpty(), "meter-sim did not reopen");
        QVERIFY2(rig.connectMeter(), qPrintable(QStringLiteral("cycle %1: reconnect failed").arg(cycle)));
    }
    // The last cycle ended with a reconnect; this click disconnects, or the port's descriptor
    // would still be counted below.
    QTest::mouseClick(w->联机按钮, Qt::LeftButton);
    const int descriptorsAtEnd = openDescriptors();
    const double cpuShare = idleCpuMs / idleWallMs;

    qInfo("window, %d unplugs: %lld loss signals, lamp red after %d, caption kept after %d, grey on the next "
          "click %d, %d reads rendered after a reconnect; CPU while unplugged %.1f ms in %.0f ms (%.1f %%); "
          "descriptors %d before, %d at the end",
        cycles, static_cast<long long>(lost.count()), lampRedAfterLoss, captionKept, disconnectsGrey,
        readsAfterReconnect, idleCpuMs, idleWallMs, 100 * cpuShare, descriptorsBefore, descriptorsAtEnd);

    QCOMPARE(int(lost.count()), cycles);
    QCOMPARE(lampRedAfterLoss, cycles);
    QCOMPARE(captionKept, cycles);
    QCOMPARE(disconnectsGrey, cycles);
    QCOMPARE(readsAfterReconnect, cycles);
    QCOMPARE(descriptorsAtEnd, descriptorsBefore);
    QVERIFY2(cpuShare < 0.25, "the window uses CPU while the adapter is unplugged");
}

// Written out instead of QTEST_MAIN, which would create the application before the settings folder
// is redirected.
int main(int argc, char** argv)
{
    WindowRig::useTemporaryConfig();
    QApplication app(argc, argv);
    Unplug test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_unplug.moc"
