/*
 * Keeps each meter's samples in one of two places, the shown meter's in shownHistory_ and the
 * others' in others_, and never one meter in both. append() begins a history with a meter's first
 * sample and then cuts those above the new share, while show() exchanges the contents of the two
 * places. A cut history numbers its samples from 0 again, so sample numbers must not be kept
 * across a cut.
 */
#include "trend/trendbook.h"

#include <algorithm>

namespace {

// The newest samples of from, and its gaps among them, in a history of capacity.
TrendHistory newestOf(const TrendHistory& from, std::size_t capacity)
{
    TrendHistory to(capacity);
    // With end() at 5000, 5000 samples kept and a capacity of 2048, copying starts at sample 2952.
    const std::uint64_t first = from.end() - std::min<std::uint64_t>(from.size(), to.capacity());
    for (std::uint64_t n = first; n < from.end(); ++n) {
        if (n > first && from.gapBefore(n))
            to.markGap();
        const TrendSample& sample = from.at(n);
        to.append(sample.timeMs, sample.values);
    }
    // A gap after the newest sample is still open and must part it from the next one.
    if (from.gapBefore(from.end()))
        to.markGap();
    return to;
}

} // namespace

TrendBook::TrendBook(std::size_t bound)
    : bound_(shareOf(bound, 1))
    , shownHistory_(bound_)
{
}

std::size_t TrendBook::shareOf(std::size_t bound, std::size_t meters)
{
    constexpr std::size_t Block = TrendHistory::BlockFactor * TrendHistory::BlockFactor;
    const std::size_t share = bound / std::max<std::size_t>(meters, 1);
    // Rounded down, since TrendHistory rounds up: 1638400 for 3 meters is 546133 each, cut to 33
    // chunks or 540672 samples.
    if (share >= TrendHistory::ChunkSamples)
        return share / TrendHistory::ChunkSamples * TrendHistory::ChunkSamples;
    return std::max(share / Block, std::size_t(1)) * Block;
}

TrendHistory* TrendBook::historyOf(int deviceId)
{
    if (deviceId == shown_)
        return shownBegun_ ? &shownHistory_ : nullptr;
    const auto it = others_.find(deviceId);
    return it == others_.end() ? nullptr : it->second.get();
}

const TrendHistory* TrendBook::history(int deviceId) const
{
    return const_cast<TrendBook*>(this)->historyOf(deviceId);
}

void TrendBook::append(int deviceId, std::int64_t timeMs, const TrendValues& values)
{
    // 0 means that no meter is shown yet; the first to report then becomes the shown one.
    if (shown_ == 0)
        shown_ = deviceId;
    TrendHistory* history = historyOf(deviceId);
    if (!history) {
        if (deviceId == shown_) {
            shownBegun_ = true;
            history = &shownHistory_;
        } else {
            history = others_.emplace(deviceId, std::make_unique<TrendHistory>(bound_)).first->second.get();
        }
        // meters() already counts the new meter. The cut assigns into the existing objects, so the
        // pointer history stays valid.
        shareAmong(meters().size());
    }
    history->append(timeMs, values);
}

void TrendBook::shareAmong(std::size_t meters)
{
    const std::size_t share = shareOf(bound_, meters);
    if (shownHistory_.capacity() > share)
        shownHistory_ = newestOf(shownHistory_, share);
    for (auto& [id, history] : others_)
        if (history->capacity() > share)
            *history = newestOf(*history, share);
}

void TrendBook::markGap(int deviceId)
{
    if (TrendHistory* history = historyOf(deviceId))
        history->markGap();
}

void TrendBook::markGapAll()
{
    if (shownBegun_)
        shownHistory_.markGap();
    for (auto& [id, history] : others_)
        history->markGap();
}

void TrendBook::show(int deviceId)
{
    if (deviceId == shown_ || deviceId <= 0)
        return;
    // Park the shown meter's samples (when it has any) and bring the other's in.
    std::unique_ptr<TrendHistory> parked;
    if (shownBegun_)
        parked = std::make_unique<TrendHistory>(std::move(shownHistory_));
    const auto it = others_.find(deviceId);
    if (it != others_.end()) {
        shownHistory_ = std::move(*it->second);
        others_.erase(it);
        shownBegun_ = true;
    } else {
        // shownBegun_ still speaks of the meter being parked, so meters() counts that one, and the
        // 1 stands for the meter to come.
        shownHistory_ = TrendHistory(shareOf(bound_, meters().size() + 1));
        shownBegun_ = false;
    }
    // Parked under the old id, so shown_ may change only after this.
    if (parked)
        others_.emplace(shown_, std::move(parked));
    shown_ = deviceId;
}

std::vector<int> TrendBook::meters() const
{
    std::vector<int> ids;
    for (const auto& [id, history] : others_)
        ids.push_back(id);
    // others_ is sorted and lacks the shown id: 1 and 3 with 2 shown give 1, 2, 3.
    if (shownBegun_)
        ids.insert(std::upper_bound(ids.begin(), ids.end(), shown_), shown_);
    return ids;
}

std::size_t TrendBook::memoryBytes() const
{
    std::size_t bytes = shownHistory_.memoryBytes();
    for (const auto& [id, history] : others_)
        bytes += history->memoryBytes();
    return bytes;
}
