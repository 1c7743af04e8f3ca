#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

// The four quantities the trend draws, in the order of its strips.
enum class TrendChannel { Voltage, Current, Power, Temperature };
inline constexpr int TrendChannelCount = 4;

using TrendValues = std::array<float, TrendChannelCount>;

// One reading: wall-clock milliseconds since the epoch and the four signed,
// scaled values; a NaN value is a quantity the reading could not show.
struct TrendSample {
    std::int64_t timeMs = 0;
    TrendValues values{};
};

// What a run of consecutive samples holds for one channel.
struct TrendChannelSummary {
    float min = 0;
    float max = 0;
    double sum = 0;
    std::uint32_t count = 0; // samples with a value
    // The (first) minimum comes no later than the (first) maximum, so that a
    // pixel column can draw its two points in the order they happened.
    bool minFirst = true;

    // Adds a run that follows this one in time.
    void add(const TrendChannelSummary& later);
    void add(float value);
};

struct TrendSummary {
    std::array<TrendChannelSummary, TrendChannelCount> channels{};

    void add(const TrendSummary& later);
    void add(const TrendSample& sample);
};

// The bounded history of every reading since the start, oldest first. Samples
// are numbered from 0 for the run; once the bound is reached the oldest go.
// Beside the samples it keeps a min/max/sum pyramid over blocks of 32, 32^2, ...
// samples, so summarising any run costs a few hundred steps however long the
// run is, and the gaps (disconnected, no answer) between samples.
class TrendHistory {
public:
    // About 19 days at one reading a second; with the pyramid and a gap behind
    // every sample the history stays below 64 MB (maxMemoryBytes()).
    static constexpr std::size_t ChunkSamples = 16384;
    static constexpr std::size_t DefaultCapacity = 100 * ChunkSamples;
    static constexpr std::size_t BlockFactor = 32;

    // Capacity is rounded up to whole chunks; one below a chunk (a share of
    // the bound among many meters) to whole blocks of BlockFactor^2.
    explicit TrendHistory(std::size_t capacity = DefaultCapacity);
    ~TrendHistory();
    TrendHistory(const TrendHistory&) = delete;
    TrendHistory& operator=(const TrendHistory&) = delete;
    TrendHistory(TrendHistory&&) noexcept;
    TrendHistory& operator=(TrendHistory&&) noexcept;

    // Times never run backwards here: a sample older than the newest (the wall
    // clock was set back) is taken at the newest sample's time.
    void append(std::int64_t timeMs, const TrendValues& values);
    // The next sample does not join the newest one: a line is not drawn between them.
    void markGap();

    std::size_t capacity() const { return capacity_; }
    bool empty() const { return begin_ == end_; }
    std::size_t size() const { return static_cast<std::size_t>(end_ - begin_); }
    // Sample numbers: the oldest kept, and one past the newest.
    std::uint64_t begin() const { return begin_; }
    std::uint64_t end() const { return end_; }
    const TrendSample& at(std::uint64_t n) const;
    // Changes with every append and every new gap, for redrawing only on news.
    std::uint64_t version() const { return version_; }

    // The first kept sample at or after timeMs (end() if none).
    std::uint64_t lowerBound(std::int64_t timeMs) const;
    // The samples [from, to), both within [begin(), end()].
    TrendSummary summarize(std::uint64_t from, std::uint64_t to) const;

    // Gaps by the number of the sample after them: gap g lies between samples
    // g - 1 and g, and g == end() is a gap after the newest sample. Only gaps
    // with both sides' first sample kept, begin() < g <= end(), are held.
    std::size_t gapCount() const { return gaps_.size(); }
    // The first gap g >= n, or 0 when there is none.
    std::uint64_t firstGapFrom(std::uint64_t n) const;
    bool gapBefore(std::uint64_t n) const;

    // What the history holds now, and the most it can hold at this capacity.
    std::size_t memoryBytes() const;
    static std::size_t maxMemoryBytes(std::size_t capacity);

private:
    // A ring of T allocated a chunk at a time, so memory follows the run length.
    template <typename T> class ChunkedRing;

    std::size_t capacity_;
    std::unique_ptr<ChunkedRing<TrendSample>> samples_;
    // levels_[k] summarises blocks of BlockFactor^(k+1) samples.
    std::vector<std::unique_ptr<ChunkedRing<TrendSummary>>> levels_;
    std::vector<std::uint64_t> blockSizes_;
    std::deque<std::uint64_t> gaps_;
    std::uint64_t begin_ = 0;
    std::uint64_t end_ = 0;
    std::uint64_t version_ = 0;
};
