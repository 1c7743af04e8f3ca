#include "monitor/linkmonitor.h"

#include "modbus/replyassembly.h"
#include "monitor/framedescription.h"
#include "monitor/monitorwindow.h"
#include "serial/linetime.h"
#include "serial/serialchannel.h"

#include <QLabel>
#include <QPushButton>
#include <QStringList>

namespace {

QString faultName(int fault, int detail)
{
    switch (static_cast<ReplyFault>(fault)) {
    case ReplyFault::Garbled: return LinkMonitor::tr("应答无法解析");
    case ReplyFault::WrongHeader:
        return LinkMonitor::tr("应答格式错误（功能码 %1）").arg(detail, 2, 16, QLatin1Char('0'));
    case ReplyFault::OtherDevice: return LinkMonitor::tr("其他设备（地址 %1）的应答").arg(detail);
    case ReplyFault::Crc: return LinkMonitor::tr("CRC 错误");
    case ReplyFault::Exception:
        return LinkMonitor::tr("仪表拒绝：%1（异常码 %2）")
            .arg(FrameDescription::exceptionName(detail))
            .arg(detail, 2, 16, QLatin1Char('0'));
    case ReplyFault::Incomplete: return LinkMonitor::tr("应答不完整（%1 字节）").arg(detail);
    case ReplyFault::None: break;
    }
    return LinkMonitor::tr("其他原因 %1").arg(fault);
}

} // namespace

LinkMonitor::LinkMonitor(SerialChannel& channel, QWidget* window)
    : QObject(window), channel_(channel), mainWindow_(window)
{
    button_ = new QPushButton(tr("通讯监视"), window);
    button_->setObjectName(QStringLiteral("monitorButton"));
    button_->setAccessibleName(button_->text());
    connect(button_, &QPushButton::clicked, this, &LinkMonitor::openMonitor);

    counters_ = new QLabel(window);
    counters_->setObjectName(QStringLiteral("linkCounters"));
    counters_->setTextFormat(Qt::PlainText);
    updateCounters();

    countersTimer_.setSingleShot(true);
    countersTimer_.setInterval(CountersRefreshMs);
    connect(&countersTimer_, &QTimer::timeout, this, &LinkMonitor::updateCounters);

    connect(&channel_, &SerialChannel::byteReceived, this, &LinkMonitor::onByteReceived);
}

LinkMonitor::~LinkMonitor() = default;

void LinkMonitor::openMonitor()
{
    if (!window_) {
        window_ = new MonitorWindow(capture_, [this] { clearCounters(); }, mainWindow_);
        window_->setAttribute(Qt::WA_DeleteOnClose, false);
    }
    window_->show();
    window_->raise();
    window_->activateWindow();
}

void LinkMonitor::clearCounters()
{
    counts_.clear();
    updateCounters();
}

void LinkMonitor::onRequestSent(const QByteArray& bytes, qint64 lineTimeUs)
{
    capture_.setBaudRate(channel_.baudRate());
    capture_.sent(reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size()), lineTimeUs);
    ++counts_.sent;
    countersChanged();
}

void LinkMonitor::onByteReceived(int value)
{
    capture_.received(static_cast<std::uint8_t>(value), channel_.currentByteTimeUs());
}

void LinkMonitor::onTableRendered(const QByteArray& frame, qint64 lineTimeUs)
{
    Q_UNUSED(lineTimeUs);
    capture_.rendered(reinterpret_cast<const std::uint8_t*>(frame.constData()), std::size_t(frame.size()));
    ++counts_.rendered;
    countersChanged();
}

void LinkMonitor::onReplyDiscarded(int fault, int detail)
{
    counts_.countDiscarded(fault, detail, fault == static_cast<int>(ReplyFault::Exception));
    countersChanged();
}

void LinkMonitor::onAnswerOverdue()
{
    capture_.noAnswer(lineTimeNowUs(), responseTimeoutMs_);
    ++counts_.timeouts;
    countersChanged();
}

void LinkMonitor::retranslate()
{
    button_->setText(tr("通讯监视"));
    button_->setAccessibleName(button_->text());
    updateCounters();
}

void LinkMonitor::countersChanged()
{
    if (!countersTimer_.isActive())
        countersTimer_.start();
}

void LinkMonitor::updateCounters()
{
    QString text = tr("发 %1 收 %2 错 %3 超时 %4")
                       .arg(counts_.sent)
                       .arg(counts_.rendered)
                       .arg(counts_.discarded)
                       .arg(counts_.timeouts);
    // Refusals are counted among the discarded; named only once there are any,
    // so the strip keeps its room.
    if (counts_.exceptions > 0)
        text += QLatin1Char(' ') + tr("异常 %1").arg(counts_.exceptions);
    counters_->setText(text);
    QStringList lines{tr("发：已发送的请求和命令 %1").arg(counts_.sent), tr("收：已显示的数据表 %1").arg(counts_.rendered),
                      tr("错：丢弃的应答 %1（其中仪表拒绝 %2）").arg(counts_.discarded).arg(counts_.exceptions)};
    for (const auto& [cause, count] : counts_.discardedBy)
        lines << QStringLiteral("    ") + tr("%1：%2").arg(faultName(cause.first, cause.second)).arg(count);
    lines << tr("超时：%1 ms 内无应答 %2").arg(responseTimeoutMs_).arg(counts_.timeouts);
    counters_->setToolTip(lines.join(QLatin1Char('\n')));
}
