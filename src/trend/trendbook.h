#pragma once

#include "trend/trendhistory.h"

#include <cstddef>
#include <map>
#include <memory>
#include <vector>

// A trend history per meter of the line. The meters share one bound: with k
// meters each keeps shareOf(bound, k) of their newest samples, so the memory
// of them all stays below what one history of the whole bound may take. A
// meter's history begins with its first sample; when one more meter begins,
// the longer histories are cut to the new share (their newest samples kept).
//
// The shown meter's samples are always in the one object shown(), so that a
// window can hold it by reference; showing another meter exchanges contents
// (no copy).
class TrendBook {
public:
    explicit TrendBook(std::size_t bound = TrendHistory::DefaultCapacity);

    // Each meter's capacity when k meters have a history: the bound divided
    // among them, in whole chunks (below a chunk in whole blocks of 1024),
    // never more than the bound altogether.
    static std::size_t shareOf(std::size_t bound, std::size_t meters);

    void append(int deviceId, std::int64_t timeMs, const TrendValues& values);
    // A meter without a history yet has nothing to break.
    void markGap(int deviceId);
    // The line was lost or closed: every meter's readings break here.
    void markGapAll();

    void show(int deviceId);
    int shownMeter() const { return shown_; }
    TrendHistory& shown() { return shownHistory_; }
    const TrendHistory& shown() const { return shownHistory_; }

    // The history of a meter (null when it has none), shown or not.
    const TrendHistory* history(int deviceId) const;
    // Meters with a history, in ascending order.
    std::vector<int> meters() const;
    std::size_t bound() const { return bound_; }
    std::size_t memoryBytes() const;

private:
    TrendHistory* historyOf(int deviceId);
    // Cuts every history to the share of this many meters.
    void shareAmong(std::size_t meters);

    std::size_t bound_;
    int shown_ = 0;
    // Whether the shown meter has begun a history (shownHistory_ is its).
    bool shownBegun_ = false;
    TrendHistory shownHistory_;
    std::map<int, std::unique_ptr<TrendHistory>> others_;
};
