#include "console/mainwindow.h"

#include "session/linesession.h"

#include <QLineEdit>
#include <QStringDecoder>
#include <QStringEncoder>

namespace {

const char* const PasswordPrefix = "pwd=";
const char* const ModeSwitchCommand = "QVMS";

// The meter reads the password in GBK. A text that GBK cannot hold is not
// sent at all rather than sent with substitutes.
bool toGbk(const QString& text, QByteArray& bytes)
{
    QStringEncoder encoder("GBK");
    if (!encoder.isValid())
        return false;
    const QByteArray encoded = encoder.encode(text);
    if (encoder.hasError())
        return false;
    QStringDecoder decoder("GBK");
    const QString back = decoder.decode(encoded);
    if (decoder.hasError() || back != text)
        return false;
    bytes = encoded;
    return true;
}

} // namespace

void MainWindow::onSendPassword()
{
    QByteArray password;
    if (toGbk(密码框->text(), password)) {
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
