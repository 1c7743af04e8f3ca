// The traffic monitor's cost to reading: the real window reading back to back
// (the next read goes out from the event loop as soon as the previous table
// rendered, a reply was discarded or went unanswered) with the monitor closed
// and open, in alternating phases.
//
//   bench_monitor DEVICE SECONDS ROUNDS [closed]
//
// ("closed": only the closed phases, for counting the capture's instructions
// under callgrind)
// prints one line per phase:
//   phase=closed|open seconds=S rendered=N per_second=R stall_ms=M lines=N
// where stall_ms is the longest lateness of a 5 ms timer (how long the event
// loop was busy at a stretch) and lines the monitor's kept lines.

#include "app/appstate.h"
#include "console/mainwindow.h"
#include "monitor/linkmonitor.h"
#include "monitor/monitorwindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

struct Phase {
    bool open = false;
    qint64 rendered = 0;
    double seconds = 0;
    double stallMs = 0;
};

// Runs the event loop for ms, counting the tables rendered meanwhile.
Phase measure(MainWindow& window, bool open, int ms)
{
    Phase phase;
    phase.open = open;
    qint64 rendered = 0;
    const auto counting = QObject::connect(&window, &MainWindow::tableRendered, [&] { ++rendered; });
    QElapsedTimer wall;
    QElapsedTimer sinceTick;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(5);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        phase.stallMs = std::max(phase.stallMs, double(sinceTick.nsecsElapsed()) / 1e6 - 5.0);
        sinceTick.start();
    });
    wall.start();
    sinceTick.start();
    tick.start();
    while (wall.elapsed() < ms)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    tick.stop();
    QObject::disconnect(counting);
    phase.rendered = rendered;
    phase.seconds = double(wall.nsecsElapsed()) / 1e9;
    return phase;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s DEVICE SECONDS ROUNDS\n", argv[0]);
        return 2;
    }
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    QApplication app(argc, argv);
    {
        QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("QRVL_PM4"));
        settings.setValue(QStringLiteral("ports/COM1"), QString::fromLocal8Bit(argv[1]));
    }
    const int ms = int(std::atof(argv[2]) * 1000);
    const int rounds = std::atoi(argv[3]);
    const bool closedOnly = argc > 4 && std::strcmp(argv[4], "closed") == 0;

    AppState state;
    MainWindow window(state);
    window.show();
    window.串口号->setCurrentIndex(window.串口号->findText(QStringLiteral("1")));
    window.波特率->setCurrentIndex(window.波特率->findText(QStringLiteral("115200")));
    window.联机按钮->click();
    const auto readNext = [&window] { QTimer::singleShot(0, &window, [&window] { window.readRegisters(); }); };
    QObject::connect(&window, &MainWindow::tableRendered, readNext);
    QObject::connect(&window, &MainWindow::replyDiscarded, readNext);
    QObject::connect(&window, &MainWindow::answerOverdue, readNext);
    window.readRegisters();
    measure(window, false, 1000); // warm-up

    for (int round = 0; round < rounds; ++round) {
        for (const bool open : {false, true}) {
            if (open && closedOnly)
                continue;
            if (open)
                window.linkMonitor->openMonitor();
            const Phase p = measure(window, open, ms);
            const std::size_t lines = window.linkMonitor->capture().frames().size();
            if (open)
                window.linkMonitor->monitorWindow()->close();
            std::printf("phase=%s seconds=%.3f rendered=%lld per_second=%.2f stall_ms=%.1f lines=%zu\n",
                        open ? "open" : "closed", p.seconds, static_cast<long long>(p.rendered),
                        double(p.rendered) / p.seconds, p.stallMs, lines);
            std::fflush(stdout);
        }
    }
    return 0;
}
