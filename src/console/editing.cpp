#include "console/mainwindow.h"

#include "app/appstate.h"
#include "app/conversionrules.h"
#include "console/lampwidget.h"
#include "console/periodtimer.h"
#include "console/registerlist.h"
#include "console/settingsstore.h"
#include "modbus/requestframe.h"

#include <QComboBox>

using namespace ConversionRules;

namespace {

const char* const DeviceIdPath = "Software\\QRVL_PM4\\Modbus_id";
constexpr int FollowUpDelayMs = 100;

} // namespace

void MainWindow::onEditBegin(int)
{
    时钟2->setPeriod(0);
    state_.editing = 1;
    state_.replyReady = 0;
    state_.replyCount = 0;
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
    时钟1->setPeriod(FollowUpDelayMs);
}

void MainWindow::commitEdit()
{
    if (state_.editPending != 1)
        return;
    state_.editPending = 0;

    const std::string text = 超级列表框1->getCellText(state_.editRow, 0);
    state_.editValue = textToInt(text);

    const std::size_t item = std::size_t(state_.editRow);
    const std::int32_t limit = item < state_.limitList.size() ? textToInt(state_.limitList[item]) : 0;
    if (state_.editValue > limit)
        state_.editValue = limit;
    if (state_.editValue < 0)
        state_.editValue = 0;

    buildWriteRequest(state_, textToInt(deviceIdText()), state_.editRow, state_.editValue);
    sendToMeter(state_.RequestFrame);

    if (state_.editRow == 0) {
        setSelectedPosition(设备ID, realToInt(double(state_.editValue) - 1.0));
        store_->writeSetting(DeviceIdPath, intToText(设备ID->currentIndex()));
    }
    外形框1->setColour(LampRed);
}
