#pragma once

#include <QByteArray>
#include <QObject>
#include <QTimer>

class LineSession;

// One reading of the meter taken now: asks the session for a read and waits,
// in the event loop, for the next table it reads of the device it asked (other
// meters on the line may be polled meanwhile). A read that gets no table
// is asked again a few times, since a session whose last request went
// unanswered sends the next only once the response timeout has passed.
class FreshRead final : public QObject {
    Q_OBJECT
public:
    static constexpr int Attempts = 3;

    explicit FreshRead(LineSession& session, QObject* parent = nullptr);

    void start();
    void cancel();
    bool running() const { return running_; }

signals:
    // The checked 89-byte frame of the table rendered after start().
    void finished(const QByteArray& frame);
    void failed();

private:
    void attempt();
    void onReading(const QByteArray& frame);
    void onTimeout();

    LineSession& session_;
    QTimer timer_;
    int attempts_ = 0;
    int deviceId_ = 0;
    bool running_ = false;
};
