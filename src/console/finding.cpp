#include "console/mainwindow.h"

#include "app/conversionrules.h"
#include "console/drawpacer.h"
#include "console/lampwidget.h"
#include "finder/finderdialog.h"
#include "finder/portdiscovery.h"
#include "multimeter/multimetercontrols.h"
#include "console/registerlist.h"
#include "registers/renderregisters.h"
#include "session/periodtimer.h"
#include "serial/serialchannel.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QPushButton>

#include <functional>
#include <string>
#include <vector>

using namespace ConversionRules;

namespace {

// Calls back on one kind of event of the object it watches.
class EventHook final : public QObject {
public:
    EventHook(QEvent::Type type, std::function<void()> callback, QObject* watched)
        : QObject(watched), type_(type), callback_(std::move(callback))
    {
        watched->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == type_ && callback_)
            callback_();
        return QObject::eventFilter(watched, event);
    }

private:
    QEvent::Type type_;
    std::function<void()> callback_;
};

// Selects the item n of a list of numbers; a number beyond its last item (a
// device ID above 50) gets the missing numbers appended, so that an item's
// position stays its number minus one.
void selectNumber(QComboBox* list, int n)
{
    const QString text = QString::number(n);
    if (list->findText(text) < 0 && list->count() > 0) {
        for (int next = list->itemText(list->count() - 1).toInt() + 1; next <= n; ++next)
            list->addItem(QString::number(next), next);
    }
    const int index = list->findText(text);
    if (index >= 0)
        list->setCurrentIndex(index);
}

} // namespace

void MainWindow::createFinderButton()
{
    findMeterButton = new QPushButton(toolStrip);
    findMeterButton->setObjectName(QStringLiteral("findMeterButton"));
    const auto caption = [this] {
        findMeterButton->setText(tr("查找仪表"));
        findMeterButton->setAccessibleName(findMeterButton->text());
    };
    caption();
    new EventHook(QEvent::LanguageChange, caption, findMeterButton);
    toolStripLayout->addWidget(findMeterButton);
    connect(findMeterButton, &QPushButton::clicked, this, &MainWindow::openFinder);
    // Ports come and go while the window is open: the COM list's tooltip is
    // brought up to date each time it is about to show.
    new EventHook(QEvent::ToolTip, [this] { updatePortToolTips(); }, 串口号);
    // The first look waits for the window's first paint.
    afterFirstPaint([this] {
        if (!portsLooked_)
            updatePortToolTips();
    });
}

FinderDialog* MainWindow::finder() const
{
    return finder_;
}

void MainWindow::openFinder()
{
    if (!finder_) {
        finder_ = new FinderDialog(*settings_, this);
        finder_->setHeldDevice([this] { return 端口1->isOpen() ? 端口1->deviceName() : QString(); });
        connect(finder_, &FinderDialog::useRequested, this, &MainWindow::useFoundMeter);
    }
    finder_->prepare(textToInt(deviceIdText().toStdString()), 波特率->currentText().toInt());
    finder_->show();
    finder_->raise();
    finder_->activateWindow();
}

void MainWindow::createMultiMeterButton()
{
    multiMeter = new MultiMeterControls(*session_, *store_, toolStripLayout, this);
    multiMeter->setPeriodCheck([this] { return 时钟2->period(); });
    multiMeter->finds = [this] {
        std::vector<int> ids;
        if (finder_)
            for (const MeterFind& find : finder_->finds())
                if (find.kind == AnswerKind::MeterReply)
                    ids.push_back(find.deviceId);
        return ids;
    };
    connect(multiMeter, &MultiMeterControls::meterChosen, this, &MainWindow::showMeter);
}

void MainWindow::showMeter(int deviceId)
{
    selectNumber(设备ID, deviceId);
    multiMeter->setSelected(deviceId);
    const MeterReading* reading = multiMeter->latest(deviceId);
    if (!reading)
        return;
    std::vector<std::string> items;
    items.reserve(reading->frame.size());
    for (const std::uint8_t b : reading->frame)
        items.push_back(std::to_string(b));
    // A reading of the meter shown before must not be drawn over this one.
    tablePacer_->cancel();
    renderRegisters(items, state_, *超级列表框1);
}

void MainWindow::useFoundMeter(const MeterFind& find)
{
    const int com = PortDiscovery::comNumberToUse(find.port.device, *settings_);
    if (com < 1 || !PortDiscovery::mapComNumber(com, find.port.device, *settings_)) {
        const QString device = find.port.device;
        showFault([=] { return tr("没有空闲的 COM 编号可指向 %1").arg(device); });
        return;
    }
    updatePortToolTips();
    if (connectCaption_ != ConnectCaption)
        disconnectChannel();
    selectNumber(串口号, com);
    // A gateway has no baud rate of ours (0).
    if (find.baud > 0)
        selectNumber(波特率, find.baud);
    selectNumber(设备ID, find.deviceId);
    connectChannel();
    // The table at once shows that this is the meter.
    if (外形框1->colour() == LampGreen)
        readRegisters();
}
