// The finder on several ports at once: how long a meter at 9600 baud with an
// ID from 1 to 10 takes to be found on any of four ports, and a full scan of
// four silent ports against one.
// Usage: bench_finderports <meter-sim> [--ids N]
//   --ids N: the full scans cover IDs 1..N at all seven rates (default 20; 247 is the whole range)

#include "finder/parallelscan.h"
#include "finder/scanorder.h"
#include "scanbench.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {


// The finder's plan for a fresh window (ID 1 at 9600 baud) over these ports.
ScanPlan planFor(const std::vector<QString>& devices, int lastId)
{
    ScanPlan plan;
    for (const QString& device : devices)
        plan.ports.push_back({device, 0});
    plan.deviceIds = ScanOrder::deviceIds(1, 1, lastId);
    plan.bauds = ScanOrder::bauds(AllBauds);
    plan.tries = ScanOrder::tries(plan.deviceIds, plan.bauds, 9600, 1);
    plan.stopAtFirstFind = true;
    return plan;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: bench_finderports <meter-sim> [--ids N]\n");
        return 2;
    }
    const QString simPath = args.at(1);
    const qsizetype idsAt = args.indexOf(QStringLiteral("--ids"));
    const int lastId = idsAt > 0 && idsAt + 1 < args.size() ? std::clamp(args.at(idsAt + 1).toInt(), 1, 247) : 20;
    QTemporaryDir dir;
    QSettings settings(dir.filePath(QStringLiteral("finder.ini")), QSettings::IniFormat);
    ParallelScan scan(settings);

    std::vector<std::unique_ptr<Sim>> silent;
    for (int k = 0; k < 4; ++k) {
        silent.push_back(std::make_unique<Sim>());
        if (!silent.back()->start(simPath, {"--silent"}))
            return 1;
    }

    // A meter with ID 1, 5 or 10 at 9600 baud on each of the four places.
    qint64 worst = 0;
    int failures = 0;
    for (int id : {1, 5, 10}) {
        Sim meter;
        if (!meter.start(simPath, {"--baud", "9600", "--strict-baud", "--id", QString::number(id), "--frozen"}))
            return 1;
        for (int place = 0; place < 4; ++place) {
            std::vector<QString> devices;
            for (int k = 0, s = 0; k < 4; ++k)
                devices.push_back(k == place ? meter.device : silent[std::size_t(s++)]->device);
            const ScanPlan plan = planFor(devices, 247);
            MeterScanner::End end{};
            const qint64 took = runToEnd(scan, plan, &end);
            const bool ok = end == MeterScanner::End::Found && !scan.finds().empty()
                            && scan.finds().front().port.device == meter.device && scan.finds().front().deviceId == id
                            && scan.finds().front().baud == 9600;
            failures += ok ? 0 : 1;
            worst = std::max(worst, took);
            std::printf("meter ID %2d at 9600 on port %d of 4: %.2f s %s\n", id, place + 1, took / 1000.0,
                        ok ? "found" : "NOT FOUND");
            std::fflush(stdout);
        }
    }
    std::printf("find, worst of 12: %.2f s (goal 5 s), %d not found\n", worst / 1000.0, failures);

    // Full scans of silent ports: one, then four at once.
    qint64 one = 0;
    for (int ports : {1, 4}) {
        std::vector<QString> devices;
        for (int k = 0; k < ports; ++k)
            devices.push_back(silent[std::size_t(k)]->device);
        const ScanPlan plan = planFor(devices, lastId);
        MeterScanner::End end{};
        const qint64 took = runToEnd(scan, plan, &end);
        const qint64 floor = ScanOrder::triesFloorMs(plan.tries);
        if (ports == 1)
            one = took;
        std::printf("full scan of %d silent port%s, IDs 1..%d x 7 rates (%zu tries each): %.2f s; floor of one port %.2f s",
                    ports, ports > 1 ? "s" : "", lastId, plan.tries.size(), took / 1000.0, floor / 1000.0);
        if (ports > 1)
            std::printf("; %.3f x one port (goal 1.1)", double(took) / double(one));
        std::printf("; %d combinations done, %s\n", scan.combinationsDone(),
                    end == MeterScanner::End::Completed ? "completed" : "NOT COMPLETED");
        std::fflush(stdout);
    }
    return failures == 0 ? 0 : 1;
}
