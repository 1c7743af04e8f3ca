#include "console/mainwindow.h"

#include "app/appstate.h"
#include "app/conversionrules.h"
#include "app/settingkeys.h"
#include "settings/settingsstore.h"
#include "console/drawpacer.h"
#include "console/registerlist.h"
#include "console/statusnotes.h"
#include "link/linetime.h"
#include "modbus/replyassembly.h"
#include "multimeter/multimetercontrols.h"
#include "registers/renderregisters.h"
#include "session/linesession.h"
#include "serial/serialchannel.h"
#include "session/periodtimer.h"

#include <QCheckBox>
#include <QLineEdit>

#include <algorithm>
#include <climits>
#include <cmath>

using namespace ConversionRules;

namespace {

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

void MainWindow::onReadClicked()
{
    if (!端口1->isOpen())
        showStatus(QStringLiteral("closed"), [] { return tr("串口未打开：请先联机"); }, true);
    // With several meters, one round of them.
    if (!multiMeter->readRound())
        readRegisters();
}

void MainWindow::readRegisters()
{
    session_->read();
}

void MainWindow::sayTextMode()
{
    showFault([] { return tr("仪表正在发送文本（可能处于文本模式）"); });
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
    // A ticked box that reads nothing says why where it is seen.
    if (ms >= 1.0 || !自动读取选择框->isChecked())
        showStatus(QStringLiteral("period"), {});
    else if (notes_->noteOf(QStringLiteral("period")).isEmpty())
        showStatus(QStringLiteral("period"), [] { return tr("刷新间隔无效：请输入大于 0 的秒数（最小 0.001）"); }, true);
}

void MainWindow::onAutoReadClicked()
{
    时钟2->setPeriod(refreshPeriod());
    updateSecondsHint();
    rememberSetting(SettingKeys::AutoRead, 自动读取选择框->isChecked() ? "1" : "0");
}

void MainWindow::onSecondsChanged()
{
    updateSecondsHint();
    // A period that reads is kept for the next start, as typed.
    const std::string seconds = 隔几秒->text().trimmed().toStdString();
    if (textToNumber(seconds) * 1000.0 >= 1.0 && seconds != store_->readSetting(SettingKeys::RefreshSeconds))
        rememberSetting(SettingKeys::RefreshSeconds, seconds);
    if (自动读取选择框->isChecked())
        时钟2->setPeriod(refreshPeriod());
}

void MainWindow::onAutoReadTick()
{
    // Listed meters are read in rounds at the timer's period.
    if (multiMeter->active()) {
        multiMeter->tick(时钟2->period());
        return;
    }
    session_->tick();
}

void MainWindow::onFollowUpTick()
{
    时钟1->setPeriod(0);
    readRegisters();
    // Automatic reading resumes a moment later, so the answer to this read
    // comes before the next tick; events are handled meanwhile.
    followUpWait_.start();
}

void MainWindow::onReadAsked()
{
    if (!readSinceTable_) {
        readSinceTable_ = true;
        checkStale();
    }
}

void MainWindow::onReading(const MeterReading& reading)
{
    // The table and its age are the selected meter's.
    if (!multiMeter->shows(reading.deviceId))
        return;
    readSinceTable_ = false;
    sniffer_.reset();
    textModeSaid_ = false;
    sinceTable_.start();
    staleWatch_.stop();
    notes_->tableShown(reading.lineTimeUs >= 0 ? lineTimeToEpochMs(reading.lineTimeUs) : QDateTime::currentMSecsSinceEpoch());
    emit tableRendered(reading.bytes(), reading.lineTimeUs);
}

void MainWindow::onReadingReady(const MeterReading& reading)
{
    if (!multiMeter->shows(reading.deviceId))
        return;
    newestTable_ = reading.bytes();
    tablePacer_->ask();
}

void MainWindow::drawNewestTable()
{
    std::vector<std::string> items;
    items.reserve(std::size_t(newestTable_.size()));
    for (const char b : std::as_const(newestTable_))
        items.push_back(intToText(static_cast<unsigned char>(b)));
    renderRegisters(items, state_, *超级列表框1);
}

void MainWindow::onDiscarded(int fault, int detail)
{
    notes_->setDiscarded(session_->assembly().badReplies);
    if (sniffer_.looksLikeText())
        sayTextMode();
    else
        showFault([=] { return faultText(static_cast<ReplyFault>(fault), detail); });
}

void MainWindow::onAnswerOverdue()
{
    if (sniffer_.looksLikeText())
        sayTextMode();
    else
        showFault([] { return tr("仪表无应答"); });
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
