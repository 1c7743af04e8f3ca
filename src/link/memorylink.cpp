/*
 * Plays a line without hardware: sent bytes are recorded and announced, and fed bytes come out as
 * received. Deferred steps use a zero timer, so they run only once control is back in the event
 * loop. open_ gates sending, feeding and losing the line.
 */
#include "link/memorylink.h"

#include "link/linetime.h"

#include <QPointer>
#include <QTimer>

MemoryLink::MemoryLink(QObject* parent)
    : ByteLink(parent)
{
}

bool MemoryLink::open()
{
    // A failure set beforehand is used up by one open(); the next succeeds unless another is set.
    failure_ = nextFailure_;
    nextFailure_ = OpenFailure::None;
    open_ = failure_ == OpenFailure::None;
    return open_;
}

void MemoryLink::close()
{
    open_ = false;
}

bool MemoryLink::send(const QByteArray& bytes, qint64 quietUs)
{
    if (!open_)
        return false;
    const qint64 at = lineTimeNowUs();
    sent_.push_back({bytes, quietUs, at});
    emit bytesSent(bytes, at);
    if (onSend)
        onSend(bytes);
    return true;
}

bool MemoryLink::enqueue(const QByteArray& bytes, qint64 quietUs)
{
    if (!announceLater_)
        return send(bytes, quietUs);
    if (!open_)
        return false;
    // The failure is claimed now but told later, and bytes that fail never enter sent_.
    const bool fails = failNextWrite_;
    failNextWrite_ = false;
    if (!fails)
        sent_.push_back({bytes, quietUs, lineTimeNowUs()});
    QTimer::singleShot(0, this, [alive = QPointer<MemoryLink>(this), bytes, fails] {
        // A link closed before the timer fires reports neither success nor failure.
        if (!alive || !alive->open_)
            return;
        if (fails) {
            emit alive->sendFailed(bytes);
            return;
        }
        emit alive->bytesSent(bytes, lineTimeNowUs());
        if (alive->onSend)
            alive->onSend(bytes);
    });
    return true;
}

void MemoryLink::feed(const QByteArray& bytes, qint64 lineTimeUs)
{
    if (!open_ || bytes.isEmpty())
        return;
    emit received(bytes, lineTimeUs < 0 ? lineTimeNowUs() : lineTimeUs);
}

void MemoryLink::feedLater(const QByteArray& bytes)
{
    QTimer::singleShot(0, this, [alive = QPointer<MemoryLink>(this), bytes] {
        if (alive)
            alive->feed(bytes);
    });
}

void MemoryLink::lose()
{
    if (!open_)
        return;
    // Cleared before the signal, so a slot finds the link closed and may reopen it.
    open_ = false;
    emit deviceLost();
}
