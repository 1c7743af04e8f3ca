#include "monitor/linkmonitor.h"

#include "link/linetime.h"
#include "modbus/replyassembly.h"
#include "monitor/framedescription.h"
#include "monitor/monitorwindow.h"
#include "monitor/windowplacement.h"
#include "monitor/wiretap.h"
#include "serial/serialchannel.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPaintEvent>
#include <QtMath>
#include <QPushButton>
#include <QScreen>
#include <QStringList>

#include <algorithm>

namespace {

// The main window's title bar and top row of controls (port, ID, rate,
// connect, read), which a monitor that has to overlap it leaves in sight.
constexpr int TopRowKeep = 80;

QString faultName(int fault, int detail)
{
    // The fault comes back as the plain integer used in the counter map. What detail means depends
    // on it: a function byte, an address, an exception code or a number of bytes. None and values
    // outside the enumeration end at the last line, which shows the number itself.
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

void SteadyLabel::setSteadyText(const QString& text)
{
    // An unchanged text keeps the finished layout and costs neither a measurement nor a repaint.
    if (text == this->text())
        return;
    setText(text);
    // The old layout has to be dropped before fit(), which measures through laidOut() and would
    // otherwise get the width of the previous text.
    laidOutValid_ = false;
    fit(false);
}

bool SteadyLabel::event(QEvent* event)
{
    // The base class goes first so that the label has taken in the change before it is measured
    // again.
    const bool done = QLabel::event(event);
    // These changes make the stored layout wrong. It is marked stale before the refit below, which
    // may measure with it.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange
        || event->type() == QEvent::LayoutDirectionChange)
        laidOutValid_ = false;
    if (event->type() == QEvent::Polish || event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        refit();
    return done;
}

bool SteadyLabel::drawsPlainLine() const
{
    // Anything else (rich text, wrapping, a frame's indent, a shortcut, a
    // disabled label's etching) the label draws itself.
    return textFormat() == Qt::PlainText && !wordWrap() && isEnabled() && pixmap().isNull() && !movie()
           && buddy() == nullptr && indent() < 0 && frameWidth() == 0 && layoutDirection() == Qt::LeftToRight
           && alignment() == (Qt::AlignLeft | Qt::AlignVCenter) && !text().isEmpty()
           && !text().contains(QLatin1Char('\n')) && !text().contains(QLatin1Char('\t'));
}

const QTextLayout& SteadyLabel::laidOut()
{
    if (!laidOutValid_) {
        // As QPainter::drawText lays out a line: no wrapping, left to right,
        // the line at the top, as wide as it needs.
        layout_.clearLayout();
        layout_.setText(text());
        layout_.setFont(font());
        QTextOption option;
        option.setWrapMode(QTextOption::ManualWrap);
        option.setTextDirection(Qt::LeftToRight);
        layout_.setTextOption(option);
        // Keeps the shaped glyphs between paints, so drawing the same text again does not shape it
        // anew.
        layout_.setCacheEnabled(true);
        layout_.beginLayout();
        QTextLine line = layout_.createLine();
        if (line.isValid()) {
            // Far wider than any counter text, so the width never limits the line;
            // naturalTextWidth() then gives the room the text really takes.
            line.setLineWidth(0x01000000);
            line.setPosition(QPointF(0, 0));
        }
        layout_.endLayout();
        laidOutValid_ = true;
    }
    return layout_;
}

bool SteadyLabel::drawsOneLine()
{
    // The order matters: a text that QLabel draws itself fails the first test and is never laid
    // out here.
    return drawsPlainLine() && laidOut().lineCount() == 1;
}

void SteadyLabel::paintEvent(QPaintEvent* event)
{
    if (!drawsOneLine()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    // The same margins are added to the width in fit(), so a fitted text has exactly the room left
    // here.
    const QRect r = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    const QTextLine line = laidOut().lineAt(0);
    // Centred in the height as the painter centres it, and clipped only
    // when it does not fit.
    const QRectF bounds(r.x(), r.y() + (r.height() - line.height()) / 2, line.naturalTextWidth(), line.height());
    painter.setPen(QPen(palette().brush(foregroundRole()), painter.pen().widthF()));
    if (!QRectF(r).contains(bounds))
        painter.setClipRect(r, Qt::IntersectClip);
    // The line was laid out at (0, 0), so the corner of the bounds is where it lands. In a
    // rectangle 20 high, a line of 14 starts 3 below the top.
    line.draw(&painter, bounds.topLeft());
}

void SteadyLabel::fit(bool exactly)
{
    // As the label measures a line of plain text; its own size hint would not
    // come out below the width it holds.
    const QMargins margins = contentsMargins();
    // Rounded up, since a text 80.2 wide in a label of 80 would lose its edge to the clipping in
    // paintEvent().
    const int textWidth = drawsOneLine()
                              ? qCeil(laidOut().lineAt(0).naturalTextWidth())
                              : fontMetrics().boundingRect(QRect(0, 0, 2000, 2000), Qt::AlignLeft, text()).width();
    const int needed = textWidth + margins.left() + margins.right() + 2 * frameWidth() + 2 * margin() + std::max(0, indent());
    // setFixedWidth() also sets the minimum width, which therefore serves as the width now held.
    // With 120 held and 110 needed, the label stays at 120 unless an exact fit is asked for, and
    // then it drops to 110.
    if (exactly ? needed != minimumWidth() : needed > minimumWidth())
        setFixedWidth(needed);
}

LinkMonitor::LinkMonitor(SerialChannel& channel, QWidget* window)
    : QObject(window), channel_(channel), mainWindow_(window)
{
    button_ = new QPushButton(tr("通讯监视"), window);
    button_->setObjectName(QStringLiteral("monitorButton"));
    button_->setAccessibleName(button_->text());
    connect(button_, &QPushButton::clicked, this, &LinkMonitor::openMonitor);

    counters_ = new SteadyLabel(window);
    counters_->setObjectName(QStringLiteral("linkCounters"));
    counters_->setTextFormat(Qt::PlainText);
    updateCounters();

    countersTimer_.setSingleShot(true);
    countersTimer_.setInterval(CountersRefreshMs);
    connect(&countersTimer_, &QTimer::timeout, this, &LinkMonitor::updateCounters);

}

LinkMonitor::~LinkMonitor() = default;

void LinkMonitor::openMonitor()
{
    if (!window_) {
        window_ = new MonitorWindow(capture_, [this] { clearCounters(); }, mainWindow_);
        window_->setAttribute(Qt::WA_DeleteOnClose, false);
        // Beside the main window, never over its top row of controls. The
        // frame is not known before the window shows: the main window's is
        // taken for it.
        const QRect main = mainWindow_->frameGeometry();
        const QSize frame = window_->size() + (main.size() - mainWindow_->size());
        const QScreen* screen = mainWindow_->screen();
        if (screen)
            window_->move(placeBeside(main, frame, screen->availableGeometry(), TopRowKeep));
    }
    window_->show();
    window_->raise();
    window_->activateWindow();
}

void LinkMonitor::clearCounters()
{
    // The zeros are shown directly, past the refresh limit. New text alone never narrows the
    // strip, hence the refit once the numbers have become short.
    counts_.clear();
    updateCounters();
    counters_->refit();
}

void LinkMonitor::captured()
{
    if (window_)
        window_->captureChanged();
}

void LinkMonitor::followLink(PortLink& link)
{
    link_ = &link;
    tapWire(link, capture_, this, [this] { captured(); });
}

void LinkMonitor::onRequestSent(const QByteArray& bytes, qint64 lineTimeUs)
{
    capture_.setBaudRate(channel_.baudRate());
    if (link_)
        capture_.setFraming(lineFramingOf(*link_));
    capture_.sent(reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size()), lineTimeUs);
    ++counts_.sent;
    captured();
    countersChanged(false);
}

void LinkMonitor::onBytesReceived(const QByteArray& bytes, qint64 lineTimeUs)
{
    for (const char c : bytes)
        capture_.received(static_cast<std::uint8_t>(c), lineTimeUs);
    captured();
}

void LinkMonitor::onTableRendered(const QByteArray& frame, qint64 lineTimeUs)
{
    Q_UNUSED(lineTimeUs);
    capture_.rendered(reinterpret_cast<const std::uint8_t*>(frame.constData()), std::size_t(frame.size()));
    ++counts_.rendered;
    captured();
    countersChanged(true);
}

void LinkMonitor::onReplyDiscarded(int fault, int detail)
{
    // A refusal raises both the discarded and the exceptions count, so the two must not be added
    // up.
    counts_.countDiscarded(fault, detail, fault == static_cast<int>(ReplyFault::Exception));
    countersChanged(true);
}

void LinkMonitor::onAnswerOverdue()
{
    capture_.noAnswer(lineTimeNowUs(), responseTimeoutMs_);
    ++counts_.timeouts;
    captured();
    countersChanged(true);
}

void LinkMonitor::retranslate()
{
    button_->setText(tr("通讯监视"));
    // The accessible name is a copy of the button's text and does not follow it by itself.
    button_->setAccessibleName(button_->text());
    updateCounters();
    counters_->refit();
}

// A request's count waits for what follows it (a table, a discard, a
// timeout), which shows at once unless the counters were shown less than the
// refresh time ago: reading once a second, the label changes once a read and
// wakes nobody in between.
void LinkMonitor::countersChanged(bool atOnce)
{
    // A clock that was never started counts as a full interval ago, so nothing delays the first
    // showing.
    const qint64 since = sinceShown_.isValid() ? sinceShown_.elapsed() : qint64(CountersRefreshMs);
    if (atOnce && since >= CountersRefreshMs) {
        // The update below already includes what a waiting timer was to show.
        countersTimer_.stop();
        updateCounters();
    } else if (!countersTimer_.isActive()) {
        // A running timer is left alone; restarting it at each event would let steady traffic put
        // the update off for ever. With an interval of 1000 ms and the last showing 300 ms ago, an
        // urgent change waits the remaining 700 ms.
        countersTimer_.start(atOnce ? int(CountersRefreshMs - since) : CountersRefreshMs);
    }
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
    counters_->setSteadyText(text);
    // Restarted even when the text stayed the same, because the limit counts from the last update
    // and not from the last visible change.
    sinceShown_.start();
    QStringList lines{tr("发：已发送的请求和命令 %1").arg(counts_.sent), tr("收：已显示的数据表 %1").arg(counts_.rendered),
                      tr("错：丢弃的应答 %1（其中仪表拒绝 %2）").arg(counts_.discarded).arg(counts_.exceptions)};
    // The map is sorted by fault and then by detail, so the causes keep their order in the tooltip
    // while their counts grow.
    for (const auto& [cause, count] : counts_.discardedBy)
        lines << QStringLiteral("    ") + tr("%1：%2").arg(faultName(cause.first, cause.second)).arg(count);
    lines << tr("超时：%1 ms 内无应答 %2").arg(responseTimeoutMs_).arg(counts_.timeouts);
    counters_->setToolTip(lines.join(QLatin1Char('\n')));
}
