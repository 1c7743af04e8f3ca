#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

// A timer driven by one setting, its period in milliseconds. Assigning the
// period it already has does nothing, so a running timer keeps its phase;
// 0 stops it; any other value restarts it. Ticks come from the event loop and
// do not pile up after the thread was busy.
//
// While held (an answer is arriving) it does not fire at all; a tick that
// falls due meanwhile is handed to whoever releases it, so that the read it
// stands for goes out the moment the line is free instead of a timer's
// wake-up later.
class PeriodTimer : public QObject {
    Q_OBJECT
public:
    explicit PeriodTimer(QObject* parent = nullptr);

    int period() const { return period_; }
    void setPeriod(int ms); // negative is taken as 0

    void hold();
    bool isHeld() const { return held_; }
    // Ends a hold. True when a tick fell due meanwhile: it is not emitted, the
    // caller takes it, and the next one comes a period later. Otherwise the
    // timer goes on in its phase.
    bool release();

signals:
    void tick();

private:
    void onTimeout();
    void startUntilDue();

    QTimer timer_;
    QElapsedTimer clock_;
    int period_ = 0;
    qint64 dueMs_ = 0; // on clock_
    bool held_ = false;
};
