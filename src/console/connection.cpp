#include "console/mainwindow.h"

#include "app/conversionrules.h"
#include "console/lampwidget.h"
#include "console/periodtimer.h"
#include "console/settingsstore.h"
#include "serial/serialchannel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>

using namespace ConversionRules;

namespace {

const char* const ConnectCaption = "联机";
const char* const DisconnectCaption = "断开";
const char* const DeviceIdPath = "Software\\QRVL_PM4\\Modbus_id";
const char* const ComPath = "Software\\QRVL_PM4\\Modbus_com";

QString openFailureText(SerialChannel::OpenFailure failure)
{
    switch (failure) {
    case SerialChannel::OpenFailure::Missing:
        return QStringLiteral("设备不存在");
    case SerialChannel::OpenFailure::Busy:
        return QStringLiteral("串口被占用");
    case SerialChannel::OpenFailure::NoPermission:
        return QStringLiteral("无访问权限");
    case SerialChannel::OpenFailure::Configuration:
        return QStringLiteral("参数设置失败");
    case SerialChannel::OpenFailure::None:
    case SerialChannel::OpenFailure::Other:
        break;
    }
    return QStringLiteral("打开失败");
}

} // namespace

void MainWindow::onConnectClicked()
{
    if (textEquals(联机按钮->text().toStdString(), ConnectCaption))
        connectChannel();
    else
        disconnectChannel();
}

void MainWindow::connectChannel()
{
    端口1->setPortNumber(textToInt(串口号->currentText().toStdString()));
    端口1->setBaudRate(textToInt(波特率->currentText().toStdString()));
    awaitingAnswer_ = false;
    answerWatch_.stop();
    if (端口1->openChannel() == 1) {
        外形框1->setColour(LampGreen);
        store_->writeSetting(DeviceIdPath, intToText(设备ID->currentIndex()));
        store_->writeSetting(ComPath, intToText(串口号->currentIndex()));
    } else {
        外形框1->setColour(LampRed);
        showFault(QStringLiteral("COM%1（%2）无法打开：%3")
                      .arg(端口1->portNumber())
                      .arg(端口1->deviceName(), openFailureText(端口1->lastOpenFailure())));
    }
    联机按钮->setText(QString::fromUtf8(DisconnectCaption));
}

void MainWindow::disconnectChannel()
{
    端口1->closeChannel();
    awaitingAnswer_ = false;
    answerWatch_.stop();
    外形框1->setColour(LampGrey);
    联机按钮->setText(QString::fromUtf8(ConnectCaption));
    时钟2->setPeriod(0);
    自动读取选择框->setChecked(false);
}

void MainWindow::restorePositions()
{
    setSelectedPosition(设备ID, textToInt(store_->readSetting(DeviceIdPath)));
    setSelectedPosition(串口号, textToInt(store_->readSetting(ComPath)));
}

void MainWindow::onDeviceLost()
{
    // The channel has closed itself; the caption stays, so the next click disconnects.
    awaitingAnswer_ = false;
    answerWatch_.stop();
    外形框1->setColour(LampRed);
    showFault(QStringLiteral("COM%1（%2）连接丢失").arg(端口1->portNumber()).arg(端口1->deviceName()));
}
