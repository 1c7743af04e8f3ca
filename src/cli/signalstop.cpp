/*
 * Carries SIGINT and SIGTERM through a pipe to the event loop, where a notifier calls the given
 * function outside the signal handler.
 */
#include "cli/signalstop.h"

#include <QSocketNotifier>

#ifndef Q_OS_WIN
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

int pipeFds[2] = {-1, -1};

void onSignal(int signal)
{
    const char byte = char(signal);
    [[maybe_unused]] const ssize_t n = ::write(pipeFds[1], &byte, 1);
    // The next one is not waited for: a stop that hangs can still be ended.
    std::signal(signal, SIG_DFL);
}

} // namespace

SignalStop::SignalStop(std::function<void()> stop) : stop_(std::move(stop))
{
    // The pipe is made once and stays open for later objects. If it cannot be made, the signal
    // handlers are left as they were.
    if (pipeFds[0] < 0 && ::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    notifier_ = std::make_unique<QSocketNotifier>(pipeFds[0], QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] {
        char byte = 0;
        // Emptied before stop_ runs, or the notifier would fire again for the same bytes. The loop
        // ends because the pipe does not block.
        while (::read(pipeFds[0], &byte, 1) > 0) {
        }
        if (stop_)
            stop_();
    });
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
}

SignalStop::~SignalStop()
{
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    notifier_.reset();
}

#else

SignalStop::SignalStop(std::function<void()> stop) : stop_(std::move(stop)) {}
SignalStop::~SignalStop() = default;

#endif
