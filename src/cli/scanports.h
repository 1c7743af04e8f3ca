#pragma once

#include "finder/meterscanner.h"

#include <QString>

#include <vector>

class QSettings;

// The ports of `scan` and `ports`: the finder's list of them, and a list
// typed on the command line.
namespace ScanPorts {

// As the finder lists them: each port present (by its stable path), then the
// COM numbers mapped in the settings to a device not among them
// (pseudo-terminals, adapters not plugged in now).
std::vector<ScanPort> listed(const QSettings& settings);

// "3,COM4,/dev/ttyUSB1": COM numbers through the settings' mapping, or device
// paths. False, with the bad item in bad, when one is neither.
bool parse(const QString& list, const QSettings& settings, std::vector<ScanPort>& ports, QString& bad);

// "COM3 → /dev/ttyUSB2", or the device alone.
QString name(const ScanPort& port);

} // namespace ScanPorts
