// The measurement log's cost per line, without a line or a window:
//
//   bench_log lines FOLDER COUNT    starts a log in FOLDER and writes COUNT
//       tables (the voltage and current changing in each), then stops it;
//       prints "lines=N ns_per_line=T syncs=N bytes=N"
//
// Run under callgrind, the inclusive cost of MeasurementLog::writeTable over
// COUNT is the instructions per logged line (the write itself is the kernel's).

#include "record/measurementlog.h"
#include "link/linetime.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>

#include <array>
#include <cstdio>
#include <cstring>

namespace {

// The simulated meter's start values.
constexpr std::array<std::uint16_t, 42> StartValues{1, 0, 515, 1248, 1500, 253, 187, 950, 123, 1000, 144, 9500, 1460,
                                                    1050, 5000, 0, 600, 0, 0, 0, 10, 125, 50, 10240, 1000, 100, 0, 2,
                                                    0, 1, 0, 0, 0, 32768, 3, 49320, 356, 502, 5385, 7171, 1234, 0};

QByteArray frameOf(std::array<std::uint16_t, 42> values)
{
    QByteArray frame(89, '\0');
    frame[0] = 1;
    frame[1] = 3;
    frame[2] = 84;
    for (int r = 0; r < 42; ++r) {
        frame[3 + 2 * r] = char(values[std::size_t(r)] >> 8);
        frame[4 + 2 * r] = char(values[std::size_t(r)] & 0xFF);
    }
    return frame; // the log takes a checked frame; the CRC is not looked at again
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 4 || std::strcmp(argv[1], "lines") != 0) {
        std::fprintf(stderr, "usage: bench_log lines FOLDER COUNT\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[2]);
    const int count = std::atoi(argv[3]);

    // Prepared first, so that only the log is timed.
    std::vector<QByteArray> frames;
    for (int n = 0; n < 64; ++n) {
        auto values = StartValues;
        values[3] = std::uint16_t(1200 + n);
        values[4] = std::uint16_t(1500 + 7 * n);
        frames.push_back(frameOf(values));
    }

    MeasurementLog log;
    if (!log.start(folder)) {
        std::fprintf(stderr, "%s\n", log.failure().toUtf8().constData());
        return 1;
    }
    QElapsedTimer timer;
    timer.start();
    for (int n = 0; n < count; ++n)
        log.writeTable(frames[std::size_t(n) % frames.size()], lineTimeNowUs());
    const qint64 ns = timer.nsecsElapsed();
    const QString path = log.filePath();
    const auto syncs = log.syncCount();
    log.stop();
    if (!log.failure().isEmpty() || log.lineCount() != std::uint64_t(count)) {
        std::fprintf(stderr, "%s\n", log.failure().toUtf8().constData());
        return 1;
    }
    std::printf("lines=%d ns_per_line=%.0f syncs=%llu bytes=%lld\n", count, double(ns) / count,
                static_cast<unsigned long long>(syncs), static_cast<long long>(QFileInfo(path).size()));
    return 0;
}
