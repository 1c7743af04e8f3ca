/*
 * Runs a restore as a state machine on the event loop. start() asks for an opening read, whose
 * table leads to next(); next() sends one write, onByte() gathers the answer until it can be
 * classified, an echo brings on the read-back, and finishStep() stores the outcome and either
 * queues next() or ends the run. phase_ decides which callbacks count: one that arrives in another
 * phase is dropped. current_ indexes steps_ and the three result vectors alike.
 */
#include "backup/restorerun.h"

#include "app/appstate.h"
#include "backup/writeanswer.h"
#include "console/mainwindow.h"
#include "console/settingsstore.h"
#include "modbus/modbuswire.h"
#include "serial/serialchannel.h"

#include <QComboBox>

#include <string>

namespace {

const char* const DeviceIdPath = "Software\\QRVL_PM4\\Modbus_id";

} // namespace

// The result vectors take their size from steps_, since the parameter has been moved from by then;
// steps_ must stay declared before them.
RestoreRun::RestoreRun(MainWindow& window, std::vector<Step> steps, QObject* parent)
    : QObject(parent)
    , window_(window)
    , steps_(std::move(steps))
    , outcomes_(steps_.size(), Outcome::NotTried)
    , details_(steps_.size(), 0)
    , written_(steps_.size(), -1)
    , readBack_(window)
{
    answerTimer_.setSingleShot(true);
    answerTimer_.setInterval(AnswerMs);
    connect(&answerTimer_, &QTimer::timeout, this, &RestoreRun::onAnswerTimeout);
    connect(window_.端口1, &SerialChannel::byteReceived, this, &RestoreRun::onByte);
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

void RestoreRun::next()
{
    // A stop asked for during the opening read also lands here, and the run then ends before
    // anything is written.
    if (current_ >= steps_.size() || stopRequested_) {
        end();
        return;
    }
    const Step& step = steps_[current_];
    emit stepStarted(int(current_));
    if (!window_.端口1->isOpen()) {
        finishStep(Outcome::NotConnected);
        return;
    }
    // As during an edit, reply assembly drops the echo; the next read resumes it.
    window_.state().editing = 1;
    received_.clear();
    phase_ = Phase::Writing;
    // Taken before the write, because a new device address moves the selection and onByte() has to
    // put it back on an exception.
    devicePositionBefore_ = window_.设备ID->currentIndex();
    answerTimer_.start();
    window_.writeRegister(step.address, step.value);
    // Frame and value are fetched after the call that sets them. The value may have been clamped,
    // so onReadBack() compares with this one and not with step.value.
    request_ = window_.state().RequestFrame;
    written_[current_] = window_.state().editValue;
}

void RestoreRun::onByte(int value)
{
    if (phase_ != Phase::Writing)
        return;
    received_.push_back(std::uint8_t(value));
    int code = 0;
    switch (classifyWriteAnswer(request_, received_, code)) {
    case WriteAnswer::Pending:
        return;
    case WriteAnswer::Echo:
        answerTimer_.stop();
        phase_ = Phase::ReadingBack;
        // Not from inside the byte's delivery: the read sends and blocks.
        QTimer::singleShot(0, this, [this] {
            // Checked again, as the run may have left this phase before the queued call comes.
            if (phase_ == Phase::ReadingBack)
                readBack_.start();
        });
        return;
    case WriteAnswer::Exception:
        // The meter kept its address: the device ID goes back with it, or
        // every later request would go to an address nobody has.
        if (steps_[current_].address == 0) {
            MainWindow::setSelectedPosition(window_.设备ID, devicePositionBefore_);
            window_.settingsStore().writeSetting(DeviceIdPath, std::to_string(window_.设备ID->currentIndex()));
        }
        finishStep(Outcome::Exception, code);
        return;
    case WriteAnswer::Wrong:
        finishStep(Outcome::WrongAnswer);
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
    // Register data starts at byte 3, two bytes each, high byte first: register 27 sits in bytes
    // 57 and 58, and 0x01 0x02 there reads as 258.
    const int shown = (bytes[3 + 2 * address] << 8) | bytes[4 + 2 * address];
    if (shown == written_[current_])
        finishStep(Outcome::Verified);
    else
        finishStep(Outcome::ReadBackDiffers, shown);
}

void RestoreRun::onReadBackFailed()
{
    if (phase_ == Phase::Starting) {
        // All outcomes stay NotTried here, so this flag is what tells a failed opening read from a
        // run that was stopped early.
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
    outcomes_[current_] = outcome;
    details_[current_] = detail;
    // Sent after the outcome and detail are stored, so that a slot can query both at once.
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
    if (!running_)
        return;
    running_ = false;
    phase_ = Phase::Idle;
    emit finished();
}
