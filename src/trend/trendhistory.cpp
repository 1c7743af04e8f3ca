/*
 * Stores samples in a ring and, beside it, one ring of block summaries per level, so that a long
 * run can be summarised from few pieces. append() numbers samples by a counter that only grows,
 * and the number modulo the ring's length gives the slot, so old entries are overwritten and not
 * moved. Each sample also goes into its current block at each level, from which summarize() later
 * takes whole blocks. Gaps are kept apart in a sorted deque, which append() trims at the old end.
 */
#include "trend/trendhistory.h"

#include <algorithm>
#include <cmath>

void TrendChannelSummary::add(const TrendChannelSummary& later)
{
    // The 0 in min and max of an empty run is no reading and must not be compared.
    if (later.count == 0)
        return;
    if (count == 0) {
        *this = later;
        return;
    }
    // Ties stay with the earlier run: the first minimum and the first maximum.
    const bool minFromLater = later.min < min;
    const bool maxFromLater = later.max > max;
    // If only one extreme comes from the later run, that one is second. Joining 3..5 with a later
    // 4..9 keeps the minimum 3 and takes the maximum 9, so minFirst becomes true. If both come
    // from the later run, its own order holds; if neither does, nothing changes.
    if (minFromLater != maxFromLater)
        minFirst = maxFromLater;
    else if (minFromLater)
        minFirst = later.minFirst;
    if (minFromLater)
        min = later.min;
    if (maxFromLater)
        max = later.max;
    sum += later.sum;
    count += later.count;
}

void TrendChannelSummary::add(float value)
{
    // A NaN would spoil the sum for good, so count can be smaller than the number of samples in
    // the run.
    if (std::isnan(value))
        return;
    add(TrendChannelSummary{value, value, value, 1, true});
}

void TrendSummary::add(const TrendSummary& later)
{
    for (int c = 0; c < TrendChannelCount; ++c)
        channels[c].add(later.channels[c]);
}

void TrendSummary::add(const TrendSample& sample)
{
    for (int c = 0; c < TrendChannelCount; ++c)
        channels[c].add(sample.values[c]);
}

template <typename T> class TrendHistory::ChunkedRing {
public:
    // The number of chunks is rounded up: 1602 slots in chunks of 1024 need 2. chunks_ is computed
    // from chunk_, so the members must stay declared in this order.
    ChunkedRing(std::size_t slots, std::size_t chunk)
        : slots_(slots)
        , chunk_(std::min(slots, chunk))
        , chunks_((slots + chunk_ - 1) / chunk_)
    {
    }

    // Only for numbers already written through slot(): the chunk of an untouched slot is still
    // null.
    const T& at(std::uint64_t n) const
    {
        const std::size_t i = static_cast<std::size_t>(n % slots_);
        return chunks_[i / chunk_][i % chunk_];
    }

    T& slot(std::uint64_t n)
    {
        const std::size_t i = static_cast<std::size_t>(n % slots_);
        auto& chunk = chunks_[i / chunk_];
        if (!chunk)
            chunk = std::make_unique<T[]>(chunk_);
        return chunk[i % chunk_];
    }

    std::size_t allocatedBytes() const
    {
        const auto held = std::count_if(chunks_.begin(), chunks_.end(), [](const auto& c) { return bool(c); });
        return static_cast<std::size_t>(held) * chunk_ * sizeof(T);
    }

    // Must round as the constructor does, since maxMemoryBytes() builds its bound on it.
    static std::size_t maxBytes(std::size_t slots, std::size_t chunk)
    {
        const std::size_t c = std::min(slots, chunk);
        return (slots + c - 1) / c * c * sizeof(T);
    }

private:
    std::size_t slots_;
    std::size_t chunk_;
    std::vector<std::unique_ptr<T[]>> chunks_;
};

namespace {

// Rounds up and never gives 0: 20000 becomes two chunks, 32768, and 1500 becomes two blocks of
// 1024, 2048.
std::size_t roundedCapacity(std::size_t capacity)
{
    constexpr std::size_t Block = TrendHistory::BlockFactor * TrendHistory::BlockFactor;
    if (capacity < TrendHistory::ChunkSamples)
        return std::max<std::size_t>(1, (capacity + Block - 1) / Block) * Block;
    const std::size_t chunks = std::max<std::size_t>(1, (capacity + TrendHistory::ChunkSamples - 1) / TrendHistory::ChunkSamples);
    return chunks * TrendHistory::ChunkSamples;
}

// Blocks that can be alive at once at one level: the kept samples may start and
// end inside a block.
std::size_t levelSlots(std::size_t capacity, std::uint64_t blockSize)
{
    // For example, 2048 samples from 1000 to 3047 touch the three blocks 0, 1 and 2 of 1024, one
    // more than the division gives.
    return static_cast<std::size_t>(capacity / blockSize + 2);
}

// Summaries are small next to the samples; their chunks need not be as long.
constexpr std::size_t SummaryChunk = 1024;

std::vector<std::uint64_t> blockSizesFor(std::size_t capacity)
{
    std::vector<std::uint64_t> sizes;
    // The default capacity of 1638400 gives four levels: 32, 1024, 32768 and 1048576.
    for (std::uint64_t size = TrendHistory::BlockFactor; size <= capacity; size *= TrendHistory::BlockFactor)
        sizes.push_back(size);
    return sizes;
}

} // namespace

TrendHistory::TrendHistory(std::size_t capacity)
    : capacity_(roundedCapacity(capacity))
    , samples_(std::make_unique<ChunkedRing<TrendSample>>(capacity_, ChunkSamples))
    , blockSizes_(blockSizesFor(capacity_))
{
    for (const std::uint64_t size : blockSizes_)
        levels_.push_back(std::make_unique<ChunkedRing<TrendSummary>>(levelSlots(capacity_, size), SummaryChunk));
}

// Defaulted here and not in the class, because deleting a ring needs the full definition of
// ChunkedRing.
TrendHistory::~TrendHistory() = default;
// A history moved from has lost its rings but keeps its counters, so it must be assigned anew
// before it is used again.
TrendHistory::TrendHistory(TrendHistory&&) noexcept = default;
TrendHistory& TrendHistory::operator=(TrendHistory&&) noexcept = default;

void TrendHistory::append(std::int64_t timeMs, const TrendValues& values)
{
    // When full, the oldest number is given up before its slot is overwritten below. A gap at the
    // new begin_ has lost the sample in front of it and goes too.
    if (size() == capacity_) {
        ++begin_;
        while (!gaps_.empty() && gaps_.front() <= begin_)
            gaps_.pop_front();
    }
    // Keeps the times in ascending order, which the binary search in lowerBound() depends on.
    if (!empty())
        timeMs = std::max(timeMs, at(end_ - 1).timeMs);

    const std::uint64_t n = end_;
    TrendSample& sample = samples_->slot(n);
    sample.timeMs = timeMs;
    sample.values = values;
    for (std::size_t k = 0; k < levels_.size(); ++k) {
        const std::uint64_t size = blockSizes_[k];
        TrendSummary& block = levels_[k]->slot(n / size);
        // The slot may still hold a block from an earlier round of the ring, so a block's first
        // sample clears it.
        if (n % size == 0)
            block = TrendSummary{};
        block.add(sample);
    }
    ++end_;
    ++version_;
}

void TrendHistory::markGap()
{
    // Repeated calls between two samples leave one gap, so gaps_ stays strictly ascending for the
    // searches below.
    if (empty() || (!gaps_.empty() && gaps_.back() == end_))
        return;
    gaps_.push_back(end_);
    ++version_;
}

const TrendSample& TrendHistory::at(std::uint64_t n) const
{
    return samples_->at(n);
}

std::uint64_t TrendHistory::lowerBound(std::int64_t timeMs) const
{
    std::uint64_t low = begin_;
    std::uint64_t high = end_;
    // Samples before low are earlier than timeMs and those from high on are not, so among equal
    // times the first is found.
    while (low < high) {
        const std::uint64_t middle = low + (high - low) / 2;
        if (at(middle).timeMs < timeMs)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

TrendSummary TrendHistory::summarize(std::uint64_t from, std::uint64_t to) const
{
    TrendSummary summary;
    from = std::max(from, begin_);
    to = std::min(to, end_);
    // From 30 to 100 this takes samples 30 and 31, the blocks from 32 and 64, and then samples 96
    // to 99.
    std::uint64_t n = from;
    while (n < to) {
        // The largest whole block that starts here and ends inside the run.
        std::size_t level = levels_.size();
        while (level > 0) {
            const std::uint64_t size = blockSizes_[level - 1];
            if (n % size == 0 && n + size <= to)
                break;
            --level;
        }
        if (level == 0) {
            summary.add(at(n));
            ++n;
        } else {
            const std::uint64_t size = blockSizes_[level - 1];
            summary.add(levels_[level - 1]->at(n / size));
            n += size;
        }
    }
    return summary;
}

std::uint64_t TrendHistory::firstGapFrom(std::uint64_t n) const
{
    const auto it = std::lower_bound(gaps_.begin(), gaps_.end(), n);
    // 0 cannot be a real gap: markGap() ignores an empty history, so the lowest gap number is 1.
    return it == gaps_.end() ? 0 : *it;
}

bool TrendHistory::gapBefore(std::uint64_t n) const
{
    return std::binary_search(gaps_.begin(), gaps_.end(), n);
}

std::size_t TrendHistory::memoryBytes() const
{
    std::size_t bytes = sizeof(*this) + samples_->allocatedBytes() + gaps_.size() * sizeof(std::uint64_t);
    for (const auto& level : levels_)
        bytes += level->allocatedBytes();
    return bytes;
}

std::size_t TrendHistory::maxMemoryBytes(std::size_t capacity)
{
    const std::size_t rounded = roundedCapacity(capacity);
    std::size_t bytes = sizeof(TrendHistory) + ChunkedRing<TrendSample>::maxBytes(rounded, ChunkSamples);
    // Counts each ring as if all its chunks were allocated.
    for (const std::uint64_t size : blockSizesFor(rounded))
        bytes += ChunkedRing<TrendSummary>::maxBytes(levelSlots(rounded, size), SummaryChunk);
    // At most one gap per kept sample; the deque's blocks add an eighth at worst.
    bytes += (rounded + 1) * sizeof(std::uint64_t) * 9 / 8;
    return bytes;
}
