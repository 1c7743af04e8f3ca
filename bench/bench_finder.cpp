// The meter finder's figures: a full scan of one silent port against the sum
// of its waits, the time to find the simulated meter at 38400 baud and ID 17
// in the default order, and how long stop() takes to end a scan.
// Usage: bench_finder <meter-sim> [--quick] [--stop-only]
//   --quick: 25 IDs for the full scan; --stop-only: only the stop figure, 100 scans

#include "finder/meterscanner.h"
#include "finder/scanorder.h"
#include "scanbench.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {


ScanPlan defaultPlan(const QString& device, int lastId)
{
    ScanPlan plan;
    plan.ports = {{device, 0}};
    plan.deviceIds = ScanOrder::deviceIds(1, 1, lastId); // the window shows ID 1 at first
    plan.bauds = ScanOrder::bauds(AllBauds);
    plan.stopAtFirstFind = true;
    return plan;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: bench_finder <meter-sim> [--quick]\n");
        return 2;
    }
    const QString simPath = args.at(1);
    const bool quick = args.contains(QStringLiteral("--quick"));
    const bool stopOnly = args.contains(QStringLiteral("--stop-only"));
    QTemporaryDir dir;
    // The settings live in a temporary folder, so a run leaves the user's own alone. The order of
    // declaration matters: the scanner is destroyed first, then the settings, then the folder.
    QSettings settings(dir.filePath(QStringLiteral("finder.ini")), QSettings::IniFormat);
    MeterScanner scanner(settings);

    if (!stopOnly) {
        const int ids = quick ? 25 : ScanOrder::LastDeviceId;
        Sim sim;
        if (!sim.start(simPath, {"--silent"}))
            return 1;
        // Nothing answers on a silent port, so stopAtFirstFind does not cut this scan short.
        const ScanPlan plan = defaultPlan(sim.device, ids);
        const qint64 floor = ScanOrder::portFloorMs(plan.deviceIds.size(), plan.bauds);
        const qint64 took = runToEnd(scanner, plan);
        std::printf("full scan, silent port, %d IDs x %zu rates: %.1f s; floor (sum of waits) %.1f s; "
                    "ratio %.3f; %d combinations\n",
                    ids, plan.bauds.size(), took / 1000.0, floor / 1000.0, double(took) / double(floor),
                    scanner.combinationsDone());
    }
    if (!stopOnly) {
        Sim sim;
        if (!sim.start(simPath, {"--baud", "38400", "--strict-baud", "--id", "17", "--frozen"}))
            return 1;
        // With seven rates, 16 * 7 + 5 = 117 waits pass before ID 17 is asked at 38400.
        const ScanPlan plan = defaultPlan(sim.device, ScanOrder::LastDeviceId);
        MeterScanner::End end{};
        const qint64 took = runToEnd(scanner, plan, &end);
        // The waits before the find: 16 IDs at every rate, then 9600..19200 at ID 17.
        const qint64 before = ScanOrder::portFloorMs(16, plan.bauds) + ScanOrder::portFloorMs(1, {9600, 2400, 4800, 14400, 19200});
        // The empty() test must stay ahead of both front() calls.
        const bool ok = end == MeterScanner::End::Found && !scanner.finds().empty()
            && scanner.finds().front().baud == 38400 && scanner.finds().front().deviceId == 17;
        std::printf("find meter-sim --baud 38400 --id 17, default order: %.2f s (%s after %d combinations); "
                    "waits before it %.2f s\n",
                    took / 1000.0, ok ? "found" : "NOT FOUND", scanner.combinationsDone(), before / 1000.0);
    }
    {
        Sim sim;
        if (!sim.start(simPath, {"--silent"}))
            return 1;
        std::vector<double> stops;
        const int rounds = stopOnly ? 100 : 20;
        // The delays run from 200 ms to 200 + 37 * 19 = 903 ms and repeat after 20 rounds, so 100
        // scans use each one five times.
        for (int round = 0; round < rounds; ++round) {
            QEventLoop settle;
            scanner.start(defaultPlan(sim.device, ScanOrder::LastDeviceId));
            // Stop at a different point of a wait each time.
            QTimer::singleShot(200 + 37 * (round % 20), &settle, &QEventLoop::quit);
            settle.exec();
            bool ended = false;
            // Connected before stop(), so an end announced from within stop() is caught too.
            const auto c = QObject::connect(&scanner, &MeterScanner::finished, [&] { ended = true; });
            QElapsedTimer took;
            took.start();
            scanner.stop();
            while (!ended)
                QCoreApplication::processEvents();
            stops.push_back(took.nsecsElapsed() / 1e6);
            // The lambda refers to this round's ended, so it must not outlive the round.
            QObject::disconnect(c);
        }
        // Sorted so that positions serve as percentiles: of 20 values, index 10 is the median and
        // index 18 the 90th.
        std::sort(stops.begin(), stops.end());
        std::printf("stop() to finished, %d scans: median %.2f ms, 90th %.2f ms, max %.2f ms\n", rounds,
                    stops[stops.size() / 2], stops[stops.size() * 9 / 10], stops.back());
    }
    return 0;
}
