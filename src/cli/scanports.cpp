/*
 * Builds lists of ports, either from the devices present and the mapping in the settings or from a
 * comma-separated text, and words a port for display. Both lists pair a device with a COM number,
 * 0 meaning it has none, and compare devices with sameDevice() so that one device is entered once.
 */
#include "cli/scanports.h"

#include "finder/portdiscovery.h"
#include "serial/portname.h"

#include <QRegularExpression>
#include <QSettings>
#include <QStringList>

#include <algorithm>

namespace ScanPorts {

std::vector<ScanPort> listed(const QSettings& settings)
{
    std::vector<ScanPort> ports;
    const auto isListed = [&](const QString& device) {
        return std::any_of(ports.begin(), ports.end(),
                           [&](const ScanPort& known) { return PortDiscovery::sameDevice(known.device, device); });
    };
    for (const PresentPort& present : PortDiscovery::presentPorts()) {
        // Checked against the list built so far, so two paths to one device give one entry.
        if (isListed(present.stablePath))
            continue;
        const std::vector<int> numbers = PortDiscovery::comNumbersFor(present.stablePath, settings);
        ports.push_back({present.stablePath, numbers.empty() ? 0 : numbers.front()});
    }
    // Comes after the present ports, so their entries win. Two numbers mapped to one absent device
    // leave just the first.
    for (const auto& [n, mapped] : PortDiscovery::mappedPorts(settings)) {
        if (!isListed(mapped))
            ports.push_back({mapped, n});
    }
    return ports;
}

bool parse(const QString& list, const QSettings& settings, std::vector<ScanPort>& ports, QString& bad)
{
    static const QRegularExpression comNumber(QStringLiteral("^(?:COM)?([0-9]{1,3})$"),
                                              QRegularExpression::CaseInsensitiveOption);
    ports.clear();
    for (const QString& raw : list.split(QLatin1Char(','))) {
        const QString item = raw.trimmed();
        const QRegularExpressionMatch number = comNumber.match(item);
        ScanPort port;
        // "COM0" fits the pattern but fails the test for at least 1, and the next branch excludes
        // matches, so it ends as a bad item. So does the empty item in "3,,4".
        if (number.hasMatch() && number.captured(1).toInt() >= 1) {
            port.comNumber = number.captured(1).toInt();
            port.device = portDeviceName(port.comNumber, settings);
        } else if (!item.isEmpty() && !number.hasMatch()) {
            port.device = item;
            const std::vector<int> numbers = PortDiscovery::comNumbersFor(item, settings);
            port.comNumber = numbers.empty() ? 0 : numbers.front();
        } else {
            // ports still holds the items taken before this one, so the caller should not use it
            // after false.
            bad = item;
            return false;
        }
        // "3,COM3" gives one port; the first mention keeps its place.
        const bool twice = std::any_of(ports.begin(), ports.end(), [&](const ScanPort& known) {
            return PortDiscovery::sameDevice(known.device, port.device);
        });
        if (!twice)
            ports.push_back(port);
    }
    return true;
}

QString name(const ScanPort& port)
{
    return port.comNumber > 0 ? QStringLiteral("COM%1 → %2").arg(port.comNumber).arg(port.device) : port.device;
}

} // namespace ScanPorts
