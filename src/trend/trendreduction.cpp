#include "trend/trendreduction.h"

#include <algorithm>
#include <cmath>

namespace {

// Recent samples without a value in a channel are skipped when looking for its
// latest value; beyond this many the latest is taken from further back no more.
constexpr std::uint64_t LatestSearchLimit = 256;

void addColumnPoints(std::vector<TrendPoint>& points, double timeMs, const TrendChannelSummary& c)
{
    if (c.count == 0)
        return;
    if (c.min == c.max) {
        points.push_back({timeMs, c.min});
        return;
    }
    points.push_back({timeMs, c.minFirst ? c.min : c.max});
    points.push_back({timeMs, c.minFirst ? c.max : c.min});
}

void addGap(std::vector<TrendGap>& gaps, double fromMs, double toMs)
{
    if (fromMs >= toMs)
        return;
    if (!gaps.empty() && gaps.back().toMs >= fromMs) {
        gaps.back().toMs = std::max(gaps.back().toMs, toMs);
        return;
    }
    gaps.push_back({fromMs, toMs});
}

// The gaps between visible samples, and those whose stretch reaches into the
// range, as bands from the column after the sample before the gap to the
// column of the sample after it.
void collectGaps(const TrendHistory& history, const TrendRange& range, std::uint64_t first, std::uint64_t last,
                 TrendReduction& out)
{
    const double start = double(range.startMs);
    const double end = double(range.endMs());
    auto columnEdge = [&](std::int64_t timeMs, std::int64_t offset) {
        return range.startMs + ((timeMs - range.startMs) / range.columnMs + offset) * range.columnMs;
    };
    // Gap g lies between samples g - 1 and g: it shows when g - 1 is before the
    // range's end and g (if any) is not before its start.
    std::uint64_t g = history.firstGapFrom(std::max<std::uint64_t>(first, history.begin() + 1));
    while (g != 0 && g - 1 < last) {
        const std::int64_t before = history.at(g - 1).timeMs;
        const bool trailing = g == history.end();
        const std::int64_t after = trailing ? range.endMs() : std::min(history.at(g).timeMs, range.endMs());
        const double fromMs = before < range.startMs ? start : double(columnEdge(before, 1));
        const double toMs = after >= range.endMs() ? end : double(columnEdge(after, 0));
        addGap(out.gaps, fromMs, std::min(toMs, end));
        if (after >= range.endMs())
            break;
        // Later gaps with both sides in the column of sample g cannot be drawn.
        g = history.firstGapFrom(std::max(g + 1, history.lowerBound(columnEdge(after, 1))));
    }
}

double latestValue(const TrendHistory& history, std::uint64_t first, std::uint64_t last, int channel)
{
    for (std::uint64_t n = last, steps = 0; n > first && steps < LatestSearchLimit; --n, ++steps) {
        const float v = history.at(n - 1).values[static_cast<std::size_t>(channel)];
        if (!std::isnan(v))
            return v;
    }
    return std::nan("");
}

} // namespace

TrendReduction reduceTrend(const TrendHistory& history, const TrendRange& range)
{
    TrendReduction out;
    if (history.empty() || range.columns <= 0 || range.columnMs <= 0)
        return out;
    const std::uint64_t first = history.lowerBound(range.startMs);
    const std::uint64_t last = history.lowerBound(range.endMs());

    TrendSummary all;
    std::uint64_t from = first;
    for (int column = 0; column < range.columns && from < last; ++column) {
        const std::int64_t columnStart = range.startMs + std::int64_t(column) * range.columnMs;
        // Skip empty columns at once: the next sample says where it lands.
        const std::int64_t nextTime = history.at(from).timeMs;
        if (nextTime >= columnStart + range.columnMs) {
            column = int((nextTime - range.startMs) / range.columnMs) - 1;
            continue;
        }
        const std::uint64_t to = std::min(history.lowerBound(columnStart + range.columnMs), last);
        const TrendSummary summary = history.summarize(from, to);
        const double middle = double(columnStart) + double(range.columnMs) / 2;
        for (int c = 0; c < TrendChannelCount; ++c)
            addColumnPoints(out.points[static_cast<std::size_t>(c)], middle, summary.channels[static_cast<std::size_t>(c)]);
        all.add(summary);
        from = to;
    }

    for (int c = 0; c < TrendChannelCount; ++c) {
        const TrendChannelSummary& s = all.channels[static_cast<std::size_t>(c)];
        TrendStats& stats = out.stats[static_cast<std::size_t>(c)];
        stats.count = s.count;
        if (s.count == 0)
            continue;
        stats.min = s.min;
        stats.max = s.max;
        stats.mean = s.sum / s.count;
        stats.latest = latestValue(history, first, last, c);
    }
    collectGaps(history, range, first, last, out);
    return out;
}

std::uint64_t trendSampleNear(const TrendHistory& history, std::int64_t timeMs, std::int64_t toleranceMs)
{
    const std::uint64_t none = history.end();
    if (history.empty())
        return none;
    const std::uint64_t after = history.lowerBound(timeMs);
    const bool hasAfter = after < history.end();
    const bool hasBefore = after > history.begin();
    const bool joined = hasBefore && hasAfter && !history.gapBefore(after);
    auto distance = [&](std::uint64_t n) {
        const std::int64_t d = history.at(n).timeMs - timeMs;
        return d < 0 ? -d : d;
    };
    std::uint64_t best = none;
    if (hasBefore)
        best = after - 1;
    if (hasAfter && (best == none || distance(after) < distance(best)))
        best = after;
    if (!joined && distance(best) > toleranceMs)
        return none;
    return best;
}
