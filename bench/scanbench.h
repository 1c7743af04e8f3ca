#pragma once

// What the finder's benchmarks share: meter-sim as a child process and a scan
// run to its end.

#include "finder/meterscanner.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <vector>

// The seven rates of the window's list.
inline const std::vector<int> AllBauds{2400, 4800, 9600, 14400, 19200, 38400, 115200};

// meter-sim on a pseudo-terminal; device is the path it printed.
struct Sim {
    QProcess process;
    QString device;
    bool start(const QString& program, const QStringList& arguments)
    {
        process.start(program, arguments);
        if (!process.waitForStarted(5000) || !process.waitForReadyRead(5000))
            return false;
        device = QString::fromUtf8(process.readLine()).trimmed();
        return device.startsWith(QLatin1Char('/'));
    }
    ~Sim()
    {
        process.terminate();
        if (!process.waitForFinished(5000))
            process.kill();
    }
};

// Runs plan on scan (a MeterScanner or a ParallelScan) until it ends; the
// milliseconds it took, -1 when it did not start. end, when given, says how.
template <typename Scan>
qint64 runToEnd(Scan& scan, const ScanPlan& plan, MeterScanner::End* end = nullptr)
{
    QEventLoop loop;
    const auto c = QObject::connect(&scan, &Scan::finished, &loop, [&](MeterScanner::End e) {
        if (end)
            *end = e;
        loop.quit();
    });
    QElapsedTimer took;
    took.start();
    if (!scan.start(plan))
        return -1;
    loop.exec();
    QObject::disconnect(c);
    return took.elapsed();
}
