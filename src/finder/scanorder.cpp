/*
 * Works out what a scan tries and how long it waits, in functions that keep no state between
 * calls. bauds() and deviceIds() turn a choice into an ordered list without repeats, and tries()
 * crosses two such lists into one sequence. answerTimeoutUs() gives the wait for one try, and the
 * floor functions add those waits up.
 */
#include "finder/scanorder.h"

#include "modbus/modbuswire.h"

#include <algorithm>

namespace ScanOrder {

namespace {

// The IDs a meter is most often set to, after the one the window shows.
constexpr int CommonIdsUpTo = 10;
constexpr std::int64_t BitsPerByte = 10; // start, 8 data, stop

} // namespace

std::vector<int> deviceIds(int current, int from, int to)
{
    // A range wholly outside the limits shrinks to the nearer end, so 300..400 becomes 247..247
    // and one ID is still tried. A reversed range inside them gives an empty list.
    from = std::clamp(from, FirstDeviceId, LastDeviceId);
    to = std::clamp(to, FirstDeviceId, LastDeviceId);
    std::vector<int> order;
    if (from > to)
        return order;
    // Indexed by the ID itself, so slot 0 stays unused.
    std::vector<bool> taken(std::size_t(LastDeviceId + 1), false);
    const auto take = [&](int id) {
        if (id >= from && id <= to && !taken[std::size_t(id)]) {
            taken[std::size_t(id)] = true;
            order.push_back(id);
        }
    };
    take(current);
    for (int id = FirstDeviceId; id <= CommonIdsUpTo; ++id)
        take(id);
    for (int id = from; id <= to; ++id)
        take(id);
    return order;
}

std::vector<Try> idByIdTries(const std::vector<int>& deviceIds, const std::vector<int>& bauds)
{
    std::vector<Try> order;
    order.reserve(deviceIds.size() * bauds.size());
    for (int id : deviceIds)
        for (int baud : bauds)
            order.push_back({baud, id});
    return order;
}

std::vector<Try> tries(const std::vector<int>& deviceIds, const std::vector<int>& bauds, int rememberedBaud,
                       int rememberedId)
{
    const auto has = [](const std::vector<int>& list, int value) {
        return std::find(list.begin(), list.end(), value) != list.end();
    };
    std::vector<Try> order;
    order.reserve(deviceIds.size() * bauds.size());
    // Skips a pair whose rate or ID is not in the lists, so a remembered rate that was not ticked
    // adds nothing. A pair already placed keeps its earlier position.
    const auto take = [&](Try t) {
        if (has(bauds, t.baud) && has(deviceIds, t.deviceId) && std::find(order.begin(), order.end(), t) == order.end())
            order.push_back(t);
    };
    take({rememberedBaud, rememberedId});
    for (int id = FirstDeviceId; id <= CommonIdsUpTo; ++id)
        take({FirstBaud, id});
    for (const Try& t : idByIdTries(deviceIds, bauds))
        take(t);
    return order;
}

std::vector<int> bauds(const std::vector<int>& ticked)
{
    std::vector<int> order;
    if (std::find(ticked.begin(), ticked.end(), FirstBaud) != ticked.end())
        order.push_back(FirstBaud);
    // Rates of zero or less are dropped, and a 9600 already in front is passed over as a
    // duplicate.
    for (int baud : ticked) {
        if (baud > 0 && std::find(order.begin(), order.end(), baud) == order.end())
            order.push_back(baud);
    }
    return order;
}

std::int64_t answerTimeoutUs(int baud)
{
    // Without a usable rate there is nothing to divide by, so only the slack remains.
    if (baud <= 0)
        return AnswerSlackMs * 1000LL;
    // With an 8-byte request and the 89-byte reply this is 970 bits: at 9600 baud 101042 µs, with
    // the slack 151042 µs, which answerTimeoutMs() rounds up to 152.
    const std::int64_t bits = BitsPerByte * (ModbusWire::RequestLength + ModbusWire::ReplyLength);
    // Rounded up: a wait is never shorter than the line needs.
    return (bits * 1000000LL + baud - 1) / baud + AnswerSlackMs * 1000LL;
}

int answerTimeoutMs(int baud)
{
    return static_cast<int>((answerTimeoutUs(baud) + 999) / 1000);
}

std::int64_t portFloorMs(std::size_t idCount, const std::vector<int>& bauds)
{
    // Each wait is rounded to milliseconds before the sum, as in triesFloorMs(), so both agree on
    // a full crossing.
    std::int64_t perId = 0;
    for (int baud : bauds)
        perId += answerTimeoutMs(baud);
    return perId * static_cast<std::int64_t>(idCount);
}

std::int64_t triesFloorMs(const std::vector<Try>& tries)
{
    std::int64_t sum = 0;
    for (const Try& t : tries)
        sum += answerTimeoutMs(t.baud);
    return sum;
}

} // namespace ScanOrder
