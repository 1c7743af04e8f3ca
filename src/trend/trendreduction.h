#pragma once

#include "trend/trendhistory.h"
#include "trend/trendview.h"

#include <array>
#include <cstdint>
#include <vector>

// A point handed to the chart: milliseconds since the epoch (a column's
// middle) and a value.
struct TrendPoint {
    double timeMs = 0;
    double value = 0;
    bool operator==(const TrendPoint&) const = default;
};

// A stretch without readings, drawn as a band over the curves so that no line
// crosses it; from and to are column edges.
struct TrendGap {
    double fromMs = 0;
    double toMs = 0;
    bool operator==(const TrendGap&) const = default;
};

// The readouts beside a curve: of the visible samples with a value.
struct TrendStats {
    std::uint32_t count = 0;
    double latest = 0;
    double min = 0;
    double max = 0;
    double mean = 0;
    bool operator==(const TrendStats&) const = default;
};

struct TrendReduction {
    // Per channel at most two points per pixel column, in time order: the
    // column's minimum and maximum, or its one value when they are equal.
    std::array<std::vector<TrendPoint>, TrendChannelCount> points;
    std::array<TrendStats, TrendChannelCount> stats{};
    std::vector<TrendGap> gaps;
};

// Reduces the samples in range to what its pixel columns can show. The cost
// grows with the number of columns and only logarithmically with the samples.
TrendReduction reduceTrend(const TrendHistory& history, const TrendRange& range);

// The sample whose readings the mouse at timeMs points at: the nearer of its
// two neighbours, but across a gap or beyond either end only one within
// toleranceMs. end() when there is none.
std::uint64_t trendSampleNear(const TrendHistory& history, std::int64_t timeMs, std::int64_t toleranceMs);
