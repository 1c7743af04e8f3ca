/*
 * Lists the serial ports of the machine and matches them with COM numbers 1 to 20. Outside Windows
 * a number leads to a device through the settings key ports/COMn or, without one, through the
 * default name portDeviceName() gives. sameDevice() is the comparison behind these lookups, so a
 * by-id link and the device node it points to count as one port. comNumberToUse() only picks a
 * number; mapComNumber() is what writes it to the settings.
 */
#include "finder/portdiscovery.h"

#include "serial/portname.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSerialPortInfo>
#include <QSettings>
#include <QStringList>

namespace PortDiscovery {

namespace {

// Gives the free functions here a tr() with the translation context PortDiscovery.
struct Texts {
    Q_DECLARE_TR_FUNCTIONS(PortDiscovery)
};

QString canonical(const QString& device)
{
    // The canonical path of a file that does not exist is empty. Falling back to the name keeps
    // two different absent devices from comparing as equal.
    const QString path = QFileInfo(device).canonicalFilePath();
    return path.isEmpty() ? device : path;
}

bool fileExists(const QString& path)
{
    return QFileInfo::exists(path);
}

} // namespace

std::vector<PresentPort> presentPorts()
{
    std::vector<PresentPort> ports;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        PresentPort port;
        port.systemLocation = info.systemLocation();
        port.stablePath = stablePath(port.systemLocation);
        port.description = info.description();
        port.manufacturer = info.manufacturer();
        port.serialNumber = info.serialNumber();
        // Qt returns 0 for an identifier it does not have, so the flag is asked first and -1 stays
        // as the mark for unknown.
        if (info.hasVendorIdentifier())
            port.vendorId = info.vendorIdentifier();
        if (info.hasProductIdentifier())
            port.productId = info.productIdentifier();
        ports.push_back(port);
    }
    return ports;
}

bool isAdapter(const PresentPort& port)
{
    return port.vendorId >= 0 || port.stablePath.startsWith(QStringLiteral("/dev/serial/by-id/"));
}

bool likelyNoDevice(const PresentPort& port)
{
    // All four conditions must hold: a single known fact, such as a description, is enough to keep
    // the port a likely one.
    return port.systemLocation.startsWith(QStringLiteral("/dev/ttyS")) && port.vendorId < 0
           && port.description.isEmpty() && port.manufacturer.isEmpty();
}

QString stablePath(const QString& systemLocation, const QString& byIdFolder)
{
#ifdef Q_OS_WIN
    Q_UNUSED(byIdFolder);
    return systemLocation;
#else
    const QString target = canonical(systemLocation);
    // QDir::System is needed because the links lead to device nodes, which QDir::Files alone
    // leaves out. A folder that does not exist gives an empty list, and the system location is
    // returned.
    const QDir folder(byIdFolder);
    // Sorted, so that an adapter with two links always gets the same one.
    for (const QFileInfo& link : folder.entryInfoList(QDir::System | QDir::Files, QDir::Name)) {
        if (link.isSymLink() && link.canonicalFilePath() == target)
            return link.absoluteFilePath();
    }
    return systemLocation;
#endif
}

bool sameDevice(const QString& a, const QString& b)
{
#ifdef Q_OS_WIN
    return a.compare(b, Qt::CaseInsensitive) == 0;
#else
    return a == b || canonical(a) == canonical(b);
#endif
}

std::vector<std::pair<int, QString>> mappedPorts(const QSettings& settings)
{
    std::vector<std::pair<int, QString>> mapped;
#ifndef Q_OS_WIN
    for (int n = 1; n <= LastComNumber; ++n) {
        // Reads the key itself and not portDeviceName(), so numbers that only have a default
        // device are left out.
        const QString device = settings.value(QStringLiteral("ports/COM%1").arg(n)).toString();
        if (!device.isEmpty())
            mapped.emplace_back(n, device);
    }
#else
    Q_UNUSED(settings);
#endif
    return mapped;
}

std::vector<int> comNumbersFor(const QString& device, const QSettings& settings)
{
    std::vector<int> numbers;
    for (int n = 1; n <= LastComNumber; ++n) {
        // Default names count here too, so one device can have several numbers, for example its
        // default one and a mapped one.
        if (sameDevice(portDeviceName(n, settings), device))
            numbers.push_back(n);
    }
    return numbers;
}

int comNumberToUse(const QString& device, const QSettings& settings, const std::function<bool(const QString&)>& exists)
{
#ifdef Q_OS_WIN
    Q_UNUSED(settings);
    Q_UNUSED(exists);
    const QString name = device.toUpper();
    bool ok = false;
    const int n = name.startsWith(QStringLiteral("COM")) ? name.mid(3).toInt(&ok) : 0;
    return ok && n >= 1 ? n : 0;
#else
    // The three passes go from the strongest claim to the weakest. For /dev/ttyUSB0, a mapping of
    // COM5 to it gives 5 even if COM1 is unmapped. Without that mapping COM1 is taken by its
    // default name. If COM1 is mapped elsewhere, the last pass looks for a free number: COM2 is
    // passed over while /dev/ttyUSB1 exists, and COM3 is used if /dev/ttyUSB2 does not.
    const auto present = exists ? exists : std::function<bool(const QString&)>(fileExists);
    const auto mapping = [&](int n) { return settings.value(QStringLiteral("ports/COM%1").arg(n)).toString(); };
    // A mapping is the user's own choice of number: it wins over a default name.
    for (int n = 1; n <= LastComNumber; ++n) {
        const QString mapped = mapping(n);
        if (!mapped.isEmpty() && sameDevice(mapped, device))
            return n;
    }
    for (int n = 1; n <= LastComNumber; ++n) {
        if (mapping(n).isEmpty() && sameDevice(portDeviceName(n, settings), device))
            return n;
    }
    for (int n = 1; n <= LastComNumber; ++n) {
        // A number whose default device is present is not free, as mapping it would take that
        // number away from the other device.
        if (mapping(n).isEmpty() && !present(portDeviceName(n, settings)))
            return n;
    }
    return 0;
#endif
}

bool mapComNumber(int n, const QString& device, QSettings& settings)
{
    if (n < 1)
        return false;
#ifndef Q_OS_WIN
    settings.setValue(QStringLiteral("ports/COM%1").arg(n), device);
    settings.sync();
#endif
    // The number is resolved again, so the result tells where it leads now and not merely that a
    // value was set.
    return sameDevice(portDeviceName(n, settings), device);
}

QString presentPortsText(const std::vector<PresentPort>& ports, const QSettings& settings)
{
    if (ports.empty())
        return Texts::tr("本机未检测到串口");
    QStringList lines{Texts::tr("本机串口：")};
    for (const PresentPort& port : ports) {
        QStringList facts;
        // Shown only when a by-id link was found; otherwise it would repeat the name that starts
        // the line.
        if (port.stablePath != port.systemLocation)
            facts << port.stablePath;
        if (!port.description.isEmpty())
            facts << port.description;
        if (!port.manufacturer.isEmpty())
            facts << port.manufacturer;
        if (!port.serialNumber.isEmpty())
            facts << Texts::tr("序列号 %1").arg(port.serialNumber);
        // Both numbers are needed for the pair. They are padded to four hex digits, so 1027 and
        // 24577 appear as 0403:6001.
        if (port.vendorId >= 0 && port.productId >= 0)
            facts << QStringLiteral("USB %1:%2")
                         .arg(port.vendorId, 4, 16, QLatin1Char('0'))
                         .arg(port.productId, 4, 16, QLatin1Char('0'));
        QStringList numbers;
        // The system location finds numbers mapped to the by-id link as well, since sameDevice()
        // follows links outside Windows.
        for (int n : comNumbersFor(port.systemLocation, settings))
            numbers << QStringLiteral("COM%1").arg(n);
        // Where two texts are filled in, they go into one arg() call, so a %1 or %2 inside a
        // device's description is not taken for a placeholder.
        QString line = port.systemLocation;
        // The punctuation is the language's too.
        if (!facts.isEmpty())
            line = Texts::tr("%1（%2）").arg(line, facts.join(Texts::tr("，")));
        line = numbers.isEmpty() ? Texts::tr("%1：无 COM 编号指向它").arg(line)
                                 : QStringLiteral("%1 ← %2").arg(line, numbers.join(Texts::tr("、")));
        lines << line;
    }
    return lines.join(QLatin1Char('\n'));
}

QString presentPortsText(const QSettings& settings)
{
    // The ports are queried anew on each call, so the text follows adapters being plugged in or
    // removed.
    return presentPortsText(presentPorts(), settings);
}

} // namespace PortDiscovery
