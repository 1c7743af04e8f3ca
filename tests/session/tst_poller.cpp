/*
 * Runs a Poller through a LineSession over an in-memory link whose far end, the Bus, answers for
 * several meters and logs the address of each request. A test fills the bus and the device list,
 * starts the poller, runs the event loop until some rounds have ended, and compares the log with
 * the state kept per meter. The poller reads its time from clockMs_, which stands still until a
 * test moves it, so waits of a minute cost no real time. init builds all objects anew for each
 * test and cleanup takes them down in reverse, because each one holds a reference to the one below
 * it.
 */
#include "alarm/alarmmonitor.h"
#include "app/appstate.h"
#include "backup/freshread.h"
#include "link/memorylink.h"
#include "modbus/replyassembly.h"
#include "registers/registermap.h"
#include "session/linesession.h"
#include "session/poller.h"
#include "memorybus.h"

#include <QtTest>

#include <map>
#include <memory>
#include <vector>

namespace {

QByteArray hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text));
}

using MemoryBusDetail::withCrc;

// The whole poll request: address, function 03, start register 0, 0x002A = 42 registers, then the
// CRC. The id must fit one byte.
QByteArray readRequest(int id)
{
    return withCrc(QByteArray(1, char(id)) + hex("03 0000 002A"));
}

} // namespace

class TestPoller : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void roundsAskEachMeterInTurn_data();
    void roundsAskEachMeterInTurn();
    void silentMeterIsAskedLessOften();
    void silentMeterIsTheOneReported();
    void answerWithAFaultIsNoSilence_data();
    void answerWithAFaultIsNoSilence();
    void writeDuringPollingGoesToTheSelectedMeter();
    void heldPollerSendsNothing();
    void freshReadWhilePollingTakesTheSelectedMeter();
    void roundsFollowThePeriod();
    void closedLineStopsThePoll();

private:
    // Runs the event loop until the poller has finished n more rounds.
    bool rounds(int n, int timeoutMs = 5000)
    {
        // The target counts from the rounds already finished, so a second call waits for new ones.
        // A timeout returns false, which fails the caller's QVERIFY at its own line.
        const int target = rounds_ + n;
        QElapsedTimer t;
        t.start();
        while (rounds_ < target && t.elapsed() < timeoutMs)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        return rounds_ >= target;
    }
    // Counts over the whole test, since init replaces the bus and its log.
    int askedOf(int id) const { return int(std::count(bus_.asked.begin(), bus_.asked.end(), id)); }

    // Each object is built on those above it, so the order of these members is also the order of
    // construction.
    std::unique_ptr<AppState> state_;
    std::unique_ptr<MemoryLink> link_;
    std::unique_ptr<LineSession> session_;
    std::unique_ptr<Poller> poller_;
    Bus bus_;
    // Milliseconds as the poller sees them. The poller's clock reads this member at every call, so
    // adding to it takes effect at once.
    qint64 clockMs_ = 0;
    int rounds_ = 0;
    std::vector<MeterReading> readings_;
};

void TestPoller::init()
{
    state_ = std::make_unique<AppState>();
    buildRegisterMap(*state_);
    link_ = std::make_unique<MemoryLink>();
    session_ = std::make_unique<LineSession>(*link_, *state_);
    // Kept short because a silent meter costs this wait each time it is asked.
    session_->setResponseTimeoutMs(20);
    poller_ = std::make_unique<Poller>(*session_);
    clockMs_ = 1'000'000;
    poller_->setClock([this] { return clockMs_; });
    // With no period the rounds follow each other directly; only roundsFollowThePeriod sets
    // another value.
    poller_->setPeriodMs(0);
    // A new bus drops the meters and the log of the last test. It has to be attached again, as the
    // link is new too, and before the session opens.
    bus_ = Bus{};
    bus_.attach(*link_);
    rounds_ = 0;
    readings_.clear();
    // The connections end with their senders in cleanup, so rounds are not counted twice in the
    // next test.
    connect(poller_.get(), &Poller::roundFinished, this, [this] { ++rounds_; });
    connect(session_.get(), &LineSession::reading, this, [this](const MeterReading& r) { readings_.push_back(r); });
    QVERIFY(session_->open());
}

void TestPoller::cleanup()
{
    // Users go before what they use: the poller refers to the session, the session to the link and
    // the state.
    poller_.reset();
    session_.reset();
    link_.reset();
    state_.reset();
}

void TestPoller::roundsAskEachMeterInTurn_data()
{
    // Truncation happens twice. Ten bits at 9600 baud last 1041.67 us, cut to 1041, and 3.5 times
    // that is 3643.5, cut to 3643. Cutting only at the end would give 3645.
    QTest::addColumn<int>("baud");
    QTest::addColumn<qint64>("quietUs"); // 3.5 characters of 10 bits, truncated
    QTest::newRow("9600") << 9600 << qint64(3643);     // 3.5 x 1041 us
    QTest::newRow("115200") << 115200 << qint64(301);  // 3.5 x 86 us
}

void TestPoller::roundsAskEachMeterInTurn()
{
    QFETCH(int, baud);
    QFETCH(qint64, quietUs);
    link_->setBaudRate(baud);
    // Register 2 0x1213: register 4 with 3 decimals and a minus, register 30 with 1.
    bus_.meters = {{1, {Bus::Kind::Live, 0x0200, 1200}}, {2, {Bus::Kind::Live, 0x1213, 1500}}, {7, {}}};
    // 0 is the Modbus broadcast address and 247 the highest a device can have, so 0 and 248 are
    // dropped, as is the second 2. The order of the rest stays.
    poller_->setDeviceIds({1, 2, 7, 0, 248, 2});
    QCOMPARE(poller_->deviceIds(), (std::vector<int>{1, 2, 7}));
    poller_->start();
    QVERIFY(rounds(3));
    poller_->stop();

    // Only the first nine are compared, as a fourth round may have begun before the stop.
    const std::vector<int> first(bus_.asked.begin(), bus_.asked.begin() + 9);
    QCOMPARE(first, (std::vector<int>{1, 2, 7, 1, 2, 7, 1, 2, 7}));
    QCOMPARE(bus_.overlapped, 0);
    for (const MemoryLink::Sent& s : link_->sent()) {
        QCOMPARE(s.bytes, readRequest(quint8(s.bytes[0])));
        QCOMPARE(s.quietUs, quietUs);
    }

    const PolledMeter* one = poller_->meter(1);
    const PolledMeter* two = poller_->meter(2);
    QVERIFY(one && two && one->last && two->last);
    QCOMPARE(one->last->raw(3), quint16(1200));
    QCOMPARE(two->last->raw(3), quint16(1500));
    // The decimals must follow each meter's own register 2. Were they shared between meters, one
    // of the two would show the other's.
    QCOMPARE(one->last->decimals[4], std::string("0"));
    QCOMPARE(two->last->decimals[4], std::string("3"));
    QCOMPARE(one->last->decimals[30], std::string("0"));
    QCOMPARE(two->last->decimals[30], std::string("1"));
    QCOMPARE(two->outcome, PolledMeter::Outcome::Reading);
    QVERIFY(two->counters.requests >= 3);
    // Every request must have brought exactly one reading, so a lost answer or one credited to
    // another meter makes these differ.
    QCOMPARE(two->counters.readings, two->counters.requests);
    for (const MeterReading& r : readings_)
        QVERIFY(r.deviceId == 1 || r.deviceId == 2 || r.deviceId == 7);
}

void TestPoller::silentMeterIsAskedLessOften()
{
    bus_.meters = {{1, {}}, {9, {Bus::Kind::Silent}}};
    poller_->setDeviceIds({1, 9});
    poller_->start();

    // Three unanswered in a row, then every 10 s, doubling to 60 s.
    QVERIFY(rounds(3));
    // The clock has not moved, so all three requests went out at the same poller time and further
    // rounds leave the meter out.
    QCOMPARE(askedOf(9), 3);
    const PolledMeter* dead = poller_->meter(9);
    QVERIFY(dead->silent());
    QCOMPARE(dead->outcome, PolledMeter::Outcome::NoAnswer);
    QCOMPARE(dead->counters.noAnswers, qint64(3));

    // Each wait runs from the previous request. The first three go out at 1,000,000, so the next
    // are due at 1,010,000, 1,030,000, 1,070,000, 1,130,000 and 1,190,000.
    const qint64 waits[] = {10'000, 20'000, 40'000, 60'000, 60'000};
    int expected = 3;
    for (const qint64 wait : waits) {
        // Rounds alone must not bring the meter back while the clock stands.
        QVERIFY(rounds(4));
        QCOMPARE(askedOf(9), expected);
        // One millisecond short of the wait: still not asked. The last millisecond below makes it
        // due, and it is asked once, not in each of the three rounds.
        clockMs_ += wait - 1;
        QVERIFY(rounds(3));
        QCOMPARE(askedOf(9), expected);
        clockMs_ += 1;
        QVERIFY(rounds(3));
        QCOMPARE(askedOf(9), ++expected);
    }
    // The live meter was asked in every round meanwhile.
    QVERIFY(askedOf(1) >= rounds_);

    // Its first answer brings it back into every round at once.
    bus_.meters[9].kind = Bus::Kind::Live;
    // The meter answers again, but nobody notices until it is next asked, so the full wait has to
    // pass first.
    clockMs_ += 60'000;
    QVERIFY(rounds(1));
    const int back = askedOf(9);
    QVERIFY(rounds(3));
    QCOMPARE(askedOf(9), back + 3);
    QVERIFY(!dead->silent());
    QCOMPARE(dead->outcome, PolledMeter::Outcome::Reading);
    QCOMPARE(dead->lastAnswerMs, clockMs_);
}

void TestPoller::silentMeterIsTheOneReported()
{
    // Between requests the session's device is the selected meter again; what
    // hears of a missing answer must name the meter that was asked.
    bus_.meters = {{1, {}}, {9, {Bus::Kind::Silent}}};
    poller_->setDeviceIds({1, 9});
    // The selected meter is the live one, so a report that used the session's current device would
    // name 1 instead of 9.
    poller_->setSelected(1);
    AlarmMonitor alarms;
    alarms.attach(*session_);
    std::vector<Alarm::Event> events;
    connect(&alarms, &AlarmMonitor::alarm, this, [&](const Alarm::Event& e, const QString&) { events.push_back(e); });
    std::vector<int> overdue;
    // The asked address is read inside the signal, because it changes with the next request.
    connect(session_.get(), &LineSession::answerOverdue, this, [&] { overdue.push_back(session_->askedDeviceId()); });
    poller_->start();

    QVERIFY(rounds(3));
    QCOMPARE(overdue, (std::vector<int>{9, 9, 9}));
    QCOMPARE(session_->deviceId(), 1);
    // Three missing answers raise one event, not three.
    QCOMPARE(int(events.size()), 1);
    QCOMPARE(events[0].kind, Alarm::Kind::NoAnswer);
    QCOMPARE(events[0].deviceId, 9);
    QVERIFY(alarms.active(1).empty());
}

void TestPoller::answerWithAFaultIsNoSilence_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("outcome");
    // A ReplyFault value, or -1 where none is expected, which skips the checks on the fault.
    QTest::addColumn<int>("fault");
    QTest::addColumn<bool>("silent");
    QTest::newRow("exception") << int(Bus::Kind::Exception) << int(PolledMeter::Outcome::Fault)
                               << int(ReplyFault::Exception) << false;
    QTest::newRow("bad CRC") << int(Bus::Kind::BadCrc) << int(PolledMeter::Outcome::Fault) << int(ReplyFault::Crc)
                             << false;
    // Another address answering is not this meter answering.
    QTest::newRow("other address") << int(Bus::Kind::OtherAddress) << int(PolledMeter::Outcome::NoAnswer) << -1
                                   << true;
}

void TestPoller::answerWithAFaultIsNoSilence()
{
    QFETCH(int, kind);
    QFETCH(int, outcome);
    QFETCH(int, fault);
    QFETCH(bool, silent);
    bus_.meters = {{1, {}}, {5, {Bus::Kind(kind)}}};
    poller_->setDeviceIds({1, 5});
    poller_->start();
    QVERIFY(rounds(6));
    const PolledMeter* m = poller_->meter(5);
    QCOMPARE(int(m->outcome), outcome);
    QCOMPARE(m->silent(), silent);
    // A meter that answers badly still answers and is asked in all 6 rounds; a silent one drops
    // out after 3.
    QCOMPARE(askedOf(5), silent ? 3 : 6);
    if (fault >= 0) {
        QCOMPARE(m->fault, fault);
        QCOMPARE(m->counters.faults, qint64(6));
        QCOMPARE(m->lastAnswerMs, clockMs_);
    }
    // A faulty reply must not leave a reading behind, nor disturb the other meter's.
    QVERIFY(!m->last);
    QVERIFY(poller_->meter(1)->last);
}

void TestPoller::writeDuringPollingGoesToTheSelectedMeter()
{
    bus_.meters = {{1, {}}, {2, {}}, {3, {}}};
    poller_->setDeviceIds({1, 2, 3});
    poller_->setSelected(2);
    poller_->start();
    QVERIFY(rounds(1));
    // The write has to come while a request is out, to whichever meter that may be.
    QVERIFY(QTest::qWaitFor([&] { return poller_->turnUnderWay(); }, 1000));
    const int during = bus_.asked.back();
    // Asked of the session while a round's request is out, as the window does.
    session_->write(12, 888);
    // Taken after the call: the write is still waiting for the line, so this index is where the
    // next frame will land. It must be the write, ahead of the next meter's turn.
    const std::size_t at = link_->sent().size();
    QVERIFY(rounds(2));
    poller_->stop();

    // Address 2, function 06, register 0x000C = 12, value 0x0378 = 888.
    const QByteArray write = withCrc(hex("02 06 000C 0378"));
    QVERIFY(link_->sent().size() > at + 1);
    QCOMPARE(link_->sent()[at].bytes, write);
    int writes = 0;
    for (const MemoryLink::Sent& s : link_->sent())
        writes += quint8(s.bytes[1]) == 0x06;
    QCOMPARE(writes, 1);
    QCOMPARE(bus_.overlapped, 0);
    QVERIFY(during >= 1 && during <= 3);
}

void TestPoller::heldPollerSendsNothing()
{
    bus_.meters = {{1, {}}, {2, {}}};
    poller_->setDeviceIds({1, 2});
    poller_->setSelected(2);
    poller_->start();
    QVERIFY(rounds(1));
    poller_->hold();
    // Lets a request already out come to its end, so that the count below starts from a quiet
    // line.
    QTest::qWait(20);
    const std::size_t before = link_->sent().size();
    // What a backup asks now goes to the selected meter, and only that.
    session_->read();
    QTest::qWait(50);
    QCOMPARE(link_->sent().size(), before + 1);
    QCOMPARE(link_->sent().back().bytes, readRequest(2));
    poller_->release();
    QVERIFY(rounds(2));
}

void TestPoller::freshReadWhilePollingTakesTheSelectedMeter()
{
    // A backup's reading asked while a round's request to meter 1 is out.
    bus_.meters = {{1, {Bus::Kind::Live, 0x0200, 1111}}, {2, {Bus::Kind::Live, 0x0200, 2222}},
                   {3, {Bus::Kind::Live, 0x0200, 3333}}};
    poller_->setDeviceIds({1, 2, 3});
    poller_->setSelected(3);
    poller_->start();
    QVERIFY(rounds(1));
    // Meter 1 is being asked while 3 is selected, so its late reply could be mistaken for the
    // fresh one.
    QVERIFY(QTest::qWaitFor([&] { return poller_->turnUnderWay() && bus_.asked.back() == 1; }, 2000));
    FreshRead fresh(*session_);
    QByteArray frame;
    connect(&fresh, &FreshRead::finished, this, [&](const QByteArray& f) { frame = f; });
    fresh.start();
    QVERIFY(QTest::qWaitFor([&] { return !frame.isEmpty(); }, 2000));
    QCOMPARE(quint8(frame[0]), quint8(3));
    // Registers start at byte 3, after address, function and byte count, high byte first. Register
    // 3 is at 3 + 2 x 3 = 9, and its value differs per meter, so it tells whose reading this is.
    QCOMPARE(quint16(quint8(frame[9]) << 8 | quint8(frame[10])), quint16(3333));
    QCOMPARE(bus_.overlapped, 0);
}

void TestPoller::roundsFollowThePeriod()
{
    bus_.meters = {{1, {}}, {2, {}}};
    poller_->setDeviceIds({1, 2});
    poller_->setPeriodMs(1000);
    poller_->start();
    QVERIFY(rounds(1));
    // The clock stands: the next round waits however long the real wait.
    QTest::qWait(300);
    // Two requests are one round. It began at 1,000,000, so the next is due at 1,001,000 and not
    // at 1,000,999.
    QCOMPARE(bus_.asked.size(), std::size_t(2));
    clockMs_ += 999;
    QTest::qWait(300);
    QCOMPARE(bus_.asked.size(), std::size_t(2));
    clockMs_ += 1;
    QVERIFY(rounds(1));
    QCOMPARE(bus_.asked, (std::vector<int>{1, 2, 1, 2}));
}

void TestPoller::closedLineStopsThePoll()
{
    bus_.meters = {{1, {}}};
    poller_->setDeviceIds({1});
    poller_->start();
    QVERIFY(rounds(1));
    session_->close();
    // Nobody calls stop here: the poller has to notice the closed line by itself.
    QVERIFY(QTest::qWaitFor([&] { return !poller_->isRunning(); }, 2000));
    const std::size_t sent = link_->sent().size();
    QTest::qWait(100);
    QCOMPARE(link_->sent().size(), sent);
}

QTEST_GUILESS_MAIN(TestPoller)
#include "tst_poller.moc"
