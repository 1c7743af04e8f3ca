#include "backup/restoreplan.h"

#include "registers/editvalue.h"

#include <algorithm>

namespace RestorePlan {

Caution cautionFor(int address)
{
    switch (address) {
    case 0:
        return Caution::DeviceAddress;
    case 27:
        return Caution::OutputMode;
    case 23:
    case 33:
        return Caution::Calibration;
    // The menu step, register 2 (its low byte carries the current's sign),
    // the readings, the counters and the alarm and relay states: an old value
    // written back is overwritten at once, or flips a relay.
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
    case 7:
    case 8:
    case 11:
    case 28:
    case 29:
    case 34:
        return Caution::Measured;
    // Written from another meter's file they would make this meter that
    // one's twin on the network and in every record.
    case 35:
    case 36:
    case 37:
    case 38:
    case 39:
    case 40:
        return Caution::Identity;
    default:
        return Caution::None;
    }
}

bool tickedByDefault(int address, std::uint16_t fileValue, std::uint16_t meterValue, std::int32_t limit)
{
    return fileValue != meterValue && limit > 0 && cautionFor(address) == Caution::None;
}

bool mayWrite(int address, std::uint16_t fileValue, std::int32_t limit)
{
    return address != 0
           || (fileValue >= FirstUnicastAddress && fileValue <= LastUnicastAddress && fileValue <= limit);
}

std::int32_t writtenValue(std::uint16_t fileValue, std::int32_t limit)
{
    return std::max(0, std::min<std::int32_t>(fileValue, limit));
}

IdentityDifference identityDifference(const std::vector<SettingsFile::Entry>& file, const RegisterValues& meter)
{
    IdentityDifference difference;
    for (const SettingsFile::Entry& entry : file) {
        if (entry.address < 0 || entry.address >= int(meter.size()) || entry.raw == meter[std::size_t(entry.address)])
            continue;
        if (entry.address == 35 || entry.address == 36)
            difference.networkAddress = true;
        else if (entry.address == 37)
            difference.port = true;
        else if (entry.address >= 38 && entry.address <= 40)
            difference.serial = true;
    }
    return difference;
}

std::vector<int> writeOrder(std::vector<int> ticked)
{
    // The output mode may cut the link, so it goes after everything but the
    // address; the address goes last, since every request after it goes to
    // the new address.
    const auto rank = [](int address) { return address == 0 ? 2 : address == 27 ? 1 : 0; };
    std::sort(ticked.begin(), ticked.end(), [&](int a, int b) {
        if (rank(a) != rank(b))
            return rank(a) < rank(b);
        return a < b;
    });
    ticked.erase(std::unique(ticked.begin(), ticked.end()), ticked.end());
    return ticked;
}

} // namespace RestorePlan
