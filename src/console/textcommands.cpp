/*
 * Sends the two commands that go to the meter as plain text: the password behind its prefix, and
 * the mode switch. Both handlers pass raw bytes to sendToMeter without a terminating zero. The
 * password goes through toGbk first, which sets its output only when it returns true.
 */
#include "console/mainwindow.h"

#include "app/appstate.h"
#include "app/conversionrules.h"
#include "console/lampwidget.h"
#include "serial/serialchannel.h"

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
    // Decoding back and comparing catches a substitute that the encoder did not report.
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
        const QByteArray command = QByteArray(PasswordPrefix) + password;
        sendToMeter(std::vector<std::uint8_t>(command.cbegin(), command.cend()));
    } else {
        showFault([] { return tr("密码含有无法发送的字符"); });
    }
    readRegisters();
}

void MainWindow::onModeSwitch()
{
    if (外形框1->colour() == LampGreen)
        sendToMeter(std::vector<std::uint8_t>(ModeSwitchCommand, ModeSwitchCommand + 4));
    // The reply state is reset and the lamp turned red even when nothing was sent.
    state_.replyReady = 0;
    state_.replyCount = 0;
    turnLampRed();
}
