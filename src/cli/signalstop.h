#pragma once

#include <functional>
#include <memory>

class QSocketNotifier;

// While it lives, SIGINT and SIGTERM call stop from the event loop instead of
// ending the program, so a command can end its work and still say what it
// found. A second signal ends the program as usual.
class SignalStop {
public:
    explicit SignalStop(std::function<void()> stop);
    ~SignalStop();
    SignalStop(const SignalStop&) = delete;
    SignalStop& operator=(const SignalStop&) = delete;

private:
    std::function<void()> stop_;
    std::unique_ptr<QSocketNotifier> notifier_;
};
