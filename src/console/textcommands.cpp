#include "console/mainwindow.h"

#include "serial/serialchannel.h"
#include "session/linesession.h"
#include "texts/gbktext.h"

#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

namespace {

const char* const PasswordPrefix = "pwd=";
const char* const ModeSwitchCommand = "QVMS";

} // namespace

void MainWindow::onSendPassword()
{
    QByteArray password;
    if (encodeGbk(密码框->text(), password)) {
        session_->sendPassword(QByteArray(PasswordPrefix) + password);
    } else {
        showFault([] { return tr("密码含有无法发送的字符"); });
        readRegisters();
    }
}

void MainWindow::onModeSwitch()
{
    // With the port closed nothing goes out, so there is nothing to ask.
    if (!端口1->isOpen()) {
        switchMode();
        return;
    }
    if (modeQuestion_) {
        modeQuestion_->raise();
        modeQuestion_->activateWindow();
        return;
    }
    auto* question = new QMessageBox(QMessageBox::Warning, tr("仪表模式切换"),
                                     tr("仪表将切换到文本输出模式，Modbus 通讯会中断。继续？"), QMessageBox::NoButton, this);
    question->setObjectName(QStringLiteral("modeSwitchQuestion"));
    QPushButton* proceed = question->addButton(tr("继续"), QMessageBox::AcceptRole);
    proceed->setObjectName(QStringLiteral("modeSwitchProceed"));
    QPushButton* cancel = question->addButton(tr("取消"), QMessageBox::RejectRole);
    cancel->setObjectName(QStringLiteral("modeSwitchCancel"));
    // A key pressed without reading cancels.
    question->setDefaultButton(cancel);
    question->setEscapeButton(cancel);
    question->setAttribute(Qt::WA_DeleteOnClose);
    connect(question, &QMessageBox::finished, this, [this, question, proceed] {
        // Answered once: a box on its way out is no longer the question.
        question->setObjectName(QString());
        modeQuestion_ = nullptr;
        if (question->clickedButton() == proceed)
            switchMode();
    });
    modeQuestion_ = question;
    question->open();
}

void MainWindow::switchMode()
{
    session_->switchMode(QByteArray(ModeSwitchCommand));
}
