#include "console/mainwindow.h"

#include "app/appstate.h"
#include "app/conversionrules.h"
#include "console/lampwidget.h"
#include "console/periodtimer.h"
#include "console/statusnotes.h"
#include "modbus/replyassembly.h"
#include "modbus/requestframe.h"
#include "serial/linetime.h"
#include "serial/serialchannel.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QThread>

#include <algorithm>
#include <climits>
#include <cmath>

using namespace ConversionRules;

namespace {

// The follow-up tick waits this long between its two reads, handling no events,
// so the answer to the first one is queued whole before any of it is delivered.
constexpr unsigned long FollowUpWaitMs = 200;

QString faultText(ReplyFault fault, int detail)
{
    switch (fault) {
    case ReplyFault::Exception:
        switch (detail) {
        case 1:
            return MainWindow::tr("仪表拒绝：非法功能");
        case 2:
            return MainWindow::tr("仪表拒绝：非法数据地址");
        case 3:
            return MainWindow::tr("仪表拒绝：非法数据值");
        case 4:
            return MainWindow::tr("仪表拒绝：从站设备故障");
        default:
            return MainWindow::tr("仪表拒绝：异常码 %1").arg(detail, 2, 16, QLatin1Char('0'));
        }
    case ReplyFault::Incomplete:
        return MainWindow::tr("应答不完整（只收到 %1 字节）").arg(detail);
    case ReplyFault::Crc:
        return MainWindow::tr("应答 CRC 校验错误");
    case ReplyFault::OtherDevice:
        return MainWindow::tr("收到其他设备（地址 %1）的应答").arg(detail);
    case ReplyFault::WrongHeader:
        return MainWindow::tr("应答格式错误（功能码 %1）").arg(detail, 2, 16, QLatin1Char('0'));
    case ReplyFault::Garbled:
    case ReplyFault::None:
        break;
    }
    return MainWindow::tr("应答无法识别");
}

} // namespace

void MainWindow::readRegisters()
{
    readRegisters(ReadCall::Asked);
}

void MainWindow::readRegisters(ReadCall call)
{
    if (replyUnderWay_) {
        // Nothing goes out into an answer still arriving (on a two-wire line
        // that is a collision); the read is made the moment it ends. The
        // second read of the follow-up only resets, and that answer's own
        // read does the reset again.
        if (call == ReadCall::Asked)
            deferred_ = Deferred::Asked;
        else if (call == ReadCall::Tick && deferred_ == Deferred::None)
            deferred_ = Deferred::Tick;
        return;
    }

    buildReadRequest(state_, textToInt(deviceIdText()));
    assembly_->restart();
    state_.replyCount = 0;
    state_.editing = 0;

    // A request that went unanswered leaves the lamp red; without the retry a
    // single lost reply would stop every later read until a reconnect.
    const bool live = 外形框1->colour() == LampGreen;
    const bool lostReply = call != ReadCall::ResetOnly && 外形框1->colour() == LampRed && awaitingAnswer_
                           && (answerOverdue_ || sinceRequest_.elapsed() >= ResponseTimeoutMs);
    if ((live || lostReply) && sendToMeter(state_.RequestFrame))
        replyUnderWay_ = true;

    state_.replyReady = 0;
    state_.replyCount = 0;
    turnLampRed();

    if (call != ReadCall::ResetOnly && !readSinceTable_) {
        readSinceTable_ = true;
        checkStale();
    }
}

int MainWindow::refreshPeriod() const
{
    if (!自动读取选择框->isChecked())
        return 0;
    // In double precision and clamped, never wrapped: a huge period must not
    // come out as a tiny or a negative one.
    const double ms = std::trunc(textToNumber(隔几秒->text().toStdString()) * 1000.0);
    if (!(ms >= 1.0))
        return 0;
    return ms >= double(INT_MAX) ? INT_MAX : int(ms);
}

void MainWindow::updateSecondsHint()
{
    const double ms = std::trunc(textToNumber(隔几秒->text().toStdString()) * 1000.0);
    隔几秒->setToolTip(ms >= 1.0 ? QString() : tr("刷新间隔无效：请输入大于 0 的秒数（最小 0.001）"));
}

void MainWindow::onAutoReadClicked()
{
    时钟2->setPeriod(refreshPeriod());
}

void MainWindow::onSecondsChanged()
{
    updateSecondsHint();
    if (自动读取选择框->isChecked())
        时钟2->setPeriod(refreshPeriod());
}

void MainWindow::onAutoReadTick()
{
    readRegisters(ReadCall::Tick);
}

void MainWindow::onFollowUpTick()
{
    时钟1->setPeriod(0);
    readRegisters();
    QThread::msleep(FollowUpWaitMs);
    // Only resets the reply state: the lamp is still red, and this read must
    // not go out even if the write has by now waited past the response timeout.
    readRegisters(ReadCall::ResetOnly);
    时钟2->setPeriod(refreshPeriod());
}

bool MainWindow::sendToMeter(const std::vector<std::uint8_t>& bytes)
{
    const bool open = 端口1->isOpen();
    const bool sent = 端口1->sendBytes(bytes) == 1;
    if (open && !bytes.empty()) {
        awaitingAnswer_ = true;
        answerOverdue_ = false;
        sinceRequest_.start();
        answerWatch_.start(ResponseTimeoutMs);
    }
    return open && sent && !bytes.empty();
}

void MainWindow::onByteReceived(int value)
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
        answerWatch_.start(ResponseTimeoutMs);
    replyEnded_ = false;
    assembly_->onReplyByte(value);
    if (assembly_->faultHeld())
        quietWatch_.start();
    else
        quietWatch_.stop();
    if (replyEnded_)
        endReply();
}

void MainWindow::onRendered(qint64 lineTimeUs)
{
    replyEnded_ = true;
    readSinceTable_ = false;
    sinceTable_.start();
    staleWatch_.stop();
    notes_->tableShown(lineTimeUs >= 0 ? lineTimeToEpochMs(lineTimeUs) : QDateTime::currentMSecsSinceEpoch());
}

void MainWindow::onDiscarded(int fault, int detail)
{
    replyEnded_ = true;
    notes_->setDiscarded(assembly_->badReplies);
    showFault([=] { return faultText(static_cast<ReplyFault>(fault), detail); });
}

void MainWindow::onLineQuiet()
{
    assembly_->settle();
    endReply();
}

void MainWindow::onAnswerOverdue()
{
    if (!awaitingAnswer_ && replyUnderWay_ && sinceByte_.isValid()) {
        const qint64 left = ResponseTimeoutMs - sinceByte_.elapsed();
        if (left > 0) {
            answerWatch_.start(int(left));
            return;
        }
    }
    if (awaitingAnswer_) {
        answerOverdue_ = true;
        if (外形框1->colour() == LampRed)
            turnLampRed();
        showFault([] { return tr("仪表无应答"); });
        emit answerOverdue();
        emit readingsInterrupted();
    }
    if (replyUnderWay_) {
        quietWatch_.stop();
        assembly_->abandon();
        endReply();
    }
}

void MainWindow::endReply()
{
    replyEnded_ = false;
    if (!replyUnderWay_)
        return;
    replyUnderWay_ = false;
    if (!awaitingAnswer_)
        answerWatch_.stop();
    const Deferred deferred = deferred_;
    deferred_ = Deferred::None;
    // A tick that waited is dropped when automatic reading stopped meanwhile.
    if (deferred == Deferred::Asked || (deferred == Deferred::Tick && 时钟2->period() > 0))
        readRegisters(deferred == Deferred::Asked ? ReadCall::Asked : ReadCall::Tick);
}

void MainWindow::forgetReply()
{
    replyUnderWay_ = false;
    replyEnded_ = false;
    deferred_ = Deferred::None;
    awaitingAnswer_ = false;
    answerOverdue_ = false;
    answerWatch_.stop();
    quietWatch_.stop();
    assembly_->settle();
}

int MainWindow::staleAfterMs() const
{
    return std::max(StaleAfterMs, 时钟2->period() > INT_MAX / 2 ? INT_MAX : 2 * 时钟2->period());
}

// Once a read has asked for a newer table, the one on screen is out of date
// when no table has come for longer than staleAfterMs().
void MainWindow::checkStale()
{
    if (!readSinceTable_ || !sinceTable_.isValid()) {
        notes_->setStale(false);
        return;
    }
    const qint64 age = sinceTable_.elapsed();
    const int limit = staleAfterMs();
    if (age > limit) {
        notes_->setStale(true);
        return;
    }
    staleWatch_.start(int(std::min<qint64>(limit - age + 1, INT_MAX)));
}
