/*
 * Builds the stack that talks to a meter (settings, channel, link, session), fills it from the
 * common options and performs single blocking reads over it. The options must be added, parsed and
 * taken before open(), because takeOptions is what hands the address, baud rate, device ID and
 * timeout to the layers. readOnce turns the session's signals into one exit code by running a
 * local event loop. Its outcome stays available through lastMessage() and lastFault() until the
 * next read.
 */
#include "cli/cliline.h"

#include "cli/clioutput.h"
#include "cli/exitcodes.h"
#include "cli/usage.h"
#include "link/portaddress.h"
#include "modbus/modbuswire.h"
#include "modbus/replyassembly.h"
#include "registers/registermap.h"
#include "serial/portlink.h"
#include "serial/serialchannel.h"
#include "session/deviceids.h"
#include "settings/settingsstore.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

namespace {

// Returns the untranslated literal, only marked for translation; the caller passes it through
// tr(). None and Other share the general text at the end.
const char* openFailureText(ByteLink::OpenFailure failure)
{
    switch (failure) {
    case ByteLink::OpenFailure::Missing:
        return QT_TRANSLATE_NOOP("CliLine", "设备不存在");
    case ByteLink::OpenFailure::Busy:
        return QT_TRANSLATE_NOOP("CliLine", "串口被占用");
    case ByteLink::OpenFailure::NoPermission:
        return QT_TRANSLATE_NOOP("CliLine", "无访问权限");
    case ByteLink::OpenFailure::Configuration:
        return QT_TRANSLATE_NOOP("CliLine", "参数设置失败");
    case ByteLink::OpenFailure::None:
    case ByteLink::OpenFailure::Other:
        break;
    }
    return QT_TRANSLATE_NOOP("CliLine", "打开失败");
}

// CliLine is no QObject and has no tr() of its own. The context here must stay the same as in the
// QT_TRANSLATE_NOOP marks above, or their translations are not found.
QString tr(const char* text)
{
    return QCoreApplication::translate("CliLine", text);
}

} // namespace

CliLine::CliLine()
    : settings_(SettingsStore::openUserSettings())
    , port_(QStringList{QStringLiteral("p"), QStringLiteral("port")},
            tr("端口：COM 编号（3 或 COM3，按设置中的 [ports] 映射）、设备路径或网关地址（tcp://主机[:502]、rtu+tcp://主机:端口）"), QStringLiteral("port"),
            QStringLiteral("1"))
    , baudOption_(QStringList{QStringLiteral("b"), QStringLiteral("baud")}, tr("波特率（默认 9600）"),
                  QStringLiteral("rate"), QString::number(DefaultBaud))
    , id_(QStringList{QStringLiteral("i"), QStringLiteral("id")}, tr("设备 ID，1 到 247（默认 1）"),
          QStringLiteral("id"), QStringLiteral("1"))
    , timeout_(QStringList{QStringLiteral("t"), QStringLiteral("timeout")},
               tr("等待应答的毫秒数（默认 1000）"), QStringLiteral("ms"),
               QString::number(LineSession::ResponseTimeoutMs))
{
    // Built from the bottom up, as each layer is constructed with a reference to the one below it.
    buildRegisterMap(state_);
    channel_ = std::make_unique<SerialChannel>(*settings_);
    link_ = std::make_unique<PortLink>(*channel_);
    session_ = std::make_unique<LineSession>(*link_, state_);
}

CliLine::~CliLine()
{
    // Torn down from the top, so that no layer outlives the one it was given.
    session_.reset();
    link_.reset();
    channel_.reset();
}

void CliLine::acceptSeveralIds()
{
    severalIds_ = true;
    // The parser keeps a copy of the option, so a description changed after addOptions() would not
    // show in the help.
    id_.setDescription(tr("设备 ID，1 到 247（默认 1）；多个仪表依次读取：1,2,5-8"));
}

void CliLine::addOptions(QCommandLineParser& parser)
{
    parser.addOption(port_);
    parser.addOption(baudOption_);
    parser.addOption(id_);
    parser.addOption(timeout_);
}

bool CliLine::parse(QCommandLineParser& parser, const QStringList& arguments, int& exit)
{
    if (!Usage::parse(parser, arguments, exit))
        return false;
    if (!takeOptions(parser)) {
        exit = Usage::fail(error());
        return false;
    }
    return true;
}

// Checks all options before it touches the channel, link or session, so a bad one leaves those as
// they were. The members are written along the way, though: with a baud rate of 0 the call fails
// and baud_ holds 0.
bool CliLine::takeOptions(const QCommandLineParser& parser)
{
    const QString port = parser.value(port_);
    const PortAddress address = PortAddress::parse(port);
    if (address.kind == PortAddress::Kind::ComNumber) {
        comNumber_ = address.comNumber;
        // An empty device_ is how portText() knows that the port was given as a COM number.
        device_.clear();
    } else if (address.kind == PortAddress::Kind::Device || address.isNetwork()) {
        // A gateway keeps the text as typed, without outer blanks; a device uses the path the
        // parser found.
        device_ = address.isNetwork() ? port.trimmed() : address.device;
    } else {
        error_ = tr("端口无效：%1").arg(port);
        return false;
    }

    bool ok = false;
    baud_ = parser.value(baudOption_).toInt(&ok);
    if (!ok || baud_ <= 0) {
        error_ = tr("波特率无效：%1").arg(parser.value(baudOption_));
        return false;
    }
    const std::optional<std::vector<int>> ids = DeviceIds::parse(parser.value(id_));
    // A list is refused unless acceptSeveralIds() was called. With it, 1,2,5-8 stands for the six
    // devices 1, 2, 5, 6, 7 and 8, and the session starts on 1.
    if (!ids || (!severalIds_ && ids->size() > 1)) {
        error_ = severalIds_ ? tr("设备 ID 须为 1 到 247，多个用逗号或范围：%1").arg(parser.value(id_))
                             : tr("设备 ID 须为 1 到 247：%1").arg(parser.value(id_));
        return false;
    }
    deviceIds_ = *ids;
    deviceId_ = deviceIds_.front();
    timeoutMs_ = parser.value(timeout_).toInt(&ok);
    // toInt() clears ok for text that is not a number and for one too large for an int, so both
    // end here along with 0 and negative values.
    if (!ok || timeoutMs_ < 1) {
        error_ = tr("超时无效：%1").arg(parser.value(timeout_));
        return false;
    }

    // For a device path or gateway comNumber_ was not set above and still has its earlier value, 1
    // at first.
    channel_->setPortNumber(comNumber_);
    link_->setAddress(address);
    channel_->setBaudRate(baud_);
    session_->setDeviceId(deviceId_);
    session_->setResponseTimeoutMs(timeoutMs_);
    return true;
}

QString CliLine::portText() const
{
    if (!device_.isEmpty())
        return device_;
    return QStringLiteral("COM%1 (%2)").arg(comNumber_).arg(link_->deviceName());
}

bool CliLine::open()
{
    if (session_->open())
        return true;
    // A gateway says why in its own words; a serial port by the kind of failure.
    const QString why = link_->isNetwork() ? link_->lastOpenError() : tr(openFailureText(link_->lastOpenFailure()));
    CliOutput::message(tr("%1 无法打开：%2").arg(portText(), why));
    return false;
}

void CliLine::close()
{
    session_->close();
}

int CliLine::answerWaitMs() const
{
    return session_->firstAnswerWaitMs(ModbusWire::RequestLength);
}

// Blocks the caller but keeps events running until a reading, a refusal, the overdue signal or the
// timer ends the wait. reading is written only on success and exceptionCode only on a refusal;
// otherwise the caller's values stay.
int CliLine::readOnce(MeterReading& reading, int* exceptionCode)
{
    // NoAnswer doubles as the mark that nothing final has come yet.
    int result = ExitCode::NoAnswer;
    int lastFault = -1;
    int detail = 0;
    QEventLoop loop;
    // All three connections are made before read(), so a signal sent from inside that call is not
    // lost.
    const QMetaObject::Connection taken = QObject::connect(session_.get(), &LineSession::reading, &loop,
                                                           [&](const MeterReading& r) {
                                                               reading = r;
                                                               result = ExitCode::Success;
                                                               loop.quit();
                                                           });
    const QMetaObject::Connection discarded = QObject::connect(session_.get(), &LineSession::replyDiscarded, &loop,
                                                               [&](int fault, int faultDetail) {
                                                                   lastFault = fault;
                                                                   detail = faultDetail;
                                                                   // Only an exception reply is final. Any other fault
                                                                   // is just remembered and the wait goes on, so a good
                                                                   // reply after a CRC error still gives Success.
                                                                   if (fault == int(ReplyFault::Exception)) {
                                                                       result = ExitCode::Refused;
                                                                       loop.quit();
                                                                   }
                                                               });
    const QMetaObject::Connection overdue =
        QObject::connect(session_.get(), &LineSession::answerOverdue, &loop, [&] { loop.quit(); });
    // A reply that failed its check is reported after the line's quiet;
    // whatever comes, the read ends a little past the timeout.
    QTimer::singleShot(answerWaitMs() + LineSession::QuietAfterFaultMs + 100, &loop, &QEventLoop::quit);
    session_->read();
    // quit() has no effect on a loop that is not running yet. If read() has already delivered a
    // reading or a refusal, entering the loop would only wait for the timer.
    if (result == ExitCode::NoAnswer)
        loop.exec();
    // The lambdas refer to locals of this call, so the session must not reach them once it
    // returns.
    QObject::disconnect(taken);
    QObject::disconnect(discarded);
    QObject::disconnect(overdue);

    // Stored on success too: after a bad reply followed by a good one it holds the fault while
    // lastMessage_ is empty.
    lastFault_ = lastFault;
    lastMessage_.clear();
    if (result == ExitCode::Refused) {
        if (exceptionCode)
            *exceptionCode = detail;
        // The code is shown as two hexadecimal digits: 2 becomes 02.
        lastMessage_ = tr("仪表拒绝读取：异常码 %1").arg(detail, 2, 16, QLatin1Char('0'));
    } else if (result == ExitCode::NoAnswer) {
        lastMessage_ = lastFault < 0 ? tr("仪表无应答（%1 ms）").arg(answerWaitMs())
                                     : tr("应答无效（%1）").arg(CliOutput::faultName(lastFault, detail));
    }
    // The device prefix goes only into the printed line; lastMessage_ stays without it.
    if (!lastMessage_.isEmpty())
        CliOutput::message(subject_ > 0 ? tr("设备 %1：%2").arg(subject_).arg(lastMessage_) : lastMessage_);
    return result;
}
