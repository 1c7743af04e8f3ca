/*
 * Works out the time window to draw as a start, a column width in milliseconds and a column count.
 * The start is a multiple of the width, so column edges stay put while the window moves at an
 * unchanged width. Pausing holds the window's end, which range() then uses instead of the clock.
 */
#include "trend/trendview.h"

#include "trend/trendhistory.h"

#include <algorithm>

namespace {

constexpr std::int64_t MinuteMs = 60 * 1000;

// Rounds down to a multiple of step, also for times before the epoch.
std::int64_t floorTo(std::int64_t value, std::int64_t step)
{
    const std::int64_t q = value / step;
    // Division truncates towards zero: -5 / 10 is 0, and q - 1 makes it -10.
    return (value % step != 0 && value < 0 ? q - 1 : q) * step;
}

} // namespace

std::int64_t trendSpanMs(TrendSpan span)
{
    switch (span) {
    case TrendSpan::OneMinute:
        return MinuteMs;
    case TrendSpan::TenMinutes:
        return 10 * MinuteMs;
    case TrendSpan::OneHour:
        return 60 * MinuteMs;
    case TrendSpan::EightHours:
        return 8 * 60 * MinuteMs;
    case TrendSpan::Day:
        return 24 * 60 * MinuteMs;
    case TrendSpan::All:
        break;
    }
    return 0;
}

void TrendView::pause(std::int64_t nowMs)
{
    // A repeated pause keeps the first held end.
    if (paused_)
        return;
    paused_ = true;
    heldEndMs_ = nowMs;
}

TrendRange TrendView::range(std::int64_t nowMs, const TrendHistory& history, int columns) const
{
    TrendRange range;
    range.columns = std::max(columns, 1);
    std::int64_t endMs = nowMs;
    if (paused_)
        endMs = heldEndMs_;
    else if (!history.empty())
        endMs = std::max(endMs, history.at(history.end() - 1).timeMs);

    std::int64_t spanMs = trendSpanMs(span_);
    std::int64_t oldestMs = endMs - MinuteMs;
    if (span_ == TrendSpan::All) {
        if (!history.empty())
            oldestMs = std::min(history.at(history.begin()).timeMs, endMs);
        // One column spare: the grid may start up to a column before the oldest.
        spanMs = std::max<std::int64_t>(endMs - oldestMs, 1);
        // Rounded up over one column fewer: 100 ms in 11 columns gives 109 / 10 = 10 ms.
        range.columnMs = std::max<std::int64_t>(1, (spanMs + range.columns - 2) / std::max(range.columns - 1, 1));
        range.startMs = floorTo(oldestMs, range.columnMs);
        return range;
    }
    // Rounded up so that the columns cover the whole span.
    range.columnMs = std::max<std::int64_t>(1, (spanMs + range.columns - 1) / range.columns);
    // The column holding endMs is the last one.
    range.startMs = floorTo(endMs, range.columnMs) + range.columnMs - range.columnMs * range.columns;
    return range;
}
