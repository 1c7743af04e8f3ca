/*
 * Works through a plan one port and one combination at a time, sending a read request to a device
 * ID and searching the returned bytes for its answer. beginPort() opens a port, nextCombination()
 * settles the rate and sendRequest() asks; then the step_ timer or onByte() decides how it ended.
 * A first answer is only a candidate, which confirm() asks for again before report() announces it.
 * phase_ tells what a byte or a timeout means, and generation_ voids queued calls of an ended
 * scan. While gateway_ is set, the port is a network address; otherwise channel_ serves it.
 */
#include "finder/meterscanner.h"

#include "finder/portdiscovery.h"
#include "finder/scanorder.h"
#include "finder/serialnumber.h"
#include "link/portaddress.h"
#include "link/tcplink.h"
#include "modbus/requestframe.h"

#include <QSettings>

namespace {

// None and Other both end as Skip::Other. Without a default label, a compiler can warn when a new
// failure is not handled here.
MeterScanner::Skip skipFor(SerialChannel::OpenFailure failure)
{
    using F = SerialChannel::OpenFailure;
    using S = MeterScanner::Skip;
    switch (failure) {
    case F::Missing:
        return S::Missing;
    case F::Busy:
        return S::Busy;
    case F::NoPermission:
        return S::NoPermission;
    case F::Configuration:
        return S::Configuration;
    case F::None:
    case F::Other:
        break;
    }
    return S::Other;
}

} // namespace

MeterScanner::MeterScanner(const QSettings& settings, QObject* parent)
    : QObject(parent), channel_(settings)
{
    step_.setSingleShot(true);
    // A coarse timer may fire 5 % late: over 1700 waits that is minutes.
    step_.setTimerType(Qt::PreciseTimer);
    connect(&step_, &QTimer::timeout, this, &MeterScanner::onStep);
    connect(&channel_, &SerialChannel::byteReceived, this, &MeterScanner::onByte);
    connect(&channel_, &SerialChannel::deviceLost, this, &MeterScanner::onDeviceLost);
    // onByte() compares this time with that of each byte to tell an answer from what was on the
    // line before the request.
    connect(&channel_, &SerialChannel::bytesSent, this, [this](const QByteArray&, qint64 at) { sentAtUs_ = at; });
}

// Closes the port without finish(), so no finished signal leaves an object being destroyed.
MeterScanner::~MeterScanner()
{
    step_.stop();
    closePort();
}

// Drops an earlier gateway first, since a gateway_ left set would send a serial port down the
// network branches. deleteLater() lets a link whose signal is still being handled return from it.
bool MeterScanner::openPort(int baud)
{
    if (gateway_)
        gateway_->deleteLater();
    gateway_ = nullptr;
    gatewayByteUs_ = -1;
    const PortAddress address = PortAddress::parse(port_.device);
    if (!address.isNetwork()) {
        channel_.setDevice(port_.device);
        channel_.setBaudRate(baud);
        return channel_.openChannel() == 1;
    }
    gateway_ = new TcpLink(address.kind == PortAddress::Kind::ModbusTcp ? TcpLink::Framing::Mbap : TcpLink::Framing::Rtu,
                           address.host, address.port, this);
    connect(gateway_, &ByteLink::bytesSent, this, [this](const QByteArray&, qint64 at) { sentAtUs_ = at; });
    connect(gateway_, &ByteLink::received, this, [this, link = gateway_.data()](const QByteArray& bytes, qint64 at) {
        // One time stands for the whole block, so its bytes are accepted or dropped alike in
        // onByte().
        gatewayByteUs_ = at;
        for (const char c : bytes) {
            // A find or the end of the scan may have closed it meanwhile.
            if (gateway_ != link || !link->isOpen())
                return;
            onByte(static_cast<std::uint8_t>(c));
        }
    });
    return gateway_->open();
}

// The closed gateway object stays in gateway_, so the port is still known as a network one and
// nextCombination() can reopen it.
void MeterScanner::closePort()
{
    if (gateway_)
        gateway_->close();
    channel_.closeChannel();
}

bool MeterScanner::portOpen() const
{
    // A gateway that lost its connection mid-scan counts as a port gone.
    return gateway_ ? gateway_->isConnected() : channel_.isOpen();
}

bool MeterScanner::sendRead(int deviceId)
{
    if (gateway_) {
        const std::vector<std::uint8_t> request = readRequestFor(deviceId);
        return gateway_->send(QByteArray(reinterpret_cast<const char*>(request.data()), qsizetype(request.size())), 0);
    }
    return channel_.sendBytes(readRequestFor(deviceId)) == 1;
}

qint64 MeterScanner::byteTimeUs() const
{
    return gateway_ ? gatewayByteUs_ : channel_.currentByteTimeUs();
}

ByteLink::OpenFailure MeterScanner::portFailure() const
{
    return gateway_ ? gateway_->lastOpenFailure() : channel_.lastOpenFailure();
}

QString MeterScanner::portError() const
{
    return gateway_ ? gateway_->lastOpenError() : channel_.lastOpenError();
}

// Returns false, with no signal, when a scan runs or there is nothing to try. If every port is
// skipped, finished is emitted before this returns true.
bool MeterScanner::start(const ScanPlan& plan)
{
    if (running_)
        return false;
    if (plan.ports.empty())
        return false;
    plan_ = plan;
    if (plan_.tries.empty())
        plan_.tries = ScanOrder::idByIdTries(plan_.deviceIds, plan_.bauds);
    const std::size_t perPort = plan_.tries.size();
    if (perPort == 0)
        return false;
    total_ = static_cast<int>(perPort * plan.ports.size());
    done_ = 0;
    noisy_ = 0;
    finds_.clear();
    late_.clear();
    portIndex_ = 0;
    running_ = true;
    ++generation_;
    beginPort();
    return true;
}

void MeterScanner::stop()
{
    if (running_)
        finish(End::Stopped);
}

// Adds up full waits, the current try included. With 3 ports of 10 tries at 100 ms, standing at
// the fifth try of the first port, 600 ms are left there and 2 x 1000 ms follow, 2600 ms in all.
// Confirmations and time spent draining are not counted.
qint64 MeterScanner::remainingMs() const
{
    if (!running_)
        return 0;
    qint64 perPort = 0;
    qint64 left = 0;
    for (std::size_t k = 0; k < plan_.tries.size(); ++k) {
        const qint64 wait = waitMs(plan_.tries[k].baud);
        perPort += wait;
        if (k >= combination_)
            left += wait;
    }
    return left + perPort * qint64(plan_.ports.size() - portIndex_ - 1);
}

void MeterScanner::beginPort()
{
    phase_ = Phase::Idle;
    // Loops over ports that cannot be opened and leaves once one opens. running_ is tested each
    // time round because a listener to portSkipped may stop the scan.
    while (running_ && portIndex_ < plan_.ports.size()) {
        port_ = plan_.ports[portIndex_];
        combination_ = 0;
        const int perPort = static_cast<int>(plan_.tries.size());
        if (held_ && held_(port_.device)) {
            emit portSkipped(port_, Skip::HeldByWindow, QString());
        } else {
            // Cleared for each port: an ID asked at one gateway must still be asked at the next.
            triedIds_.clear();
            if (openPort(plan_.tries.front().baud)) {
                channelBaud_ = plan_.tries.front().baud;
                sinceByte_.invalidate();
                nextCombination();
                return;
            }
            emit portSkipped(port_, skipFor(portFailure()), portError());
        }
        // A skipped port counts as tried, so the progress still reaches its end.
        done_ += perPort;
        ++portIndex_;
    }
    if (running_)
        finish(End::Completed);
}

void MeterScanner::nextCombination()
{
    if (combination_ >= plan_.tries.size()) {
        closePort();
        ++portIndex_;
        beginPort();
        return;
    }
    const int baud = plan_.tries[combination_].baud;
    // A gateway has no rate of ours to change: each ID is tried once.
    if (gateway_ && !triedIds_.insert(plan_.tries[combination_].deviceId).second) {
        // Goes through advance() so that the repeated ID still counts as done and the total is
        // reached.
        advance();
        return;
    }
    // Closed after a flood: opened afresh, nothing of the old rate is left to drain.
    if (gateway_ ? !gateway_->isOpen() : !channel_.isOpen()) {
        if (reopen(baud))
            sendRequest();
        return;
    }
    if (baud != channelBaud_ && !gateway_) {
        if (channel_.changeBaudRate(baud) != 1) {
            // The port takes no such rate: nothing can be found at it.
            advance();
            return;
        }
        channelBaud_ = baud;
        // Bytes still arriving from before the rate change could spoil the next answer, so the
        // line must fall quiet first. Calling onStep() directly sends at once when it already is.
        phase_ = Phase::Draining;
        burst_ = 0;
        draining_.start();
        onStep();
        return;
    }
    sendRequest();
}

// Returns true when the caller may send. A port that is gone ends the scan; any other failure
// skips the rest of it: at combination 200 of 700, 500 are added to the progress.
bool MeterScanner::reopen(int baud)
{
    if (openPort(baud)) {
        channelBaud_ = baud;
        sinceByte_.invalidate();
        return true;
    }
    if (portFailure() == SerialChannel::OpenFailure::Missing) {
        finish(End::PortLost);
        return false;
    }
    emit portSkipped(port_, skipFor(portFailure()), portError());
    done_ += static_cast<int>(plan_.tries.size() - combination_);
    ++portIndex_;
    beginPort();
    return false;
}

void MeterScanner::sendRequest()
{
    const int id = plan_.tries[combination_].deviceId;
    received_.clear();
    burst_ = 0;
    phase_ = Phase::Waiting;
    emit trying(port_, gateway_ ? 0 : channelBaud_, id);
    // Until bytesSent sets a real time, -1 makes onByte() discard whatever arrives.
    sentAtUs_ = -1;
    if (!sendRead(id)) {
        // A failed send on a port that is still open costs only this combination; a closed one
        // ends the scan.
        if (!portOpen()) {
            finish(End::PortLost);
            return;
        }
        advance();
        return;
    }
    step_.start(waitMs(channelBaud_));
}

int MeterScanner::waitMs(int baud) const
{
    return (gateway_ ? GatewayWaitMs : ScanOrder::answerTimeoutMs(baud)) + (plan_.slowMeters ? SlowMeterExtraMs : 0);
}

// Repeats the request at the same rate. A meter that is there answers again, while a stray answer
// does not recur, and the timeout in onStep() then records it as late.
void MeterScanner::confirm()
{
    received_.clear();
    burst_ = 0;
    phase_ = Phase::Confirming;
    sentAtUs_ = -1;
    if (!sendRead(candidate_.deviceId)) {
        if (!portOpen()) {
            finish(End::PortLost);
            return;
        }
        advance();
        return;
    }
    step_.start(waitMs(channelBaud_));
}

void MeterScanner::report(const MeterFind& find)
{
    finds_.push_back(find);
    emit found(find);
    // A listener to found may have stopped the scan, in which case finish() has already run.
    if (!running_)
        return;
    if (plan_.stopAtFirstFind) {
        // Counted by hand, as advance() is not called on this path.
        ++done_;
        finish(End::Found);
        return;
    }
    advance();
}

void MeterScanner::onStep()
{
    if (!running_)
        return;
    if (phase_ == Phase::Draining) {
        // With no byte seen since the port was opened, the line counts as quiet. DrainMaxMs bounds
        // the wait on a line that never falls silent.
        const qint64 quiet = sinceByte_.isValid() ? sinceByte_.elapsed() : DrainQuietMs;
        if (quiet < DrainQuietMs && draining_.elapsed() < DrainMaxMs) {
            // Sleeps only for the rest of the quiet time; a byte arriving meanwhile restarts
            // sinceByte_, and the next call waits again.
            step_.start(int(DrainQuietMs - quiet));
            return;
        }
        sendRequest();
        return;
    }
    if (phase_ == Phase::Waiting) {
        if (!received_.empty())
            ++noisy_;
        advance();
        return;
    }
    if (phase_ == Phase::Confirming) {
        const LateAnswer late{candidate_.port, candidate_.baud, candidate_.deviceId};
        late_.push_back(late);
        ++noisy_;
        emit lateAnswerSeen(late);
        if (running_)
            advance();
    }
}

// The queued call goes on only if the same scan still runs and nothing else has left the idle
// phase.
void MeterScanner::advance()
{
    ++done_;
    ++combination_;
    phase_ = Phase::Idle;
    // From the event loop: a find is made inside the channel's delivery.
    step_.stop();
    QTimer::singleShot(0, this, [this, generation = generation_] {
        if (running_ && generation == generation_ && phase_ == Phase::Idle)
            nextCombination();
    });
}

void MeterScanner::onByte(int value)
{
    // Restarted even when idle, because a later drain measures the silence from the last byte of
    // any kind.
    sinceByte_.start();
    if (!running_ || phase_ == Phase::Idle)
        return;
    // Counts bytes while draining as well, so a line that talks without end is cut off there too.
    if (++burst_ > FloodBytes) {
        onFlood();
        return;
    }
    if (phase_ != Phase::Waiting && phase_ != Phase::Confirming)
        return;
    // Read before the request went out: the tail of an earlier answer.
    if (sentAtUs_ < 0 || byteTimeUs() < sentAtUs_)
        return;
    // Only the tail can still hold the start of an answer this byte completes.
    if (received_.size() >= 2 * LongestAnswer)
        received_.erase(received_.begin(), received_.end() - std::ptrdiff_t(LongestAnswer - 1));
    // Were LongestAnswer 20, a buffer of 40 would be cut to 19 bytes, and this one makes 20: just
    // enough for the longest answer to end here.
    received_.push_back(static_cast<std::uint8_t>(value));
    const int id = plan_.tries[combination_].deviceId;
    const ScanAnswer answer = findAnswerEndingLast(received_, id);
    if (answer.kind == AnswerKind::None)
        return;
    // Stops the timeout, or it would still count this try as unanswered.
    step_.stop();
    // The gateway's own "no path" and "target did not answer": nobody there.
    if (gateway_ && answer.kind == AnswerKind::Exception && (answer.exceptionCode == 0x0A || answer.exceptionCode == 0x0B)) {
        advance();
        return;
    }
    if (phase_ == Phase::Confirming) {
        // Only the kind and exception code must agree; what is reported is the find built from the
        // first answer.
        if (answer.kind == candidate_.kind && answer.exceptionCode == candidate_.exceptionCode) {
            report(candidate_);
            return;
        }
        // Answered otherwise the second time: no find to trust.
        ++noisy_;
        advance();
        return;
    }

    MeterFind find;
    find.port = port_;
    find.baud = gateway_ ? 0 : channelBaud_;
    find.deviceId = id;
    find.kind = answer.kind;
    find.exceptionCode = answer.exceptionCode;
    if (answer.kind == AnswerKind::MeterReply) {
        find.serialNumber = QString::fromStdString(serialNumberText(received_.data() + answer.offset));
        find.englishSerialNumber = QString::fromStdString(englishSerialNumberText(received_.data() + answer.offset));
    }
    candidate_ = find;
    // From the event loop, as a find is made inside the channel's delivery.
    phase_ = Phase::Idle;
    QTimer::singleShot(0, this, [this, generation = generation_] {
        if (running_ && generation == generation_ && phase_ == Phase::Idle)
            confirm();
    });
}

void MeterScanner::onFlood()
{
    // Closing drops what is queued and ends the delivery this byte is part
    // of, which would otherwise go on as long as the bytes keep coming.
    ++noisy_;
    // The next combination sees the closed port and goes through reopen().
    closePort();
    advance();
}

void MeterScanner::onDeviceLost()
{
    if (running_)
        finish(End::PortLost);
}

// Settles the state and closes the port before the signal, so a listener can start a new scan from
// its handler. Clearing running_ first keeps a device loss during the close from ending the scan
// twice.
void MeterScanner::finish(End end)
{
    step_.stop();
    running_ = false;
    ++generation_;
    phase_ = Phase::Idle;
    closePort();
    emit finished(end);
}
