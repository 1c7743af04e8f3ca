#include "session/poller.h"

#include "modbus/replyassembly.h"
#include "session/linesession.h"

#include <QElapsedTimer>

#include <algorithm>
#include <limits>
#include <memory>

namespace {

// A retry of a request that the session could not send (the line still red
// after a command that gets no answer): soon, but not in a busy loop.
constexpr int RetryMs = 50;
// How long the poller waits for a meter due later before looking again, so
// that a clock of the tests' own is followed without a real wait as long.
constexpr qint64 LongestWaitMs = 250;
// While the session is busy with something the poller did not send, it looks
// again this often in case that ends without a signal of the ones it hears.
constexpr int BusyLookMs = 200;

} // namespace

bool PolledMeter::silent() const
{
    return misses >= Poller::DeadAfterMisses;
}

Poller::Poller(LineSession& session, QObject* parent)
    : QObject(parent)
    , session_(session)
{
    auto steady = std::make_shared<QElapsedTimer>();
    steady->start();
    clock_ = [steady] { return steady->elapsed(); };

    roundTimer_.setSingleShot(true);
    roundTimer_.setTimerType(Qt::PreciseTimer);
    connect(&roundTimer_, &QTimer::timeout, this, &Poller::beginRound);
    retryTimer_.setSingleShot(true);
    connect(&retryTimer_, &QTimer::timeout, this, &Poller::check);

    connect(&session_, &LineSession::reading, this, &Poller::onReading);
    connect(&session_, &LineSession::replyDiscarded, this, &Poller::onDiscarded);
    connect(&session_, &LineSession::answerOverdue, this, &Poller::onOverdue);
    connect(&session_, &LineSession::writeFinished, this, &Poller::checkSoon);
    connect(&session_, &LineSession::readingsInterrupted, this, &Poller::checkSoon);
}

Poller::~Poller()
{
    disconnect(&session_, nullptr, this, nullptr);
}

void Poller::setClock(Clock clock)
{
    clock_ = std::move(clock);
}

void Poller::setDeviceIds(const std::vector<int>& ids)
{
    std::vector<int> kept;
    for (const int id : ids)
        if (id >= 1 && id <= 247 && std::find(kept.begin(), kept.end(), id) == kept.end())
            kept.push_back(id);
    ids_ = kept;
    for (auto it = meters_.begin(); it != meters_.end();)
        it = std::find(kept.begin(), kept.end(), it->first) == kept.end() ? meters_.erase(it) : std::next(it);
    for (const int id : kept)
        meterOf(id);
    // A meter left out is not asked for the rest of the round.
    std::erase_if(round_, [&](int id) { return std::find(kept.begin(), kept.end(), id) == kept.end(); });
    if (running_)
        checkSoon();
}

const PolledMeter* Poller::meter(int deviceId) const
{
    const auto it = meters_.find(deviceId);
    return it == meters_.end() ? nullptr : &it->second;
}

PolledMeter& Poller::meterOf(int deviceId)
{
    PolledMeter& meter = meters_[deviceId];
    meter.deviceId = deviceId;
    return meter;
}

void Poller::setSelected(int deviceId)
{
    selected_ = deviceId;
    // Between requests of a round the session is the selected meter's.
    session_.setDeviceId(deviceId);
}

void Poller::setPeriodMs(int ms)
{
    periodMs_ = std::max(ms, 0);
    if (running_ && !inRound_)
        scheduleRound();
}

void Poller::start()
{
    if (running_)
        return;
    running_ = true;
    inRound_ = false;
    round_.clear();
    // The first round goes at once, later ones a period after the one before.
    roundStartMs_ = now() - periodMs_;
    scheduleRound();
}

void Poller::stop()
{
    running_ = false;
    inRound_ = false;
    round_.clear();
    roundTimer_.stop();
    retryTimer_.stop();
}

void Poller::hold()
{
    ++held_;
}

void Poller::release()
{
    if (held_ > 0 && --held_ == 0)
        checkSoon();
}

void Poller::onReading(const MeterReading& reading)
{
    const auto it = meters_.find(reading.deviceId);
    if (it != meters_.end()) {
        it->second.last = reading;
        it->second.lastAnswerMs = now();
    }
    if (turn_ && turn_->deviceId == reading.deviceId)
        turn_->reading = true;
    if (it != meters_.end())
        emit meterChanged(reading.deviceId);
    checkSoon();
}

void Poller::onDiscarded(int fault, int detail)
{
    if (turn_ && turn_->fault < 0) {
        turn_->fault = fault;
        turn_->faultDetail = detail;
    }
    checkSoon();
}

void Poller::onOverdue()
{
    if (turn_)
        turn_->overdue = true;
    checkSoon();
}

void Poller::checkSoon()
{
    if (checkPosted_)
        return;
    checkPosted_ = true;
    // The session ends a reply after telling of it: look once it has.
    QMetaObject::invokeMethod(this, &Poller::check, Qt::QueuedConnection);
}

void Poller::check()
{
    checkPosted_ = false;
    if (session_.answerUnderWay()) {
        retryTimer_.start(BusyLookMs);
        return;
    }
    retryTimer_.stop();
    if (turn_)
        finishTurn();
    next();
}

void Poller::finishTurn()
{
    const Turn turn = *turn_;
    turn_.reset();
    const auto it = meters_.find(turn.deviceId);
    if (it == meters_.end())
        return;
    PolledMeter& meter = it->second;
    const bool otherDevice = turn.fault == int(ReplyFault::OtherDevice);
    if (turn.reading || (turn.fault >= 0 && !otherDevice)) {
        // An answer, even a refusal or a corrupted one: the meter is there.
        if (turn.reading) {
            meter.outcome = PolledMeter::Outcome::Reading;
            ++meter.counters.readings;
        } else {
            meter.outcome = PolledMeter::Outcome::Fault;
            meter.fault = turn.fault;
            meter.faultDetail = turn.faultDetail;
            ++meter.counters.faults;
            meter.lastAnswerMs = now();
        }
        meter.misses = 0;
        meter.backoffMs = 0;
        meter.nextDueMs = 0;
    } else if (turn.overdue || otherDevice) {
        meter.outcome = PolledMeter::Outcome::NoAnswer;
        ++meter.counters.noAnswers;
        if (++meter.misses >= DeadAfterMisses) {
            meter.backoffMs = meter.backoffMs == 0 ? FirstBackoffMs : std::min(meter.backoffMs * 2, LongestBackoffMs);
            meter.nextDueMs = now() + meter.backoffMs;
        }
    } else {
        // The line closed under the request: nothing is known of the meter.
        --meter.counters.requests;
        return;
    }
    emit meterChanged(meter.deviceId);
}

void Poller::next()
{
    if (!running_ || held_ > 0 || session_.answerUnderWay() || turn_)
        return;
    if (!inRound_) {
        if (!roundTimer_.isActive())
            scheduleRound();
        return;
    }
    if (round_.empty()) {
        inRound_ = false;
        emit roundFinished();
        if (running_)
            scheduleRound();
        return;
    }
    askNext();
}

qint64 Poller::nextDueOfAll() const
{
    qint64 due = std::numeric_limits<qint64>::max();
    for (const int id : ids_)
        due = std::min(due, meters_.at(id).nextDueMs);
    return due;
}

void Poller::scheduleRound()
{
    if (!running_ || ids_.empty()) {
        roundTimer_.stop();
        return;
    }
    const qint64 t = now();
    qint64 due = std::max(roundStartMs_ + periodMs_, nextDueOfAll());
    // A round that took longer than the period is followed at once, not by
    // rounds crowded together to catch up.
    const qint64 wait = std::clamp<qint64>(due - t, 0, LongestWaitMs);
    roundTimer_.start(int(wait));
}

void Poller::beginRound()
{
    if (!running_)
        return;
    const qint64 t = now();
    round_.clear();
    for (const int id : ids_)
        if (meters_.at(id).nextDueMs <= t)
            round_.push_back(id);
    if (round_.empty() || t < roundStartMs_ + periodMs_) {
        // Woken early to follow the clock: nothing is due yet.
        scheduleRound();
        return;
    }
    roundStartMs_ = t;
    inRound_ = true;
    next();
}

void Poller::askNext()
{
    const int id = round_.front();
    round_.pop_front();
    PolledMeter& meter = meterOf(id);
    ++meter.counters.requests;
    turn_ = Turn{id};
    session_.setDeviceId(id);
    session_.read();
    // Whatever is asked of the session before this answer is in is for the
    // selected meter.
    session_.setDeviceId(selected_);
    if (session_.answerUnderWay())
        return;
    // Not sent.
    turn_.reset();
    --meter.counters.requests;
    if (!session_.isOpen()) {
        // Nothing goes out on a closed line; start() begins again.
        stop();
        return;
    }
    round_.push_front(id);
    retryTimer_.start(RetryMs);
}
