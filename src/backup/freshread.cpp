#include "backup/freshread.h"

#include "console/mainwindow.h"

namespace {

// Past the window's own response timeout, so that the next attempt's read is
// sent even when the last request went unanswered.
constexpr int AttemptMs = MainWindow::ResponseTimeoutMs + 500;

} // namespace

FreshRead::FreshRead(MainWindow& window, QObject* parent)
    : QObject(parent)
    , window_(window)
{
    timer_.setSingleShot(true);
    timer_.setInterval(AttemptMs);
    connect(&timer_, &QTimer::timeout, this, &FreshRead::onTimeout);
    connect(&window_, &MainWindow::tableRendered, this, &FreshRead::onTableRendered);
}

void FreshRead::start()
{
    running_ = true;
    attempts_ = 0;
    attempt();
}

void FreshRead::cancel()
{
    running_ = false;
    timer_.stop();
}

void FreshRead::attempt()
{
    ++attempts_;
    timer_.start();
    window_.readRegisters();
}

void FreshRead::onTableRendered(const QByteArray& frame)
{
    if (!running_)
        return;
    running_ = false;
    timer_.stop();
    emit finished(frame);
}

void FreshRead::onTimeout()
{
    if (!running_)
        return;
    if (attempts_ < Attempts) {
        attempt();
        return;
    }
    running_ = false;
    emit failed();
}
