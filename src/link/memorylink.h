#pragma once

#include "link/bytelink.h"

#include <QByteArray>

#include <functional>
#include <vector>

// A link in memory, for the tests of what runs on a link: it records what is
// sent (with the silence asked for) and hands over whatever it is fed, from
// the event loop or at once.
class MemoryLink final : public ByteLink {
    Q_OBJECT
public:
    struct Sent {
        QByteArray bytes;
        qint64 quietUs = 0;
        qint64 lineTimeUs = 0;
    };

    explicit MemoryLink(QObject* parent = nullptr);

    bool open() override;
    void close() override;
    bool isOpen() const override { return open_; }
    bool send(const QByteArray& bytes, qint64 quietUs) override;
    // Records at once; with announceLater, says it went (or failed) from the
    // event loop, as a link with a writer of its own does.
    bool enqueue(const QByteArray& bytes, qint64 quietUs) override;
    qint64 charTimeUs() const override { return baud_ > 0 ? 10'000'000 / baud_ : 0; }
    OpenFailure lastOpenFailure() const override { return failure_; }
    QString lastOpenError() const override { return {}; }
    QString deviceName() const override { return QStringLiteral("memory"); }

    void setBaudRate(int baud) { baud_ = baud; }
    // The next open() fails with this (None: it succeeds).
    void failNextOpen(OpenFailure failure) { nextFailure_ = failure; }
    void setAnnounceLater(bool later) { announceLater_ = later; }
    // The next enqueued bytes are told as failed (with announceLater).
    void failNextWrite() { failNextWrite_ = true; }
    // Called for every send, after it is recorded: a test's meter answers here
    // (with feed(), from the event loop: never inside the sender's call).
    std::function<void(const QByteArray& bytes)> onSend;

    // Hands bytes over as the line would, now; lineTimeUs -1 takes the clock.
    void feed(const QByteArray& bytes, qint64 lineTimeUs = -1);
    // The same from the event loop, after the sender's call has returned.
    void feedLater(const QByteArray& bytes);
    // The line goes away as an unplugged adapter does.
    void lose();

    const std::vector<Sent>& sent() const { return sent_; }
    void clearSent() { sent_.clear(); }

private:
    bool open_ = false;
    int baud_ = 9600;
    OpenFailure failure_ = OpenFailure::None;
    OpenFailure nextFailure_ = OpenFailure::None;
    std::vector<Sent> sent_;
    bool announceLater_ = false;
    bool failNextWrite_ = false;
};
