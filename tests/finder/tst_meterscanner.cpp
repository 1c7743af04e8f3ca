// The scanner against the simulated meter on a pseudo-terminal. The meter is
// started with --strict-baud, so like a meter on a real line it hears a
// request only at its own rate. Plans are kept small so the suite stays fast;
// the full-size figures are in bench/.

#include "finder/meterscanner.h"
#include "finder/scanorder.h"
#include "serial/serialchannel.h"

#include "../peers/simprocess.h"

#include <QElapsedTimer>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

namespace {

// The scanner opens devices by path; the settings only resolve COM numbers.
struct Rig {
    // The order of these members matters. The scanner refers to the settings and the spies watch
    // the scanner, so each is built after what it relies on and destroyed before it; the folder
    // goes last.
    QTemporaryDir dir;
    QSettings settings{dir.filePath(QStringLiteral("finder.ini")), QSettings::IniFormat};
    MeterScanner scanner{settings};
    // Connected before a test can call start(), so even a signal sent from within start() is
    // recorded.
    QSignalSpy finished{&scanner, &MeterScanner::finished};
    QSignalSpy skipped{&scanner, &MeterScanner::portSkipped};

    // Checks the count first, since a scan that finished before this call sends no second signal
    // and wait() would time out.
    bool waitForEnd(int timeoutMs)
    {
        return finished.count() > 0 || finished.wait(timeoutMs);
    }
    // Valid only after waitForEnd() has returned true; with no recorded signal there is no first
    // entry to read.
    MeterScanner::End end() const { return finished.first().first().value<MeterScanner::End>(); }
};

// A plan for a single port. IDs and rates are tried in the order given here, which the tests rely
// on when they count attempts. A test that needs another port appends it to the result.
ScanPlan planFor(const QString& device, std::vector<int> ids, std::vector<int> bauds, bool stopAtFirst = true)
{
    ScanPlan plan;
    plan.ports = {{device, 0}};
    plan.deviceIds = std::move(ids);
    plan.bauds = std::move(bauds);
    plan.stopAtFirstFind = stopAtFirst;
    return plan;
}

// Generous: a plan's waits plus start-up on a loaded machine.
int deadlineFor(const ScanPlan& plan)
{
    // The least time the scanner has to wait on one port, times the number of ports, tripled, plus
    // five seconds. A floor of 1000 ms on two ports gives 2000 * 3 + 5000 = 11000 ms.
    return int(ScanOrder::portFloorMs(plan.deviceIds.size(), plan.bauds) * qint64(plan.ports.size())) * 3 + 5000;
}

// A device that sends noise as fast as the pseudo-terminal takes it, from a
// thread of its own, and never answers. Its bytes are never 1 to 3, so no
// frame to the plan's IDs can hide in it by chance.
class NoisePeer {
public:
    NoisePeer()
    {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0)
            return;
        device_ = QString::fromLocal8Bit(::ptsname(master_));
        // Raw, so the terminal passes every byte as it is.
        termios mode{};
        const int slave = ::open(::ptsname(master_), O_RDWR | O_NOCTTY);
        if (slave >= 0 && ::tcgetattr(slave, &mode) == 0) {
            ::cfmakeraw(&mode);
            ::tcsetattr(slave, TCSANOW, &mode);
        }
        if (slave >= 0)
            ::close(slave);
        writer_ = std::thread([this] {
            std::uint32_t state = 12345;
            char chunk[4096];
            while (!stop_) {
                for (char& c : chunk) {
                    state = state * 1103515245u + 12345u;
                    c = char(0x10 + (state >> 16) % 0xF0);
                }
                const ssize_t n = ::write(master_, chunk, sizeof chunk);
                if (n > 0) {
                    written_ += n;
                    continue;
                }
                // Full (or nobody has the other side open): wait for room.
                pollfd room{master_, POLLOUT, 0};
                ::poll(&room, 1, 5);
                // Drain what the scanner writes, so its requests never block.
                char sink[256];
                while (::read(master_, sink, sizeof sink) > 0) {
                }
            }
        });
    }
    ~NoisePeer()
    {
        stop_ = true;
        if (writer_.joinable())
            writer_.join();
        if (master_ >= 0)
            ::close(master_);
    }
    QString device() const { return device_; }
    qint64 written() const { return written_; }

private:
    int master_ = -1;
    QString device_;
    std::atomic<bool> stop_{false};
    std::atomic<qint64> written_{0};
    std::thread writer_;
};

} // namespace

class TestMeterScanner : public QObject {
    Q_OBJECT
private slots:
    void findsTheMeterAtItsRateAndAddress_data();
    void findsTheMeterAtItsRateAndAddress();
    void keepsScanningAfterAFindWhenAsked();
    void silentPortEndsWithNothingFound();
    void answersFromAnotherAddressAreNoFind_data();
    void answersFromAnotherAddressAreNoFind();
    void exceptionReplyIsAFind();
    void deviceThatNeverPausesDoesNotStallTheScan();
    void floodingPortIsPassedOverAndTheWindowAnswers();
    void lateAnswerIsNotTakenForTheNextProbe_data();
    void lateAnswerIsNotTakenForTheNextProbe();
    void stopEndsTheScanAtOnce();
    void busyPortIsReportedAndSkipped();
    void portHeldByTheWindowIsSkipped();
    void missingPortIsReportedAndTheNextOneScanned();
    void unplugMidScanEndsTheScan();
};

// The expected tries follow from ID-major order: all five rates are tried for one ID before the
// next ID. ID 17 has two IDs before it and 38400 is the fourth rate, so the find comes at attempt
// 2 * 5 + 4 = 14.
void TestMeterScanner::findsTheMeterAtItsRateAndAddress_data()
{
    QTest::addColumn<int>("baud");
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("tries"); // with IDs 1, 3, 17, 247 and five rates, ID-major
    QTest::newRow("--baud 38400 --id 17") << 38400 << 17 << 2 * 5 + 4;
    QTest::newRow("--baud 14400 --id 3") << 14400 << 3 << 1 * 5 + 3;
    QTest::newRow("--baud 115200 --id 247") << 115200 << 247 << 3 * 5 + 5;
    QTest::newRow("--baud 2400 --id 1") << 2400 << 1 << 0 * 5 + 2;
}

void TestMeterScanner::findsTheMeterAtItsRateAndAddress()
{
    QFETCH(int, baud);
    QFETCH(int, id);
    QFETCH(int, tries);
    SimProcess sim;
    QVERIFY(sim.start({"--baud", QString::number(baud), "--strict-baud", "--id", QString::number(id), "--frozen"}));
    Rig rig;
    // Has to exist before start(), or the first attempt could be missed and the count would be one
    // short.
    QSignalSpy tried(&rig.scanner, &MeterScanner::trying);
    const ScanPlan plan = planFor(sim.device(), {1, 3, 17, 247}, {9600, 2400, 14400, 38400, 115200});
    QVERIFY(rig.scanner.start(plan));
    QVERIFY(rig.waitForEnd(deadlineFor(plan)));
    QCOMPARE(rig.end(), MeterScanner::End::Found);

    QCOMPARE(rig.scanner.finds().size(), std::size_t(1));
    const MeterFind& find = rig.scanner.finds().front();
    QCOMPARE(find.port.device, sim.device());
    QCOMPARE(find.baud, baud);
    QCOMPARE(find.deviceId, id);
    QCOMPARE(find.kind, AnswerKind::MeterReply);
    // Registers 38..40 of the simulated meter: 5385 (0x1509), 7171 (0x1C03), 1234.
    QCOMPARE(find.serialNumber, QStringLiteral("2021年9月 28日:3 01234"));
    // The exact count checks two things together: the order of the attempts, and that none follows
    // the find.
    QCOMPARE(tried.count(), tries);
    QCOMPARE(rig.scanner.isRunning(), false);
}

// The meter answers at the third attempt, ID 2 at 9600. With stopAtFirst off the scan must still
// go through all 3 * 2 = 6 combinations, and it then ends as Completed, not Found, although a find
// is recorded.
void TestMeterScanner::keepsScanningAfterAFindWhenAsked()
{
    SimProcess sim;
    QVERIFY(sim.start({"--baud", "9600", "--strict-baud", "--id", "2", "--frozen"}));
    Rig rig;
    const ScanPlan plan = planFor(sim.device(), {1, 2, 3}, {9600, 19200}, false);
    QVERIFY(rig.scanner.start(plan));
    QVERIFY(rig.waitForEnd(deadlineFor(plan)));
    QCOMPARE(rig.end(), MeterScanner::End::Completed);
    QCOMPARE(rig.scanner.finds().size(), std::size_t(1));
    QCOMPARE(rig.scanner.finds().front().deviceId, 2);
    QCOMPARE(rig.scanner.finds().front().baud, 9600);
    QCOMPARE(rig.scanner.combinationsDone(), 6);
}

void TestMeterScanner::silentPortEndsWithNothingFound()
{
    SimProcess sim;
    QVERIFY(sim.start({"--silent"}));
    Rig rig;
    const ScanPlan plan = planFor(sim.device(), {1, 2, 3}, {9600, 115200});
    // Started before the scan, so the measured time covers every wait and can be held against the
    // minimum below.
    QElapsedTimer took;
    took.start();
    QVERIFY(rig.scanner.start(plan));
    QVERIFY(rig.waitForEnd(deadlineFor(plan)));
    QCOMPARE(rig.end(), MeterScanner::End::Completed);
    QVERIFY(rig.scanner.finds().empty());
    QCOMPARE(rig.scanner.combinationsDone(), 6);
    // Each combination waited its full time: never given up early.
    QVERIFY2(took.elapsed() >= ScanOrder::portFloorMs(3, plan.bauds),
             qPrintable(QStringLiteral("%1 ms").arg(took.elapsed())));
}

// Four replies that must not count as a find. The first two rows change the address, the third
// damages the checksum, and the last keeps the address but answers with another function code. In
// Modbus, address 0 is for broadcasts, so no device replies from it.
void TestMeterScanner::answersFromAnotherAddressAreNoFind_data()
{
    QTest::addColumn<QStringList>("options");
    // The meter is at 5 and answers every read to 5 from another address.
    QTest::newRow("--reply-id 6") << QStringList{"--reply-id", "6"};
    QTest::newRow("--reply-id 0") << QStringList{"--reply-id", "0"};
    QTest::newRow("--corrupt-crc-every 1") << QStringList{"--corrupt-crc-every", "1"};
    QTest::newRow("--reply-function 4") << QStringList{"--reply-function", "4"};
}

void TestMeterScanner::answersFromAnotherAddressAreNoFind()
{
    QFETCH(QStringList, options);
    SimProcess sim;
    QVERIFY(sim.start(QStringList{"--id", "5", "--frozen"} + options));
    Rig rig;
    // ID 6 is asked directly after 5. With --reply-id 6 the answer to 5 therefore carries the very
    // address that is tried next, and must not be credited to that request.
    const ScanPlan plan = planFor(sim.device(), {5, 6, 1}, {9600});
    QVERIFY(rig.scanner.start(plan));
    QVERIFY(rig.waitForEnd(deadlineFor(plan)));
    QCOMPARE(rig.end(), MeterScanner::End::Completed);
    QVERIFY(rig.scanner.finds().empty());
    // The answer to ID 5 did arrive; it is counted, not reported.
    QCOMPARE(rig.scanner.unansweredWithBytes(), 1);
}

// An exception is still a well-formed answer from the address asked, so it proves that a device is
// there and ends the scan. No register contents come with it, which is why the serial number stays
// empty.
void TestMeterScanner::exceptionReplyIsAFind()
{
    SimProcess sim;
    QVERIFY(sim.start({"--id", "9", "--exception", "2"}));
    Rig rig;
    const ScanPlan plan = planFor(sim.device(), {8, 9}, {9600});
    QVERIFY(rig.scanner.start(plan));
    QVERIFY(rig.waitForEnd(deadlineFor(plan)));
    QCOMPARE(rig.end(), MeterScanner::End::Found);
    QCOMPARE(rig.scanner.finds().size(), std::size_t(1));
    QCOMPARE(rig.scanner.finds().front().kind, AnswerKind::Exception);
    QCOMPARE(rig.scanner.finds().front().exceptionCode, 2);
    QCOMPARE(rig.scanner.finds().front().deviceId, 9);
    QVERIFY(rig.scanner.finds().front().serialNumber.isEmpty());
}

// A device that talks without a pause never leaves the line quiet. The scanner must limit its wait
// for silence, or it would hang at the first change of rate.
void TestMeterScanner::deviceThatNeverPausesDoesNotStallTheScan()
{
    SimProcess sim;
    QVERIFY(sim.start({"--text-period", "10", "--frozen"}));
    {
        // Text mode: a line of readings every 10 ms and no Modbus answers.
        RawClient client(sim.device());
        QVERIFY(client.isOpen());
        client.write("QVMS");
        // Waits for a first byte, so that the meter is known to be sending text before the scan
        // begins. The client then goes out of scope and releases the port for the scanner.
        QVERIFY(!client.read(1, 2000).isEmpty());
    }
    Rig rig;
    // Each ID is tried at both rates in turn, so the rate alternates over the four attempts: 9600,
    // 19200, 9600, 19200. That is why the deadline allows for four drains.
    const ScanPlan plan = planFor(sim.device(), {1, 2}, {9600, 19200});
    QVERIFY(rig.scanner.start(plan));
    // Each change of rate waits for a quiet line at most DrainMaxMs.
    QVERIFY(rig.waitForEnd(deadlineFor(plan) + 4 * MeterScanner::DrainMaxMs));
    QCOMPARE(rig.end(), MeterScanner::End::Completed);
    QVERIFY(rig.scanner.finds().empty());
    // All 2 * 2 = 4 attempts received bytes, but none of them formed an answer.
    QCOMPARE(rig.scanner.unansweredWithBytes(), 4);
}

void TestMeterScanner::floodingPortIsPassedOverAndTheWindowAnswers()
{
    NoisePeer noise;
    QVERIFY(!noise.device().isEmpty());
    Rig rig;
    const ScanPlan plan = planFor(noise.device(), {1, 2, 3}, {9600, 115200});

    // The event loop's own pulse: the longest it went without a turn.
    QElapsedTimer sincePulse;
    qint64 longestGap = 0;
    QTimer pulse;
    pulse.setInterval(0);
    QObject::connect(&pulse, &QTimer::timeout, [&] {
        if (sincePulse.isValid())
            longestGap = std::max(longestGap, sincePulse.elapsed());
        sincePulse.start();
    });
    pulse.start();
    QElapsedTimer took;
    took.start();
    QVERIFY(rig.scanner.start(plan));
    QVERIFY(rig.waitForEnd(deadlineFor(plan) + 6 * MeterScanner::DrainMaxMs));
    pulse.stop();
    qInfo("%lld bytes of noise in %lld ms; the event loop went at most %lld ms without a turn",
          qint64(noise.written()), took.elapsed(), longestGap);

    QCOMPARE(rig.end(), MeterScanner::End::Completed);
    QVERIFY(rig.scanner.finds().empty());
    QCOMPARE(rig.scanner.combinationsDone(), 6);
    // Every combination saw bytes that were no answer.
    QCOMPARE(rig.scanner.unansweredWithBytes(), 6);
    QVERIFY2(noise.written() > 6 * MeterScanner::FloodBytes, qPrintable(QString::number(noise.written())));
    // Generous: a loaded machine, but never the seconds a search of all the noise took.
    QVERIFY2(longestGap < 2000, qPrintable(QStringLiteral("%1 ms without a turn of the event loop").arg(longestGap)));
}

void TestMeterScanner::lateAnswerIsNotTakenForTheNextProbe_data()
{
    QTest::addColumn<bool>("slow");
    QTest::newRow("usual waits") << false;
    QTest::newRow("慢速仪表") << true;
}

// A meter at 9600 baud that answers 300 ms after each request, later than
// the finder's usual wait there (about 60 ms): its answer arrives while the
// next probe, at 2400 baud, waits. On a pseudo-terminal the bytes come
// through whatever the rate, so only a second read tells the two apart.
void TestMeterScanner::lateAnswerIsNotTakenForTheNextProbe()
{
    QFETCH(bool, slow);
    SimProcess sim;
    QVERIFY(sim.start({"--baud", "9600", "--strict-baud", "--id", "1", "--frozen", "--latency", "300"}));
    Rig rig;
    QSignalSpy late(&rig.scanner, &MeterScanner::lateAnswerSeen);
    ScanPlan plan = planFor(sim.device(), {1}, {9600, 2400});
    plan.slowMeters = slow;
    QVERIFY(rig.scanner.start(plan));
    QVERIFY(rig.waitForEnd(deadlineFor(plan) + 4 * MeterScanner::SlowMeterExtraMs));
    if (slow) {
        QCOMPARE(rig.end(), MeterScanner::End::Found);
        QCOMPARE(rig.scanner.finds().size(), std::size_t(1));
        QCOMPARE(rig.scanner.finds().front().baud, 9600);
        QCOMPARE(rig.scanner.finds().front().kind, AnswerKind::MeterReply);
        QCOMPARE(late.count(), 0);
        return;
    }
    QCOMPARE(rig.end(), MeterScanner::End::Completed);
    // Never reported at the rate it was heard at.
    if (!rig.scanner.finds().empty())
        QFAIL(qPrintable(QStringLiteral("reported at %1 baud").arg(rig.scanner.finds().front().baud)));
    QCOMPARE(late.count(), 1);
    QCOMPARE(rig.scanner.lateAnswers().size(), std::size_t(1));
    QCOMPARE(rig.scanner.lateAnswers().front().baud, 2400);
    QCOMPARE(rig.scanner.lateAnswers().front().deviceId, 1);
}

// stop() has to be complete when it returns: not running, finished sent once and the port closed.
// The checks directly after it leave the event loop no chance to catch up.
void TestMeterScanner::stopEndsTheScanAtOnce()
{
    SimProcess sim;
    QVERIFY(sim.start({"--silent"}));
    Rig rig;
    // 247 IDs at 2400 baud: minutes if it ran to its end.
    QVERIFY(rig.scanner.start(planFor(sim.device(), ScanOrder::deviceIds(1, 1, 247), {2400})));
    QTest::qWait(300);
    QVERIFY(rig.scanner.isRunning());
    rig.scanner.stop();
    QCOMPARE(rig.scanner.isRunning(), false);
    QCOMPARE(rig.finished.count(), 1);
    QCOMPARE(rig.end(), MeterScanner::End::Stopped);
    // The port is free again at once: the window could open it now.
    SerialChannel other(rig.settings);
    other.setDevice(sim.device());
    QCOMPARE(other.openChannel(), 1);
    // Nothing of the stopped scan goes on behind it.
    QSignalSpy tried(&rig.scanner, &MeterScanner::trying);
    // Long enough for a leftover timer of the stopped scan to show itself as another attempt or a
    // second finished signal.
    QTest::qWait(600);
    QCOMPARE(tried.count(), 0);
    QCOMPARE(rig.finished.count(), 1);
}

void TestMeterScanner::busyPortIsReportedAndSkipped()
{
    SimProcess sim;
    QVERIFY(sim.start({"--frozen"}));
    Rig rig;
    // Declared after the rig, so it is destroyed before the settings it was given.
    SerialChannel holder(rig.settings);
    holder.setDevice(sim.device());
    QCOMPARE(holder.openChannel(), 1);

    QVERIFY(rig.scanner.start(planFor(sim.device(), {1}, {9600})));
    QVERIFY(rig.waitForEnd(5000));
    // A port that cannot be used is no failure of the scan: even with its only port skipped, it
    // ends as Completed.
    QCOMPARE(rig.end(), MeterScanner::End::Completed);
    QCOMPARE(rig.skipped.count(), 1);
    QCOMPARE(rig.skipped.first().at(1).value<MeterScanner::Skip>(), MeterScanner::Skip::Busy);
    QVERIFY(rig.scanner.finds().empty());
    // The holder's line is untouched.
    QVERIFY(holder.isOpen());
}

void TestMeterScanner::portHeldByTheWindowIsSkipped()
{
    SimProcess sim;
    QVERIFY(sim.start({"--frozen"}));
    Rig rig;
    QTemporaryDir links;
    // The plan names the device itself, while the check stands for a window that opened it through
    // this link. Only the canonical paths agree; comparing the plain strings would miss it.
    const QString link = links.filePath(QStringLiteral("meter"));
    QVERIFY(QFile::link(sim.device(), link));
    // Held under another name of the same device.
    rig.scanner.setHeldCheck([&](const QString& device) { return QFileInfo(device).canonicalFilePath() == QFileInfo(link).canonicalFilePath(); });
    QVERIFY(rig.scanner.start(planFor(sim.device(), {1}, {9600})));
    QVERIFY(rig.waitForEnd(5000));
    QCOMPARE(rig.skipped.count(), 1);
    QCOMPARE(rig.skipped.first().at(1).value<MeterScanner::Skip>(), MeterScanner::Skip::HeldByWindow);
    QVERIFY(rig.scanner.finds().empty());
}

void TestMeterScanner::missingPortIsReportedAndTheNextOneScanned()
{
    SimProcess sim;
    QVERIFY(sim.start({"--frozen", "--id", "3"}));
    Rig rig;
    ScanPlan plan = planFor(rig.dir.filePath(QStringLiteral("no-such-port")), {3}, {9600});
    // Added before deadlineFor() is called, so that the time limit covers both ports.
    plan.ports.push_back({sim.device(), 0});
    QVERIFY(rig.scanner.start(plan));
    QVERIFY(rig.waitForEnd(deadlineFor(plan)));
    // The skipped first port does not affect the outcome; the find on the second one decides it.
    QCOMPARE(rig.end(), MeterScanner::End::Found);
    QCOMPARE(rig.skipped.count(), 1);
    QCOMPARE(rig.skipped.first().at(1).value<MeterScanner::Skip>(), MeterScanner::Skip::Missing);
    QCOMPARE(rig.scanner.finds().front().port.device, sim.device());
}

// The device vanishes after 800 ms, in the middle of a plan of 247 IDs. The scan must notice the
// loss itself instead of letting the remaining attempts time out one by one.
void TestMeterScanner::unplugMidScanEndsTheScan()
{
    SimProcess sim;
    QVERIFY(sim.start({"--silent", "--close-after-ms", "800"}));
    Rig rig;
    QVERIFY(rig.scanner.start(planFor(sim.device(), ScanOrder::deviceIds(1, 1, 247), {9600})));
    QVERIFY(rig.waitForEnd(10000));
    QCOMPARE(rig.end(), MeterScanner::End::PortLost);
    // Still names the lost port after the end, so a caller can say which one it was.
    QCOMPARE(rig.scanner.currentPort().device, sim.device());
    QCOMPARE(rig.scanner.isRunning(), false);
    QVERIFY(rig.scanner.combinationsDone() < 247);
    // Ended once; nothing follows.
    QTest::qWait(300);
    QCOMPARE(rig.finished.count(), 1);
}

// A core application is enough: the scanner needs an event loop but no window system.
QTEST_GUILESS_MAIN(TestMeterScanner)
#include "tst_meterscanner.moc"
