/*
 * Repeats a meter read inside an event loop until a duration ends, a stop signal arrives or stop()
 * is called, and counts tables and faults on the way. The constructor connects to the line's
 * session and link, whose signals do the counting and report connections lost and regained.
 * takeOptions() belongs before run(), which uses the period and duration it stores. With one meter
 * a PeriodTimer drives the session; with several a Poller does, and the timer is left to reopen a
 * lost port. Both cases share onTick().
 */
#include "cli/readloop.h"

#include "cli/cliline.h"
#include "cli/clioutput.h"
#include "cli/stopsignals.h"
#include "link/tcplink.h"
#include "serial/portlink.h"
#include "session/periodtimer.h"
#include "session/poller.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <cmath>
#include <cstdio>
#include <limits>

namespace {

// Reading back to back, the session reads again as each answer ends; the
// timer, held meanwhile, ticks only while nothing is under way (a port being
// opened again, a read that could not go out).
constexpr int BackToBackMs = 1;
// A port that went away is tried again this often.
constexpr int ReopenEveryMs = 1000;
// tablesPerSecond() drops its oldest sample as long as the one after it is at least this old.
constexpr qint64 RateWindowMs = 2000;

// Seconds as a decimal text ("0.5") in whole milliseconds; -1 when not a
// number of at least 0.
qint64 secondsToMs(const QString& text)
{
    bool ok = false;
    const double seconds = text.trimmed().toDouble(&ok);
    // Written as !(seconds >= 0) so that NaN is refused too; seconds < 0 would let it through.
    if (!ok || !(seconds >= 0) || !std::isfinite(seconds))
        return -1;
    // Parts of a millisecond are cut off: "0.5" gives 500 and "0.0004" gives 0. Values too large
    // stop at the int maximum, which the timers can still take.
    const double ms = std::trunc(seconds * 1000.0);
    return ms >= double(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max() : qint64(ms);
}

// Lets clear() do nothing when no progress line is up, so a command that never shows one writes no
// escape codes to stderr.
bool progressShown = false;

} // namespace

namespace ProgressLine {

// The carriage return goes back to the start of the line, and the escape code erases what a longer
// earlier text left behind. No line feed is written, so the next call overwrites this text.
void show(const QString& text)
{
    const QByteArray bytes = "\r" + text.toUtf8() + "\x1b[K";
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stderr);
    std::fflush(stderr);
    progressShown = true;
}

void clear()
{
    if (!progressShown)
        return;
    std::fputs("\r\x1b[K", stderr);
    std::fflush(stderr);
    progressShown = false;
}

} // namespace ProgressLine

ReadLoop::ReadLoop(CliLine& line, QObject* parent)
    : QObject(parent)
    , line_(line)
    , period_(QStringList{QStringLiteral("period")},
              QCoreApplication::translate("CliLog", "每隔多少秒读取一次，可带小数（默认 1；0 为一次接一次，按线路的速度）"), QStringLiteral("s"),
              QStringLiteral("1"))
    , duration_(QStringList{QStringLiteral("duration")}, QCoreApplication::translate("CliLog", "运行多少秒后停止（默认直到 Ctrl+C 或 SIGTERM）"),
                QStringLiteral("s"))
{
    LineSession& session = line_.session();
    connect(&session, &LineSession::reading, this, [this] { ++tables_; });
    connect(&session, &LineSession::replyDiscarded, this,
            [this](int fault, int detail) { countFault(CliOutput::faultName(fault, detail)); });
    connect(&session, &LineSession::answerOverdue, this,
            [this] { countFault(QCoreApplication::translate("CliLog", "%1 ms 内无应答").arg(line_.answerWaitMs())); });
    connect(&session, &LineSession::lineLost, this, [this] {
        countFault(QCoreApplication::translate("CliLog", "端口断开"));
        // A further loss before onTick() has the port open again is counted as a fault but not
        // announced.
        if (!lost_) {
            ProgressLine::clear();
            CliOutput::message(QCoreApplication::translate("CliLog", "%1 已断开，每秒重试打开").arg(line_.portText()));
        }
        lost_ = true;
        // Counted from the loss, so the first attempt in onTick() comes after a full
        // ReopenEveryMs.
        sinceReopen_.start();
    });
    // A gateway reconnects by itself: say why it is down and when it is tried
    // again, and when it is back.
    connect(&line_.link(), &PortLink::connectionChanged, this, [this] {
        const TcpLink* gateway = line_.link().gateway();
        if (!gateway || !gateway->isOpen())
            return;
        QString text;
        if (gateway->isConnected()) {
            // A connection that was not reported down before, such as the first one, is passed
            // over in silence.
            if (!gatewayDown_)
                return;
            gatewayDown_ = false;
            text = QCoreApplication::translate("CliLog", "%1 已重新连接").arg(line_.portText());
        } else if (gateway->nextAttempt().isValid()) {
            gatewayDown_ = true;
            text = QCoreApplication::translate("CliLog", "%1：%2，%3 重试")
                       .arg(line_.portText(), gateway->downText(),
                            gateway->nextAttempt().toString(QStringLiteral("HH:mm:ss")));
        } else {
            return;
        }
        ProgressLine::clear();
        CliOutput::message(text);
    });
}

ReadLoop::~ReadLoop() = default;

void ReadLoop::addOptions(QCommandLineParser& parser)
{
    parser.addOption(period_);
    parser.addOption(duration_);
}

bool ReadLoop::takeOptions(const QCommandLineParser& parser)
{
    // "0" and "0.0004" both come back as 0, so the typed number is looked at again: the first is
    // accepted, the second refused.
    const qint64 period = secondsToMs(parser.value(period_));
    // Below a millisecond only 0 means something: back to back.
    if (period < 0 || (period == 0 && parser.value(period_).trimmed().toDouble() != 0.0)) {
        error_ = QCoreApplication::translate("CliLog", "周期无效：%1（秒数，至少 0.001，或 0）").arg(parser.value(period_));
        return false;
    }
    periodMs_ = int(period);
    durationMs_ = 0;
    if (parser.isSet(duration_)) {
        durationMs_ = secondsToMs(parser.value(duration_));
        // A stored 0 means no limit, so a typed duration that comes to 0 ms is refused rather than
        // running on without end.
        if (durationMs_ <= 0) {
            error_ = QCoreApplication::translate("CliLog", "时长无效：%1（大于 0 的秒数）").arg(parser.value(duration_));
            return false;
        }
    }
    return true;
}

ReadLoop::End ReadLoop::run()
{
    QEventLoop loop;
    loop_ = &loop;
    // Stays Stopped unless the signal or duration handler sets another value before it quits the
    // loop, which is how an end by stop() is told apart.
    end_ = End::Stopped;
    running_.start();
    rateSamples_.clear();

    StopSignals stopSignals;
    connect(&stopSignals, &StopSignals::received, &loop, [this] {
        end_ = End::Signal;
        loop_->quit();
    });
    QTimer duration;
    duration.setSingleShot(true);
    duration.setTimerType(Qt::PreciseTimer);
    connect(&duration, &QTimer::timeout, &loop, [this] {
        end_ = End::Duration;
        loop_->quit();
    });
    if (durationMs_ > 0)
        duration.start(int(std::min<qint64>(durationMs_, std::numeric_limits<int>::max())));

    PeriodTimer timer;
    LineSession& session = line_.session();
    connect(&timer, &PeriodTimer::tick, this, &ReadLoop::onTick);
    Poller poller(session);
    if (several()) {
        // The poller keeps the rounds; the timer only opens a lost port again.
        poller_ = &poller;
        poller.setDeviceIds(line_.deviceIds());
        poller.setSelected(line_.deviceId());
        poller.setPeriodMs(periodMs_);
        timer.setPeriod(ReopenEveryMs);
        // Started after ids, selection and period are set, so the first round already uses them.
        poller.start();
    } else {
        // The check refers to the local timer, so it has to be taken back before run() returns.
        session.setTickingCheck([&timer] { return timer.period() > 0; });
        session.setRefreshTimer(&timer);
        // Back to back: the next read goes out as the answer ends; the timer
        // only brings a port that was lost back.
        session.setBackToBack(periodMs_ == 0);
        // A period of 0 would count as not ticking in the check above, so reading back to back
        // still gets a period of 1 ms.
        timer.setPeriod(periodMs_ > 0 ? periodMs_ : BackToBackMs);
        // The first read goes out now instead of after one period.
        session.tick();
    }
    loop.exec();

    // Undone while the locals still exist: timer and poller stop first, then the session lets go
    // of the timer and of the check that refers to it. With loop_ null again, a later stop() does
    // nothing.
    timer.setPeriod(0);
    poller.stop();
    poller_ = nullptr;
    session.setBackToBack(false);
    session.setRefreshTimer(nullptr);
    session.setTickingCheck({});
    loop_ = nullptr;
    return end_;
}

void ReadLoop::stop()
{
    if (loop_)
        loop_->quit();
}

bool ReadLoop::several() const
{
    return line_.deviceIds().size() > 1;
}

// With the port open, a tick asks for a read, or starts a poller that is no longer running. With
// the port closed, it tries to open it.
void ReadLoop::onTick()
{
    LineSession& session = line_.session();
    if (session.isOpen()) {
        if (!poller_)
            session.tick();
        else if (!poller_->isRunning())
            poller_->start();
        return;
    }
    // Ticks can come every millisecond, so this clock spaces the attempts: at 400 ms the tick is
    // passed over, from 1000 ms on it tries.
    if (sinceReopen_.isValid() && sinceReopen_.elapsed() < ReopenEveryMs)
        return;
    // Restarted before open(), so that a failed attempt is also followed by the full wait.
    sinceReopen_.start();
    if (!session.open())
        return;
    if (lost_) {
        ProgressLine::clear();
        CliOutput::message(QCoreApplication::translate("CliLog", "%1 已重新打开").arg(line_.portText()));
    }
    lost_ = false;
    if (poller_)
        poller_->start();
    else
        session.tick();
}

// The wording is the key, so one kind of fault with different details is counted under several
// causes. The search through a vector keeps the order in which they first came.
void ReadLoop::countFault(const QString& cause)
{
    for (auto& [name, count] : faults_) {
        if (name == cause) {
            ++count;
            return;
        }
    }
    faults_.emplace_back(cause, 1);
}

QString ReadLoop::faultsText() const
{
    if (faults_.empty())
        return QCoreApplication::translate("CliLog", "无故障");
    QStringList parts;
    for (const auto& [name, count] : faults_)
        parts << QCoreApplication::translate("CliLog", "%1 %2 次").arg(name).arg(count);
    return parts.join(QCoreApplication::translate("CliLog", "，"));
}

// Each call adds a sample and drops old ones from the front. After calls at 1000, 2000 and 3000 ms
// the front is the sample at 1000, as the next one is just 1000 ms old; 4 tables since then give 4
// * 1000 / 2000 = 2 per second.
double ReadLoop::tablesPerSecond()
{
    const qint64 now = elapsedMs();
    // Stands for the start of the run, so the first call has something to measure from.
    if (rateSamples_.empty())
        rateSamples_.emplace_back(0, 0);
    rateSamples_.emplace_back(now, tables_);
    // Two samples stay at the least, so after a long gap between calls the rate covers that gap.
    while (rateSamples_.size() > 2 && now - rateSamples_[1].first >= RateWindowMs)
        rateSamples_.erase(rateSamples_.begin());
    const auto& [since, count] = rateSamples_.front();
    // A call in the same millisecond as the front sample gives 0 instead of dividing by zero.
    return now > since ? double(tables_ - count) * 1000.0 / double(now - since) : 0.0;
}
