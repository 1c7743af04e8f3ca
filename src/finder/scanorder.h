#pragma once

#include <cstdint>
#include <vector>

// The order in which the meter finder tries device IDs and baud rates, and how
// long it waits for each answer. No Qt: the rules are tested as tables.
namespace ScanOrder {

inline constexpr int FirstDeviceId = 1;
inline constexpr int LastDeviceId = 247;
// The rate a meter leaves the factory with, so it goes first.
inline constexpr int FirstBaud = 9600;
// Beyond the answer's own time on the line: the meter's turnaround and the
// adapter's latency.
inline constexpr int AnswerSlackMs = 50;

// IDs from..to (clamped to 1..247) in the order tried: the current one first
// when it is inside, then 1..10, then the rest upwards; each once.
std::vector<int> deviceIds(int current, int from, int to);

// One read request of a scan: a rate and a device ID.
struct Try {
    int baud = 0;
    int deviceId = 0;
    bool operator==(const Try&) const = default;
};

// Every ID at every rate, each once, in the order one port tries them: the
// window's own setting (rememberedBaud, rememberedId) first, then the common
// ones (9600 baud with IDs 1..10), then the rest, ID by ID (in the order of
// deviceIds), each at every rate (in the order of bauds). A meter left at the
// factory's rate with a low address is so found within a dozen tries.
std::vector<Try> tries(const std::vector<int>& deviceIds, const std::vector<int>& bauds, int rememberedBaud,
                       int rememberedId);

// Every ID at every rate, ID by ID: the order without the common ones first.
std::vector<Try> idByIdTries(const std::vector<int>& deviceIds, const std::vector<int>& bauds);

// The ticked baud rates in the order tried: 9600 first, the others in the
// order given; each once.
std::vector<int> bauds(const std::vector<int>& ticked);

// How long one combination waits after its request was written: the request
// and the full 89-byte reply on the line at baud (10 bits a byte), plus the
// slack. The request is counted because "written" means handed to the
// driver, not sent: at 2400 baud it still needs 33 ms on the wire.
std::int64_t answerTimeoutUs(int baud);
int answerTimeoutMs(int baud); // rounded up

// The sum of the waits of every combination of ids × bauds on one port: what
// a scan of a silent port cannot beat.
std::int64_t portFloorMs(std::size_t idCount, const std::vector<int>& bauds);
// The same for a list of tries.
std::int64_t triesFloorMs(const std::vector<Try>& tries);

} // namespace ScanOrder
