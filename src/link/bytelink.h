#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

// A line to one or more meters: whatever carries the bytes (a serial port, a
// socket, memory in the tests). Received bytes come from the event loop, in
// order, with the line time (link/linetime.h) at which the last of them was
// read; a receiver that keeps them copies them, since a link may hand over a
// view of its own buffer.
class ByteLink : public QObject {
    Q_OBJECT
public:
    enum class OpenFailure { None, Missing, Busy, NoPermission, Configuration, Other };

    using QObject::QObject;
    ~ByteLink() override = default;

    // True when the link is open and bytes can go out.
    virtual bool open() = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;

    // Returns once the bytes are handed to the line, true when they were.
    // They go out only after the line has been quiet, in both directions,
    // for quietUs (a serial line: the silence that ends the frame before, so
    // every meter on the line sees it end).
    virtual bool send(const QByteArray& bytes, qint64 quietUs) = 0;
    // As send(), but returns at once: true when the link took the bytes to
    // send. bytesSent says when they went out, before any byte received
    // after them, or sendFailed that they could not. A link whose send() does
    // not wait may keep this default.
    virtual bool enqueue(const QByteArray& bytes, qint64 quietUs) { return send(bytes, quietUs); }

    // The time one character takes on the line (10 bits), 0 where the line
    // has no character time of its own (a socket).
    virtual qint64 charTimeUs() const = 0;
    // Whether received bytes are handed over only once a reply is whole or
    // the line has gone quiet, not as they come: then no byte of an answer
    // shows before the request and the whole reply have crossed the line.
    virtual bool handsOverWholeReplies() const { return false; }

    // Why the last open() failed, as a fact and in the system's words.
    virtual OpenFailure lastOpenFailure() const = 0;
    virtual QString lastOpenError() const = 0;
    // What the link leads to, for the operator: a device path, an address.
    virtual QString deviceName() const = 0;

signals:
    void received(const QByteArray& bytes, qint64 lineTimeUs);
    // Bytes handed to the line, with the line time they were handed over.
    void bytesSent(const QByteArray& bytes, qint64 lineTimeUs);
    // Bytes taken by enqueue() that could not be written.
    void sendFailed(const QByteArray& bytes);
    // The line went away while open (an adapter unplugged). The link has
    // closed itself already; emitted once per loss.
    void deviceLost();
    // Bytes came faster than they could be taken and some were dropped:
    // total is how many since the link opened.
    void inputDropped(qint64 total);
};
