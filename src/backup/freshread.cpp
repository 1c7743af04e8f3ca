#include "backup/freshread.h"

#include "session/linesession.h"

FreshRead::FreshRead(LineSession& session, QObject* parent)
    : QObject(parent)
    , session_(session)
{
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &FreshRead::onTimeout);
    connect(&session_, &LineSession::reading, this, [this](const MeterReading& reading) {
        if (reading.deviceId == deviceId_)
            onReading(reading.bytes());
    });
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
    // Past the session's response timeout (which the command line may have
    // changed), so that the next attempt's read is sent even when the last
    // request went unanswered.
    timer_.start(session_.responseTimeoutMs() + 500);
    deviceId_ = session_.deviceId();
    session_.read();
}

void FreshRead::onReading(const QByteArray& frame)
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
