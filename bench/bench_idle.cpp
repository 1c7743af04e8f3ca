// The reference for what Qt alone costs: a bare Qt Widgets window of the
// program's size, shown offscreen, idle for SECONDS.
//
//   bench_idle SECONDS
// Prints "shown_ns=T cpu_s=S wall_s=S hwm_kb=N" (CLOCK_MONOTONIC at the first paint).

#include "console/mainwindow.h"
#include "processstats.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <cstdio>

namespace {

class FirstPaint : public QObject {
public:
    long long at = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && at == 0)
            at = monotonicNs();
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s SECONDS\n", argv[0]);
        return 2;
    }
    const int seconds = std::atoi(argv[1]);
    QApplication app(argc, argv);
    QWidget bare;
    bare.resize(MainWindow::OuterWidth, MainWindow::ClientHeight);
    FirstPaint paint;
    bare.installEventFilter(&paint);
    bare.show();
    while (paint.at == 0)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);

    const double cpuBefore = cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    QEventLoop loop;
    QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
    loop.exec();
    std::printf("shown_ns=%lld cpu_s=%.4f wall_s=%.4f hwm_kb=%ld\n", paint.at, cpuSeconds() - cpuBefore,
        double(wall.nsecsElapsed()) / 1e9, statusKb("VmHWM:"));
    return 0;
}
