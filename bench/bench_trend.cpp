// The trend window's cost with many samples in view, and the history's memory.
//
//   bench_trend redraw ROUNDS   one redraw (reduction, series, paint of the four
//                               strips) with 1,000 and with 1,000,000 samples
//                               in the 24 h view, the view moved one column
//                               between redraws so that every point is new;
//                               prints "samples=N redraw_us=a,b,... reduce_us=..."
//   bench_trend memory N        VmHWM and VmRSS before and after N samples
//                               have been added to a history of the default bound
//
// Run offscreen (QT_QPA_PLATFORM=offscreen); bench/trend.py runs both.

#include "trend/trendhistory.h"
#include "trend/trendreduction.h"
#include "trend/trendstrip.h"
#include "trend/trendwindow.h"
#include "processstats.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>

namespace {

constexpr std::int64_t DayMs = 24 * 3600 * 1000LL;

// A battery discharging with noise: every column has a different min and max.
void fill(TrendHistory& history, std::int64_t samples, std::int64_t endMs)
{
    std::mt19937 random(7);
    std::normal_distribution<float> noise(0, 0.02f);
    const double stepMs = double(DayMs) / double(samples);
    for (std::int64_t i = 0; i < samples; ++i) {
        const float t = float(i) / float(samples);
        const float v = 13.2f - 1.5f * t + noise(random);
        const float a = -2.0f + noise(random);
        history.append(endMs - DayMs + std::int64_t(double(i) * stepMs), {v, a, v * -a, 25 + 5 * t + noise(random)});
    }
}

QString list(const std::vector<double>& values)
{
    QStringList out;
    for (double v : values)
        out << QString::number(v, 'f', 1);
    return out.join(QLatin1Char(','));
}

int redraw(int rounds)
{
    const std::array<int, TrendChannelCount> decimals{2, 3, 1, 1};
    for (const std::int64_t samples : {std::int64_t(1000), std::int64_t(1'000'000)}) {
        TrendHistory history;
        std::int64_t now = 1'800'000'000'000LL;
        fill(history, samples, now);
        TrendWindow window(history, decimals, [] { return QString(); }, nullptr);
        window.setClock([&now] { return now; });
        window.resize(900, 680);
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            return 3;
        window.setSpan(TrendSpan::Day);
        QApplication::processEvents();
        std::vector<double> redraws;
        std::vector<double> reductions;
        std::size_t points = 0;
        for (int round = 0; round < rounds + 3; ++round) {
            now += window.drawnRange().columnMs;
            QElapsedTimer clock;
            clock.start();
            window.redraw();
            QApplication::processEvents();
            window.charts->repaint();
            const double us = double(clock.nsecsElapsed()) / 1e3;
            clock.restart();
            const TrendReduction r = reduceTrend(history, window.drawnRange());
            const double reduceUs = double(clock.nsecsElapsed()) / 1e3;
            points = r.points[0].size();
            if (round >= 3) { // the first ones warm the caches and the font engine
                redraws.push_back(us);
                reductions.push_back(reduceUs);
            }
        }
        std::printf("samples=%lld columns=%d points=%zu redraw_us=%s reduce_us=%s\n", static_cast<long long>(samples),
                    window.drawnRange().columns, points, qPrintable(list(redraws)), qPrintable(list(reductions)));
    }
    return 0;
}

int memory(std::int64_t samples)
{
    const long hwmBefore = statusKb("VmHWM:");
    const long rssBefore = statusKb("VmRSS:");
    TrendHistory history;
    for (std::int64_t i = 0; i < samples; ++i)
        history.append(i * 1000, {12.0f + float(i % 100) / 100, -1.5f, 18.0f, 25.0f});
    std::printf("samples=%lld hwm_before_kb=%ld hwm_after_kb=%ld rss_before_kb=%ld rss_after_kb=%ld "
                "history_bytes=%zu bound_bytes=%zu\n",
                static_cast<long long>(samples), hwmBefore, statusKb("VmHWM:"), rssBefore, statusKb("VmRSS:"),
                history.memoryBytes(), TrendHistory::maxMemoryBytes(TrendHistory::DefaultCapacity));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    if (std::strcmp(argv[1], "memory") == 0)
        return memory(std::atoll(argv[2]));
    QApplication app(argc, argv);
    if (std::strcmp(argv[1], "redraw") == 0)
        return redraw(std::atoi(argv[2]));
    return 2;
}
