#pragma once

#include "backup/registersnapshot.h"
#include "backup/settingsfile.h"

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
    Identity,      // 35 to 40: the network address and port, the serial number
};

Caution cautionFor(int address);

// Ticked at first: the file's value differs from the meter's, the register
// may be written at all (limit above 0), and it carries no caution.
bool tickedByDefault(int address, std::uint16_t fileValue, std::uint16_t meterValue, std::int32_t limit);

// Whether the file's value may be written at all: an address the meter
// would no longer answer at (0, the broadcast address, or above 247) never
// is, nor one above the register's limit, which a write would clamp to
// another meter's address.
bool mayWrite(int address, std::uint16_t fileValue, std::int32_t limit);

// What a write of the file's value carries: the value clamped to the
// register's write limit, as an edit of the row clamps it.
std::int32_t writtenValue(std::uint16_t fileValue, std::int32_t limit);

// The parts of a meter's identity in which the file and the meter differ;
// a part the file leaves out does not differ.
struct IdentityDifference {
    bool serial = false;         // 38 to 40
    bool networkAddress = false; // 35 and 36
    bool port = false;           // 37

    bool any() const { return serial || networkAddress || port; }
};

IdentityDifference identityDifference(const std::vector<SettingsFile::Entry>& file, const RegisterValues& meter);

// The ticked addresses in the order they are written: ascending, then
// register 27, then register 0.
std::vector<int> writeOrder(std::vector<int> ticked);

} // namespace RestorePlan
