#pragma once

#include <QObject>
#include <QTimer>

// A timer driven by one setting, its period in milliseconds. Assigning the
// period it already has does nothing, so a running timer keeps its phase;
// 0 stops it; any other value restarts it. Ticks come from the event loop and
// do not pile up after the thread was busy.
class PeriodTimer : public QObject {
    Q_OBJECT
public:
    explicit PeriodTimer(QObject* parent = nullptr);

    int period() const { return period_; }
    void setPeriod(int ms); // negative is taken as 0

signals:
    void tick();

private:
    QTimer timer_;
    int period_ = 0;
};
