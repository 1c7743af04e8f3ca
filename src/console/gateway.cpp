#include "console/mainwindow.h"

#include "app/conversionrules.h"
#include "console/portsettingsdialog.h"
#include "console/statusnotes.h"
#include "link/tcplink.h"
#include "monitor/linkmonitor.h"
#include "serial/portlink.h"
#include "serial/serialchannel.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>

using namespace ConversionRules;

void MainWindow::watchGateway()
{
    linkMonitor->followLink(*link_);
    // A gateway reconnects by itself: the lamp's tooltip says why it is down
    // and when it is tried next; the refresh timer's next read after that
    // goes out without a click.
    connect(link_, &PortLink::connectionChanged, this, [this] {
        const TcpLink* gateway = link_->gateway();
        if (!gateway || !gateway->isOpen() || gateway->down() == TcpLink::Down::None)
            return;
        const int number = 端口1->portNumber();
        const QString address = gateway->deviceName();
        const TcpLink::Down down = gateway->down();
        const QString host = gateway->host();
        const QDateTime next = gateway->nextAttempt();
        showFault([=] {
            QString text = tr("COM%1（%2）：%3").arg(number).arg(address, TcpLink::downText(down, host));
            if (next.isValid())
                text += tr("，%1 重试").arg(next.toString(QStringLiteral("HH:mm:ss")));
            return text;
        });
    });
    connect(link_, &PortLink::sendRefused, this, [this](const QByteArray&, const QString& reason) {
        notes_->setEditNote([reason] { return reason; });
    });
}

void MainWindow::createPortSettingsMenu()
{
    // From the tool strip (which wraps onto another row when it runs out of
    // room) and from the COM list's context menu, where the port is chosen.
    portSettingsButton = new QPushButton(toolStrip);
    portSettingsButton->setObjectName(QStringLiteral("portSettingsButton"));
    toolStripLayout->addWidget(portSettingsButton);
    connect(portSettingsButton, &QPushButton::clicked, this, &MainWindow::openPortSettings);
    串口号->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(串口号, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu menu(this);
        menu.setObjectName(QStringLiteral("portMenu"));
        menu.addAction(tr("端口设置…"), this, &MainWindow::openPortSettings);
        menu.exec(串口号->mapToGlobal(at));
    });
}

void MainWindow::openPortSettings()
{
    auto* dialog = new PortSettingsDialog(*settings_, textToInt(串口号->currentText().toStdString()),
                                          textToInt(波特率->currentText().toStdString()),
                                          textToInt(deviceIdText().toStdString()), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &PortSettingsDialog::mapped, this, [this] { showPortToolTips(); });
    dialog->open();
}
