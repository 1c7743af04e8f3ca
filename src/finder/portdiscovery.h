#pragma once

#include <QString>

#include <functional>
#include <utility>
#include <vector>

class QSettings;

// The serial ports present on this machine, and which COM numbers of the
// window lead to them.
struct PresentPort {
    QString systemLocation; // /dev/ttyUSB0, COM3
    // What the program opens and maps: on Linux the /dev/serial/by-id link of
    // the adapter where one exists, which survives a move to another socket.
    QString stablePath;
    QString description;
    QString manufacturer;
    QString serialNumber;
    int vendorId = -1; // -1: not a USB device, or not known
    int productId = -1;
};

namespace PortDiscovery {

// The COM list holds 1..20.
inline constexpr int LastComNumber = 20;

std::vector<PresentPort> presentPorts();

// A USB serial adapter (or another device the system can name).
bool isAdapter(const PresentPort& port);
// An on-board port that reports nothing of a device behind it (/dev/ttyS0 on
// most PCs): seldom where a meter is, and a slow first port to scan.
bool likelyNoDevice(const PresentPort& port);

// The by-id link in byIdFolder that leads to systemLocation, else systemLocation.
QString stablePath(const QString& systemLocation, const QString& byIdFolder = QStringLiteral("/dev/serial/by-id"));

// Two names of one device: a link and its target, or the same name.
bool sameDevice(const QString& a, const QString& b);

// The COM numbers 1..20 that the settings map to a device, with it, in order;
// none on Windows, where nothing is mapped.
std::vector<std::pair<int, QString>> mappedPorts(const QSettings& settings);

// The COM numbers 1..20 whose device (portDeviceName) is this device.
std::vector<int> comNumbersFor(const QString& device, const QSettings& settings);

// The COM number a device found by the finder gets: on Windows the number of
// its COMn name; elsewhere a number that leads to it already (a mapping
// before a default name), else the lowest unmapped number whose default
// device /dev/ttyUSB<n-1> does not exist. 0 when there is none.
int comNumberToUse(const QString& device, const QSettings& settings,
                   const std::function<bool(const QString&)>& exists = {});

// Makes COM number n lead to device for good: writes ports/COMn (not on
// Windows, where the number is the device's own name). True when it leads there.
bool mapComNumber(int n, const QString& device, QSettings& settings);

// Lines for a tooltip: each present port with what is known of it and the COM
// numbers that lead to it; a line saying none are present when so.
QString presentPortsText(const std::vector<PresentPort>& ports, const QSettings& settings);
QString presentPortsText(const QSettings& settings);

} // namespace PortDiscovery
