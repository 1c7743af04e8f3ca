// The program as an operator runs it, offscreen: the window is created and
// shown the way main() does it, then the controls are clicked to connect to
// COM1 (mapped by the settings under XDG_CONFIG_HOME) and to read every
// second. With "empty" a bare window of the same size stands in, as the
// reference for what Qt alone costs.
//
//   bench_idle window|empty SECONDS
// Prints "main_ns=T shown_ns=T" (CLOCK_MONOTONIC at main() and at the first
// paint), then "cpu_s=S wall_s=S rss_kb=N hwm_kb=N rendered=N bad=N".

#include "app/appstate.h"
#include "console/mainwindow.h"
#include "modbus/replyassembly.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <sys/resource.h>

namespace {

long long monotonicNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

long statusKb(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qsizetype(std::strlen(field))).trimmed().split(' ').first().toLong();
    return -1;
}

// Notes the first paint of the window it watches.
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

void runFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

int main(int argc, char** argv)
{
    const long long mainAt = monotonicNs();
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s window|empty SECONDS\n", argv[0]);
        return 2;
    }
    const bool empty = std::strcmp(argv[1], "empty") == 0;
    const int seconds = std::atoi(argv[2]);

    QApplication app(argc, argv);
    AppState state;
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<QWidget> bare;
    QWidget* shown = nullptr;
    if (empty) {
        bare = std::make_unique<QWidget>();
        bare->resize(MainWindow::OuterWidth, MainWindow::OuterHeight);
        shown = bare.get();
    } else {
        window = std::make_unique<MainWindow>(state);
        shown = window.get();
    }
    FirstPaint paint;
    shown->installEventFilter(&paint);
    shown->show();
    while (paint.at == 0)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    std::printf("main_ns=%lld shown_ns=%lld\n", mainAt, paint.at);
    std::fflush(stdout);

    if (window) {
        window->串口号->setCurrentIndex(window->串口号->findText(QStringLiteral("1")));
        window->联机按钮->click();
        window->隔几秒->setText(QStringLiteral("1"));
        window->自动读取选择框->click();
    }

    const double cpuBefore = cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    runFor(seconds * 1000);
    const double cpu = cpuSeconds() - cpuBefore;
    const double wallSeconds = double(wall.nsecsElapsed()) / 1e9;

    const unsigned long long rendered = window ? window->assembly().renderedReplies : 0;
    const unsigned long long bad = window ? window->assembly().badReplies : 0;
    std::printf("cpu_s=%.3f wall_s=%.3f rss_kb=%ld hwm_kb=%ld rendered=%llu bad=%llu\n", cpu, wallSeconds,
        statusKb("VmRSS:"), statusKb("VmHWM:"), rendered, bad);
    return 0;
}
