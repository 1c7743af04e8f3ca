#include "console/mainwindow.h"

#include "session/linesession.h"
#include "texts/gbktext.h"

#include <QLineEdit>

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
    session_->switchMode(QByteArray(ModeSwitchCommand));
}
