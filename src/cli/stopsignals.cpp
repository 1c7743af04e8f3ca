/*
 * Turns SIGINT and SIGTERM into the received() signal, emitted from the event loop. On Unix the
 * handler writes the number to a socket pair whose other end wakes a notifier; elsewhere it stores
 * the number for a timer to find. Both ways lead to take(). The state is global, since a handler
 * gets no object, so one instance at a time may live.
 */
#include "cli/stopsignals.h"

#include <QSocketNotifier>
#include <QTimer>

#include <atomic>
#include <cerrno>
#include <csignal>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace {

const int Stopping[] = {SIGINT, SIGTERM};

#ifdef Q_OS_UNIX
// The handler's end and the event loop's end of a socket pair: a write is
// all a handler may safely do.
int ends[2] = {-1, -1};
// Same order as Stopping, so the destructor gives each signal its own earlier action back.
struct sigaction previous[2];

void onSignal(int signal)
{
    // The handler can interrupt code that is about to read errno, and write() may change it.
    const int saved = errno;
    const char number = char(signal);
    [[maybe_unused]] const ssize_t n = ::write(ends[1], &number, 1);
    errno = saved;
}
#else
std::atomic<int> pending{0};

void onSignal(int signal)
{
    pending = signal;
    std::signal(signal, onSignal);
}
#endif

} // namespace

StopSignals::StopSignals(QObject* parent)
    : QObject(parent)
{
#ifdef Q_OS_UNIX
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        return;
    // A burst of signals must not block the handler.
    ::fcntl(ends[1], F_SETFL, ::fcntl(ends[1], F_GETFL) | O_NONBLOCK);
    ::fcntl(ends[0], F_SETFL, ::fcntl(ends[0], F_GETFL) | O_NONBLOCK);
    notifier_ = std::make_unique<QSocketNotifier>(ends[0], QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &StopSignals::take);
    for (int i = 0; i < 2; ++i) {
        struct sigaction action {};
        action.sa_handler = onSignal;
        sigemptyset(&action.sa_mask);
        // Lets system calls that support it resume after the handler instead of failing with
        // EINTR.
        action.sa_flags = SA_RESTART;
        ::sigaction(Stopping[i], &action, &previous[i]);
    }
#else
    pending = 0;
    for (const int s : Stopping)
        std::signal(s, onSignal);
    poll_ = std::make_unique<QTimer>();
    connect(poll_.get(), &QTimer::timeout, this, &StopSignals::take);
    poll_->start(100);
#endif
}

StopSignals::~StopSignals()
{
#ifdef Q_OS_UNIX
    if (ends[0] < 0)
        return;
    for (int i = 0; i < 2; ++i)
        ::sigaction(Stopping[i], &previous[i], nullptr);
    // The notifier goes before its descriptor is closed, so it never watches a closed one.
    notifier_.reset();
    ::close(ends[0]);
    ::close(ends[1]);
    ends[0] = ends[1] = -1;
#else
    for (const int s : Stopping)
        std::signal(s, SIG_DFL);
#endif
}

void StopSignals::take()
{
#ifdef Q_OS_UNIX
    char number = 0;
    int last = 0;
    // Signals that came close together give one received() with the last number: 2 then 15 emits
    // 15.
    while (::read(ends[0], &number, 1) == 1)
        last = number;
    if (last != 0)
        emit received(last);
#else
    // Reading and clearing in one step keeps a signal that arrives in between from being lost.
    if (const int last = pending.exchange(0))
        emit received(last);
#endif
}
