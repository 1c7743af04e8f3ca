#include "session/periodtimer.h"

#include <algorithm>
#include <climits>

PeriodTimer::PeriodTimer(QObject* parent)
    : QObject(parent)
{
    // Single shot, restarted towards the next due time: a repeating timer
    // cannot be paused and resumed in its phase.
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &PeriodTimer::onTimeout);
    clock_.start();
}

void PeriodTimer::setPeriod(int ms)
{
    if (ms < 0)
        ms = 0;
    if (ms == period_)
        return;
    period_ = ms;
    timer_.stop();
    if (ms == 0)
        return;
    dueMs_ = clock_.elapsed() + ms;
    if (!held_)
        startUntilDue();
}

void PeriodTimer::hold()
{
    held_ = true;
    timer_.stop();
}

bool PeriodTimer::release()
{
    if (!held_)
        return false;
    held_ = false;
    if (period_ == 0)
        return false;
    const qint64 now = clock_.elapsed();
    const bool due = now >= dueMs_;
    if (due)
        dueMs_ = now + period_;
    startUntilDue();
    return due;
}

void PeriodTimer::onTimeout()
{
    if (held_ || period_ == 0)
        return;
    const qint64 now = clock_.elapsed();
    if (now < dueMs_) {
        startUntilDue();
        return;
    }
    // In phase; a tick missed while the thread was busy is not made up.
    dueMs_ += period_;
    if (dueMs_ <= now)
        dueMs_ = now + period_;
    startUntilDue();
    emit tick();
}

void PeriodTimer::startUntilDue()
{
    timer_.start(int(std::clamp<qint64>(dueMs_ - clock_.elapsed(), 0, qint64(INT_MAX))));
}
