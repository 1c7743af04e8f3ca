#include "console/mainwindow.h"

#include "app/appstate.h"
#include "app/conversionrules.h"
#include "app/settingkeys.h"
#include "console/registerlist.h"
#include "console/statusnotes.h"
#include "multimeter/multimetercontrols.h"
#include "registers/editvalue.h"
#include "registers/writelimit.h"
#include "session/linesession.h"
#include "session/periodtimer.h"
#include "settings/settingsstore.h"

#include <QComboBox>

using namespace ConversionRules;

namespace {

constexpr int FollowUpDelayMs = 100;
// An edit's note is read after the table read back for it has come: it goes
// with the table after that one.
constexpr int EditNoteOutlives = 1;

} // namespace

void MainWindow::onEditBegin(int row)
{
    if (时钟2->period() > 0)
        showStatus(QStringLiteral("editing"), [] { return tr("正在编辑：自动刷新已暂停，编辑结束后继续"); });
    时钟2->setPeriod(0);
    multiMeter->setEditing(true);
    state_.editing = 1;
    state_.replyReady = 0;
    state_.replyCount = 0;
    // A refused text is put back to this.
    textBeforeEdit_ = 超级列表框1->getCellText(row, 0);
    notes_->setEditNote(nullptr);
}

void MainWindow::onEditEnd(int row, bool cancelled)
{
    // A cancelled edit writes nothing: the row's text is only the last rendering,
    // and counters such as remaining Ah have moved on since.
    if (cancelled) {
        state_.editPending = 0;
        return;
    }
    state_.editRow = row;
    state_.editPending = 1;
}

void MainWindow::onFocusedRowChanged()
{
    commitEdit();
}

void MainWindow::onListGotFocus()
{
    if (state_.editing != 1)
        return;
    commitEdit();
    multiMeter->setEditing(false);
    时钟1->setPeriod(FollowUpDelayMs);
}

// The editor closed because the focus went to another control: committed now,
// as Enter would, so that no later click writes a value typed long before.
void MainWindow::onEditLeft()
{
    onListGotFocus();
}

void MainWindow::commitEdit()
{
    if (state_.editPending != 1)
        return;
    state_.editPending = 0;

    const int row = state_.editRow;
    const std::string text = 超级列表框1->getCellText(row, 0);
    const std::size_t item = std::size_t(row);
    const std::int32_t limit = item < state_.limitList.size() ? textToInt(state_.limitList[item]) : 0;
    const EditValue checked = checkEditValue(text, row, limit);
    const QString typed = QString::fromStdString(text).trimmed();

    if (!checked.writes()) {
        超级列表框1->setCellText(row, 0, textBeforeEdit_);
        if (checked.verdict == EditValue::Verdict::NotAnAddress)
            notes_->setEditNote([row] {
                return tr("第 %1 行未写入：设备地址须为 %2 到 %3").arg(row).arg(FirstUnicastAddress).arg(LastUnicastAddress);
            }, EditNoteOutlives);
        else
            notes_->setEditNote([row, typed] { return tr("第 %1 行未写入：“%2”不是整数").arg(row).arg(typed); }, EditNoteOutlives);
        return;
    }
    if (checked.verdict == EditValue::Verdict::Clamped) {
        const std::int32_t written = checked.value;
        notes_->setEditNote([row, typed, written] { return tr("第 %1 行：%2 超出范围，已写入 %3").arg(row).arg(typed).arg(written); },
                            EditNoteOutlives);
    } else {
        notes_->setEditNote(nullptr);
    }
    editWriteRow_ = row;
    writeRegister(row, checked.value);
}

void MainWindow::writeRegister(std::int32_t row, std::int32_t value)
{
    state_.editRow = row;
    state_.editValue = clampToWriteLimit(state_.limitList, row, value);

    session_->write(state_.editRow, state_.editValue);

    if (state_.editRow == 0)
        followDeviceAddress(state_.editValue);
}

void MainWindow::followDeviceAddress(int deviceId)
{
    setSelectedPosition(设备ID, realToInt(double(deviceId) - 1.0));
    rememberSetting(SettingKeys::DeviceId, intToText(设备ID->currentIndex()));
}

void MainWindow::onWriteFinished(int address, int value, LineSession::WriteOutcome outcome, int detail)
{
    if (address != editWriteRow_)
        return;
    editWriteRow_ = -1;
    using Outcome = LineSession::WriteOutcome;
    switch (outcome) {
    case Outcome::Echoed:
    case Outcome::NotSent: // the lamp says why nothing could go out
        return;
    case Outcome::NoAnswer:
        notes_->setEditNote([address, value] { return tr("第 %1 行的 %2 未写入：仪表无应答").arg(address).arg(value); },
                            EditNoteOutlives);
        return;
    case Outcome::Refused:
        notes_->setEditNote([address, value, detail] {
            return tr("第 %1 行的 %2 未写入：仪表拒绝（异常码 %3）").arg(address).arg(value).arg(detail, 2, 16, QLatin1Char('0'));
        }, EditNoteOutlives);
        return;
    case Outcome::WrongAnswer:
        notes_->setEditNote([address, value] { return tr("第 %1 行的 %2 未写入：应答无效").arg(address).arg(value); },
                            EditNoteOutlives);
        return;
    }
}
