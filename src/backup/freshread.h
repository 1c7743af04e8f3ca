#pragma once

#include <QByteArray>
#include <QObject>
#include <QTimer>

class MainWindow;

// One reading of the meter taken now: asks the window for a read through its
// own read path and waits, in the event loop, for the next table it renders.
// A read that gets no table is asked again a few times, since the window
// sends nothing while the previous request still waits for its answer.
class FreshRead final : public QObject {
    Q_OBJECT
public:
    static constexpr int Attempts = 3;

    explicit FreshRead(MainWindow& window, QObject* parent = nullptr);

    void start();
    void cancel();
    bool running() const { return running_; }

signals:
    // The checked 89-byte frame of the table rendered after start().
    void finished(const QByteArray& frame);
    void failed();

private:
    void attempt();
    void onTableRendered(const QByteArray& frame);
    void onTimeout();

    MainWindow& window_;
    QTimer timer_;
    int attempts_ = 0;
    bool running_ = false;
};
