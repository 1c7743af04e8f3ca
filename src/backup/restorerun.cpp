/*
 * Drives a list of register writes as a state machine on the event loop, with one step in progress
 * at a time. A full table read opens the run; then next() sends a write, onWriteFinished() waits
 * for its echo, and onReadBack() compares the table with what was sent. These paths meet in
 * finishStep(), which either schedules next() or calls end(). The handlers share phase_ and
 * current_, and drop a signal that does not fit the phase, so a late answer cannot settle another
 * step.
 */
#include "backup/restorerun.h"

#include "app/appstate.h"
#include "modbus/modbuswire.h"
#include "registers/writelimit.h"

RestoreRun::RestoreRun(LineSession& session, const AppState& state, std::function<void(int deviceId)> followAddress,
                       std::vector<Step> steps, QObject* parent)
    : QObject(parent)
    , session_(session)
    , state_(state)
    , followAddress_(std::move(followAddress))
    , steps_(std::move(steps))
    , outcomes_(steps_.size(), Outcome::NotTried)
    , details_(steps_.size(), 0)
    , written_(steps_.size(), -1)
    , readBack_(session)
{
    answerTimer_.setSingleShot(true);
    connect(&answerTimer_, &QTimer::timeout, this, &RestoreRun::onAnswerTimeout);
    connect(&session_, &LineSession::writeFinished, this, &RestoreRun::onWriteFinished);
    connect(&readBack_, &FreshRead::finished, this, &RestoreRun::onReadBack);
    connect(&readBack_, &FreshRead::failed, this, &RestoreRun::onReadBackFailed);
}

void RestoreRun::start()
{
    running_ = true;
    current_ = 0;
    phase_ = Phase::Starting;
    readBack_.start();
}

// The stop request is looked at only here, between steps, so a register already written still gets
// its read-back. An empty list also ends here, after the opening read.
void RestoreRun::next()
{
    if (current_ >= steps_.size() || stopRequested_) {
        end();
        return;
    }
    const Step& step = steps_[current_];
    emit stepStarted(int(current_));
    if (!session_.isOpen()) {
        finishStep(Outcome::NotConnected);
        return;
    }
    phase_ = Phase::Writing;
    // The clamped value is kept because both the echo and the read-back are compared with it: a
    // file value of 300 under a limit of 200 goes out as 200, and 200 is what the table must show.
    const int value = clampToWriteLimit(state_.limitList, step.address, step.value);
    written_[current_] = value;
    deviceIdBefore_ = session_.deviceId();
    // Phase, value and timer are set before the write, so a result reported from inside the call
    // already finds them in place.
    answerTimer_.start(answerMs());
    session_.write(step.address, value);
    // As an edit of the row: the device ID follows the address at once.
    if (step.address == 0 && followAddress_)
        followAddress_(value);
}

void RestoreRun::onWriteFinished(int address, int value, LineSession::WriteOutcome outcome, int detail)
{
    if (phase_ != Phase::Writing || address != steps_[current_].address || value != written_[current_])
        return;
    using W = LineSession::WriteOutcome;
    switch (outcome) {
    case W::Echoed:
        answerTimer_.stop();
        phase_ = Phase::ReadingBack;
        // Not from inside the byte's delivery: the read sends and blocks.
        QTimer::singleShot(0, this, [this] {
            if (phase_ == Phase::ReadingBack)
                readBack_.start();
        });
        return;
    case W::Refused:
        // The meter kept its address: the device ID goes back with it, or
        // every later request would go to an address nobody has.
        if (address == 0 && followAddress_)
            followAddress_(deviceIdBefore_);
        finishStep(Outcome::Exception, detail);
        return;
    case W::WrongAnswer:
        finishStep(Outcome::WrongAnswer);
        return;
    case W::NoAnswer:
        finishStep(Outcome::NoAnswer);
        return;
    case W::NotSent:
        finishStep(Outcome::NotConnected);
        return;
    }
}

void RestoreRun::onAnswerTimeout()
{
    if (phase_ == Phase::Writing)
        finishStep(Outcome::NoAnswer);
}

void RestoreRun::onReadBack(const QByteArray& frame)
{
    if (phase_ == Phase::Starting) {
        phase_ = Phase::Idle;
        QTimer::singleShot(0, this, &RestoreRun::next);
        return;
    }
    if (phase_ != Phase::ReadingBack)
        return;
    if (frame.size() < ModbusWire::ReplyLength) {
        finishStep(Outcome::NoReadBack);
        return;
    }
    const int address = steps_[current_].address;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(frame.constData());
    // Registers follow three header bytes, high byte first: register 27 sits in bytes 57 and 58,
    // and 0x01 0x2C there reads as 300.
    const int shown = (bytes[3 + 2 * address] << 8) | bytes[4 + 2 * address];
    if (shown == written_[current_])
        finishStep(Outcome::Verified);
    else
        finishStep(Outcome::ReadBackDiffers, shown);
}

void RestoreRun::onReadBackFailed()
{
    if (phase_ == Phase::Starting) {
        startFailed_ = true;
        end();
        return;
    }
    if (phase_ == Phase::ReadingBack)
        finishStep(Outcome::NoReadBack);
}

void RestoreRun::finishStep(Outcome outcome, int detail)
{
    answerTimer_.stop();
    readBack_.cancel();
    phase_ = Phase::Idle;
    // Stored before the signal, so that a slot on stepFinished can already read the outcome and
    // detail.
    outcomes_[current_] = outcome;
    details_[current_] = detail;
    emit stepFinished(int(current_));
    if (outcome != Outcome::Verified) {
        end();
        return;
    }
    ++current_;
    // From the event loop: a read-back ends inside the delivery of its last
    // byte, which must not be taken as the first of the next echo.
    QTimer::singleShot(0, this, &RestoreRun::next);
}

void RestoreRun::end()
{
    // Lets finished() go out once per run; running_ is cleared first, so its listeners see the run
    // as over.
    if (!running_)
        return;
    running_ = false;
    phase_ = Phase::Idle;
    emit finished();
}
