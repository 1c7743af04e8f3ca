#include "console/mainwindow.h"

#include "app/appstate.h"
#include "app/conversionrules.h"
#include "console/lampwidget.h"
#include "console/periodtimer.h"
#include "modbus/replyassembly.h"
#include "modbus/requestframe.h"
#include "serial/serialchannel.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QThread>

using namespace ConversionRules;

namespace {

// The follow-up tick waits this long between its two reads, handling no events,
// so the answer to the first one is queued whole before any of it is delivered.
constexpr unsigned long FollowUpWaitMs = 200;

} // namespace

void MainWindow::readRegisters()
{
    readRegisters(true);
}

void MainWindow::readRegisters(bool mayRetryLostReply)
{
    buildReadRequest(state_, textToInt(deviceIdText()));
    assembly_->restart();
    state_.replyCount = 0;
    state_.editing = 0;

    // A request that went unanswered leaves the lamp red; without the retry a
    // single lost reply would stop every later read until a reconnect.
    const bool live = 外形框1->colour() == LampGreen;
    const bool lostReply = mayRetryLostReply && 外形框1->colour() == LampRed && awaitingAnswer_
                           && sinceRequest_.elapsed() >= ResponseTimeoutMs;
    if (live || lostReply)
        sendToMeter(state_.RequestFrame);

    state_.replyReady = 0;
    state_.replyCount = 0;
    外形框1->setColour(LampRed);
}

int MainWindow::refreshPeriod() const
{
    if (!自动读取选择框->isChecked())
        return 0;
    return realToInt(textToNumber(隔几秒->text().toStdString()) * 1000.0);
}

void MainWindow::onAutoReadClicked()
{
    时钟2->setPeriod(refreshPeriod());
}

void MainWindow::onSecondsChanged()
{
    if (自动读取选择框->isChecked())
        时钟2->setPeriod(refreshPeriod());
}

void MainWindow::onAutoReadTick()
{
    readRegisters();
}

void MainWindow::onFollowUpTick()
{
    时钟1->setPeriod(0);
    readRegisters();
    QThread::msleep(FollowUpWaitMs);
    // Only resets the reply state: the lamp is still red, and this read must
    // not go out even if the write has by now waited past the response timeout.
    readRegisters(false);
    时钟2->setPeriod(refreshPeriod());
}

void MainWindow::sendToMeter(const std::vector<std::uint8_t>& bytes)
{
    const bool open = 端口1->isOpen();
    端口1->sendBytes(bytes);
    if (open && !bytes.empty()) {
        awaitingAnswer_ = true;
        sinceRequest_.start();
        answerWatch_.start();
    }
}

void MainWindow::onByteReceived(int value)
{
    awaitingAnswer_ = false;
    answerWatch_.stop();
    assembly_->onReplyByte(value);
    if (assembly_->badReplies != badRepliesSeen_) {
        badRepliesSeen_ = assembly_->badReplies;
        showFault(QStringLiteral("应答无效，已丢弃 %1 帧").arg(badRepliesSeen_));
    }
}

void MainWindow::onAnswerOverdue()
{
    if (awaitingAnswer_)
        showFault(QStringLiteral("仪表无应答"));
}
