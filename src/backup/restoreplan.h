#pragma once

#include <cstdint>
#include <vector>

// Which registers a restore offers to write, and in what order.
namespace RestorePlan {

enum class Caution {
    None,
    DeviceAddress, // register 0: the meter answers at the new address afterwards
    OutputMode,    // register 27: anything but Modbus mode cuts the link
    Calibration,   // registers 23 and 33: their remarks say not to change them
    Measured,      // the meter itself keeps these up to date
};

Caution cautionFor(int address);

// Ticked at first: the file's value differs from the meter's, the register
// may be written at all (limit above 0), and it carries no caution.
bool tickedByDefault(int address, std::uint16_t fileValue, std::uint16_t meterValue, std::int32_t limit);

// Whether the file's value may be written at all: an address the meter
// would no longer answer at (0, the broadcast address, or above 247) never is.
bool mayWrite(int address, std::uint16_t fileValue);

// The ticked addresses in the order they are written: ascending, then
// register 27, then register 0.
std::vector<int> writeOrder(std::vector<int> ticked);

} // namespace RestorePlan
