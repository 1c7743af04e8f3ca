// Opens the window and its traffic monitor, reads the simulated meter on COM1
// a few times (its faults make some replies bad), writes one register, sends
// the password, and saves a picture of the monitor. Used by
// scripts/monitor-screenshot.sh; not a test.
#include "app/appstate.h"
#include "console/mainwindow.h"
#include "monitor/linkmonitor.h"
#include "monitor/monitorwindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTest>

namespace {

// Waits until a read was answered one way or another.
void readOnce(MainWindow& window)
{
    const LinkCounters& c = window.linkMonitor->counters();
    const std::uint64_t before = c.rendered + c.discarded + c.timeouts;
    window.读取数据->click();
    QElapsedTimer clock;
    clock.start();
    while (c.rendered + c.discarded + c.timeouts == before && clock.elapsed() < 3000)
        QTest::qWait(20);
    QTest::qWait(150);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2)
        return 2;
    AppState state;
    MainWindow window(state);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 3;
    window.联机按钮->click();
    window.linkMonitor->openMonitor();
    MonitorWindow* monitor = window.linkMonitor->monitorWindow();
    monitor->resize(980, 420);
    if (!QTest::qWaitForWindowExposed(monitor))
        return 3;
    for (int i = 0; i < 5; ++i)
        readOnce(window);
    window.writeRegister(12, 1200);
    QTest::qWait(500);
    window.onSendPassword();
    QTest::qWait(300);
    for (int i = 0; i < 3; ++i)
        readOnce(window);
    QTest::qWait(MonitorWindow::QuietMs + 2 * MonitorWindow::RefreshMs);
    return monitor->grab().save(QString::fromLocal8Bit(argv[1])) ? 0 : 5;
}
