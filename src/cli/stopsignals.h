#pragma once

#include <QObject>

#include <memory>

class QSocketNotifier;
class QTimer;

// SIGINT and SIGTERM (Ctrl+C and Ctrl+Break on Windows) as an event of the
// event loop, so that a command that reads on until stopped can close its file
// as it would at the end of --duration. The handlers do nothing but hand the
// signal's number on; the default handlers come back with the destructor.
class StopSignals final : public QObject {
    Q_OBJECT
public:
    explicit StopSignals(QObject* parent = nullptr);
    ~StopSignals() override;

signals:
    void received(int signal);

private:
    void take();

    std::unique_ptr<QSocketNotifier> notifier_;
    std::unique_ptr<QTimer> poll_;
};
