#pragma once

#include <cstdint>

class TrendHistory;

// The spans the window offers, shortest first.
enum class TrendSpan { OneMinute, TenMinutes, OneHour, EightHours, Day, All };
inline constexpr int TrendSpanCount = 6;

// 0 for All: that span is the history's own length.
std::int64_t trendSpanMs(TrendSpan span);

// The visible time range, cut into pixel columns of whole milliseconds. The
// columns sit on a fixed grid (multiples of columnMs since the epoch), so a
// sample stays in its column while the view follows the newest ones.
struct TrendRange {
    std::int64_t startMs = 0;
    std::int64_t columnMs = 1;
    int columns = 0;

    std::int64_t endMs() const { return startMs + columnMs * columns; }
    bool operator==(const TrendRange&) const = default;
};

// Which span is shown and whether the view follows the newest sample or is
// held at the moment "暂停" was pressed. Samples keep coming either way.
class TrendView {
public:
    TrendSpan span() const { return span_; }
    void setSpan(TrendSpan span) { span_ = span; }

    bool paused() const { return paused_; }
    // Holds the view where it is at nowMs; pausing again changes nothing.
    void pause(std::int64_t nowMs);
    // Back to following the newest sample.
    void resume() { paused_ = false; }

    // The range to draw at nowMs across columns pixel columns. Following, it
    // ends at the later of nowMs and the newest sample; paused, at the moment
    // of the pause. All starts at the oldest kept sample.
    TrendRange range(std::int64_t nowMs, const TrendHistory& history, int columns) const;

private:
    TrendSpan span_ = TrendSpan::TenMinutes;
    bool paused_ = false;
    std::int64_t heldEndMs_ = 0;
};
