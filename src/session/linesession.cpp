#include "session/linesession.h"

#include "app/appstate.h"
#include "modbus/requestframe.h"
#include "modbus/writeanswer.h"
#include "registers/registercount.h"
#include "registers/renderregisters.h"
#include "session/periodtimer.h"

#include <QPointer>

#include <algorithm>

// The lamp the reply assembly turns green with every byte; the session reads
// it back to tell whether the line is alive, and says when it changes.
class LineSession::Lamp final : public StatusLamp {
public:
    explicit Lamp(LineSession& session)
        : session_(session)
    {
    }
    std::uint32_t colour() const override { return colour_; }
    void setColour(std::uint32_t colour) override
    {
        if (colour == colour_)
            return;
        colour_ = colour;
        session_.onLampColour(colour);
    }
    // Without telling: the session says what the red stands for itself.
    void hold(std::uint32_t colour) { colour_ = colour; }

private:
    LineSession& session_;
    std::uint32_t colour_ = LampGrey;
};

LineSession::LineSession(ByteLink& link, AppState& state, QObject* parent)
    : QObject(parent)
    , link_(link)
    , app_(state)
    , lamp_(std::make_unique<Lamp>(*this))
    , assembly_(std::make_unique<ReplyAssembly>(state, *lamp_))
{
    assembly_->onAccepted = [this](const ReplyAssembly::Frame& frame) { onAccepted(frame); };
    assembly_->onDiscarded = [this](ReplyFault fault, int detail) { onDiscarded(fault, detail); };

    // Never early: "no answer" is said only once a read may go out again.
    answerWatch_.setTimerType(Qt::PreciseTimer);
    answerWatch_.setSingleShot(true);
    connect(&answerWatch_, &QTimer::timeout, this, &LineSession::onAnswerOverdue);
    quietWatch_.setSingleShot(true);
    quietWatch_.setInterval(QuietAfterFaultMs);
    connect(&quietWatch_, &QTimer::timeout, this, &LineSession::onLineQuiet);

    connect(&link_, &ByteLink::received, this, &LineSession::onReceived);
    connect(&link_, &ByteLink::bytesSent, this, &LineSession::onSent);
    connect(&link_, &ByteLink::sendFailed, this, &LineSession::onSendFailed);
    connect(&link_, &ByteLink::deviceLost, this, &LineSession::onDeviceLost);
    connect(&link_, &ByteLink::inputDropped, this, &LineSession::inputDropped);
}

LineSession::~LineSession()
{
    // The assembly calls back into the session: no report on the way out.
    assembly_->onAccepted = nullptr;
    assembly_->onDiscarded = nullptr;
    disconnect(&link_, nullptr, this, nullptr);
}

void LineSession::setRefreshTimer(PeriodTimer* timer)
{
    if (refreshTimer_ && refreshTimer_ != timer)
        refreshTimer_->release();
    refreshTimer_ = timer;
    if (timer && replyUnderWay_)
        timer->hold();
}

StatusLamp& LineSession::lamp() const
{
    return *lamp_;
}

int LineSession::firstAnswerWaitMs(qsizetype requestBytes) const
{
    if (!link_.handsOverWholeReplies())
        return responseTimeoutMs_;
    // A timeout shorter than the request, the longest reply and the quiet
    // after it on this line would end every read before its reply is handed
    // over (at 9600 baud a read is 101 ms on the line).
    constexpr qint64 HandOverSlackUs = 10'000;
    const qint64 lineUs = link_.charTimeUs() * (requestBytes + MeterRegisters::ReadReplyLength)
                          + 2 * link_.charTimeUs() * FrameGapTenthChars / 10 + HandOverSlackUs;
    return int(std::max<qint64>(responseTimeoutMs_, (lineUs + 999) / 1000));
}

qint64 LineSession::quietBeforeRequestUs() const
{
    return std::max(link_.charTimeUs() * FrameGapTenthChars / 10, minimumGapUs_);
}

bool LineSession::open()
{
    forgetReply();
    ++generation_;
    openFailed_ = false;
    lineLost_ = false;
    if (link_.open()) {
        lamp_->setColour(LampGreen);
        return true;
    }
    openFailed_ = true;
    turnRed();
    return false;
}

void LineSession::close()
{
    link_.close();
    ++generation_;
    forgetReply();
    openFailed_ = false;
    lineLost_ = false;
    lamp_->setColour(LampGrey);
    emit readingsInterrupted();
}

void LineSession::read()
{
    readRegisters(ReadCall::Asked);
}

void LineSession::tick()
{
    readRegisters(ReadCall::Tick);
}

void LineSession::readRegisters(ReadCall call)
{
    if (replyUnderWay_) {
        // Nothing goes out into an answer still arriving (on a two-wire line
        // that is a collision); the read is made the moment it ends.
        if (call == ReadCall::Asked)
            deferred_ = Deferred::Asked;
        else if (deferred_ == Deferred::None)
            deferred_ = Deferred::Tick;
        return;
    }

    buildReadRequest(app_, deviceId_);
    askedDeviceId_ = deviceId_;
    assembly_->restart();
    app_.replyCount = 0;
    app_.editing = 0;

    // A request that went unanswered leaves the line red; without the retry a
    // single lost reply would stop every later read until a reconnect.
    const bool live = lamp_->colour() == LampGreen;
    const bool lostReply = lamp_->colour() == LampRed && awaitingAnswer_
                           && (answerOverdue_ || sinceRequest_.elapsed() >= responseTimeoutMs_);
    if ((live || lostReply)
        && transmit(QByteArray(reinterpret_cast<const char*>(app_.RequestFrame.data()), qsizetype(app_.RequestFrame.size()))))
        beginAnswer(Outstanding::Read);

    app_.replyReady = 0;
    app_.replyCount = 0;
    turnRed();
    emit readAsked();
}

void LineSession::write(int address, int value)
{
    ask({Command::Kind::Write, deviceId_, address, value, {}});
}

void LineSession::sendPassword(const QByteArray& command)
{
    ask({Command::Kind::Password, deviceId_, 0, 0, command});
}

void LineSession::switchMode(const QByteArray& command)
{
    ask({Command::Kind::ModeSwitch, deviceId_, 0, 0, command});
}

void LineSession::ask(const Command& command)
{
    if (replyUnderWay_)
        waiting_.push_back(command);
    else
        run(command);
}

void LineSession::sendWrite(int deviceId, int address, int value)
{
    buildWriteRequest(app_, deviceId, address, value);
    askedDeviceId_ = deviceId;
    // As during an edit: the assembly takes nothing until the next read.
    app_.editing = 1;
    writeRequest_ = QByteArray(reinterpret_cast<const char*>(app_.RequestFrame.data()), qsizetype(app_.RequestFrame.size()));
    writeAnswer_.clear();
    writeAddress_ = address;
    writeValue_ = value;
    const bool sent = transmit(writeRequest_);
    if (sent)
        beginAnswer(Outstanding::Write);
    turnRed();
    if (!sent)
        emit writeFinished(address, value, WriteOutcome::NotSent, 0);
}

void LineSession::run(const Command& command)
{
    switch (command.kind) {
    case Command::Kind::Write:
        sendWrite(command.deviceId, command.address, command.value);
        return;
    case Command::Kind::Password:
        // Its read comes in its turn, before anything asked after it.
        transmit(command.bytes);
        readRegisters(ReadCall::Asked);
        return;
    case Command::Kind::ModeSwitch:
        if (lamp_->colour() == LampGreen)
            transmit(command.bytes);
        app_.replyReady = 0;
        app_.replyCount = 0;
        turnRed();
        return;
    }
}

bool LineSession::transmit(const QByteArray& bytes)
{
    const bool open = link_.isOpen();
    // The reader side waits out the silence and writes: this thread goes on
    // meanwhile (the table is drawn while the request is on its way).
    // Counted before: a link that writes at once announces it within enqueue().
    ++unsent_;
    const bool sent = open && !bytes.isEmpty() && link_.enqueue(bytes, quietBeforeRequestUs());
    if (!sent)
        unsent_ = std::max(0, unsent_ - 1);
    if (open && !bytes.isEmpty()) {
        awaitingAnswer_ = true;
        answerOverdue_ = false;
        sinceRequest_.start();
        answerWatch_.start(firstAnswerWaitMs(bytes.size()));
    }
    return sent;
}

void LineSession::onReceived(const QByteArray& bytes, qint64 lineTimeUs)
{
    const std::uint64_t generation = generation_;
    const QPointer<LineSession> alive(this);
    emit bytesReceived(bytes, lineTimeUs);
    if (!alive || generation_ != generation)
        return;
    byteTimeUs_ = lineTimeUs;
    for (const char c : bytes) {
        onByte(static_cast<std::uint8_t>(c));
        // A handler closed or reopened the line: the rest is not this line's.
        if (!alive || generation_ != generation)
            return;
    }
}

void LineSession::onByte(std::uint8_t value)
{
    awaitingAnswer_ = false;
    // While an answer comes in, the timeout counts from its latest byte: a
    // slow line may take longer than the timeout for the whole of it. The
    // watch is not restarted for every byte; when it runs out it waits on
    // for whatever is left from the latest one.
    sinceByte_.start();
    if (!replyUnderWay_)
        answerWatch_.stop();
    else if (!answerWatch_.isActive())
        answerWatch_.start(responseTimeoutMs_);
    if (outstanding_ == Outstanding::Write) {
        lamp_->setColour(LampGreen);
        onWriteAnswerByte(value);
        return;
    }
    replyEnded_ = false;
    assembly_->onReplyByte(value);
    if (assembly_->faultHeld())
        quietWatch_.start();
    else
        quietWatch_.stop();
    if (replyEnded_)
        endReply();
}

void LineSession::onWriteAnswerByte(std::uint8_t value)
{
    writeAnswer_.push_back(value);
    const std::vector<std::uint8_t> request(writeRequest_.cbegin(), writeRequest_.cend());
    int code = 0;
    switch (classifyWriteAnswer(request, writeAnswer_, code)) {
    case WriteAnswer::Pending:
        return;
    case WriteAnswer::Echo:
        finishWrite(WriteOutcome::Echoed, 0);
        return;
    case WriteAnswer::Exception:
        emit replyDiscarded(int(ReplyFault::Exception), code);
        finishWrite(WriteOutcome::Refused, code);
        return;
    case WriteAnswer::Wrong:
        emit replyDiscarded(int(ReplyFault::Garbled), 0);
        finishWrite(WriteOutcome::WrongAnswer, 0);
        return;
    }
}

void LineSession::finishWrite(WriteOutcome outcome, int detail)
{
    const int address = writeAddress_;
    const int value = writeValue_;
    outstanding_ = Outstanding::None;
    emit writeFinished(address, value, outcome, detail);
    endReply();
}

void LineSession::onAccepted(const ReplyAssembly::Frame& frame)
{
    replyEnded_ = true;
    MeterReading table;
    table.deviceId = frame[0];
    table.frame = frame;
    table.lineTimeUs = byteTimeUs_;
    table.decimals = app_.decimalsList;
    applyDecimalsRegister(table.decimals, frame[7], frame[8]);
    const QPointer<LineSession> alive(this);
    emit reading(table);
    if (!alive)
        return;
    // A read that waited for this answer goes out before the table is drawn:
    // the meter answers it meanwhile. The table waits until that request is
    // on the line, so that drawing it never holds the request up.
    endReply();
    if (!alive)
        return;
    if (unsent_ > 0) {
        heldReading_ = table;
        return;
    }
    emit readingReady(table);
}

void LineSession::onSent(const QByteArray& bytes, qint64 lineTimeUs)
{
    const QPointer<LineSession> alive(this);
    emit requestSent(bytes, lineTimeUs);
    if (!alive || unsent_ == 0)
        return;
    if (--unsent_ == 0)
        releaseReading();
}

void LineSession::onSendFailed()
{
    if (unsent_ > 0 && --unsent_ == 0)
        releaseReading();
}

void LineSession::releaseReading()
{
    if (!heldReading_)
        return;
    const MeterReading table = *heldReading_;
    heldReading_.reset();
    emit readingReady(table);
}

void LineSession::onDiscarded(ReplyFault fault, int detail)
{
    replyEnded_ = true;
    emit replyDiscarded(int(fault), detail);
}

void LineSession::onLineQuiet()
{
    assembly_->settle();
    endReply();
}

void LineSession::onAnswerOverdue()
{
    if (!awaitingAnswer_ && replyUnderWay_ && sinceByte_.isValid()) {
        const qint64 left = responseTimeoutMs_ - sinceByte_.elapsed();
        if (left > 0) {
            answerWatch_.start(int(left));
            return;
        }
    }
    const QPointer<LineSession> alive(this);
    if (awaitingAnswer_) {
        answerOverdue_ = true;
        if (lamp_->colour() == LampRed)
            turnRed();
        emit answerOverdue();
        if (!alive)
            return;
        emit readingsInterrupted();
        if (!alive)
            return;
    }
    if (!replyUnderWay_)
        return;
    quietWatch_.stop();
    if (outstanding_ == Outstanding::Write) {
        if (writeAnswer_.empty()) {
            finishWrite(WriteOutcome::NoAnswer, 0);
        } else {
            emit replyDiscarded(int(ReplyFault::Incomplete), int(writeAnswer_.size()));
            finishWrite(WriteOutcome::WrongAnswer, 0);
        }
        return;
    }
    assembly_->abandon();
    endReply();
}

void LineSession::beginAnswer(Outstanding what)
{
    replyUnderWay_ = true;
    outstanding_ = what;
    if (refreshTimer_)
        refreshTimer_->hold();
}

void LineSession::endReply()
{
    replyEnded_ = false;
    if (!replyUnderWay_)
        return;
    replyUnderWay_ = false;
    outstanding_ = Outstanding::None;
    if (!awaitingAnswer_)
        answerWatch_.stop();
    // What was asked for meanwhile goes out in turn; a write waits for its
    // own answer before anything after it.
    while (!replyUnderWay_ && !waiting_.empty()) {
        const Command command = waiting_.front();
        waiting_.pop_front();
        run(command);
    }
    if (replyUnderWay_)
        return;
    Deferred deferred = deferred_;
    deferred_ = Deferred::None;
    // The timer's tick that fell due meanwhile, taken here rather than from
    // a wake-up of its own: the request follows the answer at once.
    const bool due = refreshTimer_ && refreshTimer_->release();
    if (deferred == Deferred::None && (due || (backToBack_ && link_.isOpen())))
        deferred = Deferred::Tick;
    // A tick that waited is dropped when ticking stopped meanwhile.
    const QPointer<LineSession> alive(this);
    if (deferred == Deferred::Asked || (deferred == Deferred::Tick && (!ticking_ || ticking_())))
        readRegisters(deferred == Deferred::Asked ? ReadCall::Asked : ReadCall::Tick);
    if (alive)
        emit answerEnded();
}

void LineSession::forgetReply()
{
    replyUnderWay_ = false;
    replyEnded_ = false;
    deferred_ = Deferred::None;
    awaitingAnswer_ = false;
    answerOverdue_ = false;
    answerWatch_.stop();
    quietWatch_.stop();
    // What fell due for a line now closed or reopened is not owed.
    if (refreshTimer_)
        refreshTimer_->release();
    const bool writing = outstanding_ == Outstanding::Write;
    outstanding_ = Outstanding::None;
    std::deque<Command> dropped;
    dropped.swap(waiting_);
    assembly_->settle();
    // Nothing more will be announced of what the link held.
    unsent_ = 0;
    releaseReading();
    if (writing)
        emit writeFinished(writeAddress_, writeValue_, WriteOutcome::NotSent, 0);
    for (const Command& command : dropped)
        if (command.kind == Command::Kind::Write)
            emit writeFinished(command.address, command.value, WriteOutcome::NotSent, 0);
}

void LineSession::onDeviceLost()
{
    // The link has closed itself.
    ++generation_;
    forgetReply();
    lineLost_ = true;
    turnRed();
    emit lineLost();
    emit readingsInterrupted();
}

void LineSession::turnRed()
{
    LinkState meaning = LinkState::AwaitingAnswer;
    if (!link_.isOpen())
        meaning = openFailed_ ? LinkState::OpenFailed : lineLost_ ? LinkState::LineLost : LinkState::NotConnected;
    else if (answerOverdue_)
        meaning = LinkState::NoAnswer;
    lamp_->hold(LampRed);
    setState(meaning);
}

void LineSession::onLampColour(std::uint32_t colour)
{
    if (colour == LampGreen)
        setState(LinkState::Live);
    else if (colour == LampGrey)
        setState(LinkState::Closed);
    else if (colour == LampRed)
        setState(LinkState::AwaitingAnswer);
}

void LineSession::setState(LinkState state)
{
    if (state == state_)
        return;
    state_ = state;
    emit linkStateChanged(state);
}
