/*
 * Opens and closes the line for the window and shows what state it is in. A click goes by the
 * button's caption, not by whether the port is open: connectChannel hands the chosen port and rate
 * to the channel, opens the session and stores the choices, while disconnectChannel closes it and
 * ends automatic reading. showLinkState turns session states into lamp colours, and
 * restorePositions puts stored choices back into the controls.
 */
#include "console/mainwindow.h"

#include "app/conversionrules.h"
#include "app/settingkeys.h"
#include "console/lampwidget.h"
#include "console/statusnotes.h"
#include "finder/portdiscovery.h"
#include "link/tcplink.h"
#include "serial/portlink.h"
#include "serial/serialchannel.h"
#include "session/linesession.h"
#include "session/periodtimer.h"
#include "settings/settingsstore.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

using namespace ConversionRules;

// Kept as untranslated source text, so that comparing connectCaption_ with them does not depend on
// the interface language.
const char* const MainWindow::ConnectCaption = QT_TRANSLATE_NOOP("MainWindow", "联机");
const char* const MainWindow::DisconnectCaption = QT_TRANSLATE_NOOP("MainWindow", "断开");

namespace {

QString openFailureText(SerialChannel::OpenFailure failure)
{
    switch (failure) {
    case SerialChannel::OpenFailure::Missing:
        return MainWindow::tr("设备不存在");
    case SerialChannel::OpenFailure::Busy:
        return MainWindow::tr("串口被占用");
    case SerialChannel::OpenFailure::NoPermission:
        return MainWindow::tr("无访问权限");
    case SerialChannel::OpenFailure::Configuration:
        return MainWindow::tr("参数设置失败");
    // These two name no particular cause and share the general text after the switch.
    case SerialChannel::OpenFailure::None:
    case SerialChannel::OpenFailure::Other:
        break;
    }
    return MainWindow::tr("打开失败");
}

} // namespace

void MainWindow::onConnectClicked()
{
    if (connectCaption_ == ConnectCaption)
        connectChannel();
    else
        disconnectChannel();
}

void MainWindow::connectChannel()
{
    端口1->setPortNumber(textToInt(串口号->currentText().toStdString()));
    端口1->setBaudRate(textToInt(波特率->currentText().toStdString()));
    if (session_->open()) {
        // A choice that fails to open is not stored here. Device ID and COM number are kept as
        // list positions counted from 0, the baud rate as its text; restorePositions has to read
        // them the same way.
        rememberSetting(SettingKeys::DeviceId, intToText(设备ID->currentIndex()));
        rememberSetting(SettingKeys::ComNumber, intToText(串口号->currentIndex()));
        rememberSetting(SettingKeys::BaudRate, 波特率->currentText().toStdString());
        // Automatic reading left on last time starts again with the link, not before.
        if (!自动读取选择框->isChecked() && store_->readSetting(SettingKeys::AutoRead) == "1") {
            自动读取选择框->setChecked(true);
            时钟2->setPeriod(refreshPeriod());
            updateSecondsHint();
        }
    } else {
        // Copied now, because the lambdas below could run after the port or gateway has changed,
        // and their text must still describe this attempt.
        const int number = 端口1->portNumber();
        const QString device = 端口1->deviceName();
        const SerialChannel::OpenFailure failure = 端口1->lastOpenFailure();
        QSettings* settings = settings_.get();
        // A gateway says why in its own words.
        const TcpLink* gateway = link_->gateway();
        const TcpLink::Down down = gateway ? gateway->down() : TcpLink::Down::None;
        const QString host = gateway ? gateway->host() : QString();
        const auto why = [=] {
            return down != TcpLink::Down::None ? TcpLink::downText(down, host) : openFailureText(failure);
        };
        showFault(
            [=] {
                // device and why() go in through one arg() call, so a percent sign and digit in
                // the device name are not taken for a placeholder.
                QString fault = tr("COM%1（%2）无法打开：%3").arg(number).arg(device, why());
                // The usual cause is a wrong number: show which ports are there.
                if (down == TcpLink::Down::None && failure == SerialChannel::OpenFailure::Missing)
                    fault += QLatin1Char('\n') + PortDiscovery::presentPortsText(*settings);
                return fault;
            },
            [=] { return tr("COM%1 无法打开：%2").arg(number).arg(why()); });
    }
    // Set after a failed open too: the next click then goes through disconnectChannel, and the one
    // after that tries again.
    setConnectCaption(DisconnectCaption);
}

void MainWindow::disconnectChannel()
{
    session_->close();
    setConnectCaption(ConnectCaption);
    // Period 0 stops the refresh, so no timed read is asked of the closed session. The empty text
    // below takes away the note that onEditBegin may have left.
    时钟2->setPeriod(0);
    自动读取选择框->setChecked(false);
    showStatus(QStringLiteral("editing"), {});
    updateSecondsHint();
}

void MainWindow::showLinkState(LineSession::LinkState state)
{
    using Red = LampWidget::RedMeaning;
    // Released before the colour is set, so that red or grey is painted at once even when a held
    // green came before.
    if (state != LineSession::LinkState::Live)
        外形框1->setPaintHeld(false);
    if (state == LineSession::LinkState::Live)
        showStatus(QStringLiteral("closed"), {});
    switch (state) {
    case LineSession::LinkState::Closed:
        外形框1->setColour(LampGrey);
        return;
    case LineSession::LinkState::Live:
        // Painted once the answer has ended and the next request is out.
        外形框1->setPaintHeld(session_->answerUnderWay());
        外形框1->setColour(LampGreen);
        return;
    case LineSession::LinkState::AwaitingAnswer:
        外形框1->setRed(Red::AwaitingAnswer);
        return;
    case LineSession::LinkState::NoAnswer:
        外形框1->setRed(Red::NoAnswer);
        return;
    case LineSession::LinkState::OpenFailed:
        外形框1->setRed(Red::OpenFailed);
        return;
    case LineSession::LinkState::LineLost:
        外形框1->setRed(Red::LineLost);
        return;
    case LineSession::LinkState::NotConnected:
        外形框1->setRed(Red::NotConnected);
        return;
    }
}

void MainWindow::restorePositions()
{
    setSelectedPosition(设备ID, textToInt(store_->readSetting(SettingKeys::DeviceId)));
    setSelectedPosition(串口号, textToInt(store_->readSetting(SettingKeys::ComNumber)));
    // Only a rate of the list and a period that reads; anything else keeps the first ones.
    const int baud = 波特率->findText(QString::fromStdString(store_->readSetting(SettingKeys::BaudRate)));
    if (baud >= 0)
        波特率->setCurrentIndex(baud);
    const std::string seconds = store_->readSetting(SettingKeys::RefreshSeconds);
    // The period must come to at least 1 ms: 0.5 gives 500 and is taken, 0.0005 gives 0.5 and is
    // left out.
    if (!seconds.empty() && textToNumber(seconds) * 1000.0 >= 1.0)
        隔几秒->setText(QString::fromStdString(seconds));
}

void MainWindow::onDeviceLost()
{
    // The channel has closed itself; the caption stays, so the next click disconnects.
    const int number = 端口1->portNumber();
    const QString device = 端口1->deviceName();
    showFault([=] { return tr("COM%1（%2）连接丢失").arg(number).arg(device); });
}
