/*
 * Lists the serial ports of this computer together with the COM numbers mapped to them in the
 * user's settings. The ports the system reports come first, then mapped devices it does not
 * report, all gathered as Listed records. Each record is then printed as a text line or as an
 * object in one JSON array. No port is opened for this.
 */
#include "cli/clioutput.h"
#include "cli/exitcodes.h"
#include "cli/usage.h"
#include "finder/portdiscovery.h"
#include "settings/settingsstore.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("CliPorts", text);
}

// One port as both output formats need it. Empty texts and negative ids mean unknown: line()
// leaves them out, while object() writes null for them.
struct Listed {
    QString device;     // what the system calls it
    QString stablePath; // what to open and map; the device when it has no by-id link
    QString description;
    QString manufacturer;
    QString serialNumber;
    int vendorId = -1;
    int productId = -1;
    // Stays empty for a port that no COM number is mapped to; line() then says so in words.
    std::vector<int> comNumbers;
    // True for a port the system reports; for one known only from the settings it tells whether
    // the path exists.
    bool present = true;
};

std::vector<Listed> listPorts(const QSettings& settings)
{
    std::vector<Listed> ports;
    for (const PresentPort& present : PortDiscovery::presentPorts()) {
        Listed port;
        port.device = present.systemLocation;
        port.stablePath = present.stablePath;
        port.description = present.description;
        port.manufacturer = present.manufacturer;
        port.serialNumber = present.serialNumber;
        port.vendorId = present.vendorId;
        port.productId = present.productId;
        port.comNumbers = PortDiscovery::comNumbersFor(present.systemLocation, settings);
        ports.push_back(port);
    }
    // Mapped numbers whose device the system does not list: a pseudo-terminal,
    // an adapter not plugged in now.
    for (const auto& [n, mapped] : PortDiscovery::mappedPorts(settings)) {
        // The search covers entries added by this same loop, so two numbers mapped to one device
        // give one entry. If COM3 and COM7 both point to an unlisted device, COM3 adds it and COM7
        // finds it known. sameDevice() decides, as the paths may be spelled differently.
        bool known = false;
        for (const Listed& port : ports)
            known = known || PortDiscovery::sameDevice(port.device, mapped);
        if (known)
            continue;
        Listed port;
        port.device = mapped;
        port.stablePath = mapped;
        port.comNumbers = PortDiscovery::comNumbersFor(mapped, settings);
        // An unlisted device may still exist, as a pseudo-terminal does, so the path itself is
        // checked.
        port.present = QFileInfo::exists(mapped);
        ports.push_back(port);
    }
    return ports;
}

// Builds the device, the known facts and the COM numbers into one line, with two spaces between
// facts. The stable path appears only when it differs from the device.
QString line(const Listed& port)
{
    QStringList facts;
    if (port.stablePath != port.device)
        facts << port.stablePath;
    if (!port.description.isEmpty())
        facts << port.description;
    if (!port.manufacturer.isEmpty())
        facts << port.manufacturer;
    if (!port.serialNumber.isEmpty())
        facts << tr("序列号 %1").arg(port.serialNumber);
    // Both ids are needed for the pair. They are printed as four hex digits filled with zeros:
    // 1027 becomes 0403.
    if (port.vendorId >= 0 && port.productId >= 0)
        facts << QStringLiteral("USB %1:%2")
                     .arg(port.vendorId, 4, 16, QLatin1Char('0'))
                     .arg(port.productId, 4, 16, QLatin1Char('0'));
    if (!port.present)
        facts << tr("不存在");
    QStringList numbers;
    for (int n : port.comNumbers)
        numbers << QStringLiteral("COM%1").arg(n);
    QString text = port.device;
    if (!facts.isEmpty())
        text += QStringLiteral("  ") + facts.join(QStringLiteral("  "));
    // Both texts are filled in by one arg() call, so a percent sign in a port's description is not
    // taken for a placeholder.
    return numbers.isEmpty() ? tr("%1  ← 无 COM 编号").arg(text) : QStringLiteral("%1  ← %2").arg(text, numbers.join(QLatin1Char(',')));
}

// Every key is written for every port, with null where a value is unknown, so a script can rely on
// the same set of keys. A port without COM numbers gets an empty array.
QJsonObject object(const Listed& port)
{
    QJsonArray numbers;
    for (int n : port.comNumbers)
        numbers.append(n);
    // A default QJsonValue is null, which keeps an unknown text apart from an empty string.
    const auto textOrNull = [](const QString& text) { return text.isEmpty() ? QJsonValue() : QJsonValue(text); };
    return QJsonObject{{QStringLiteral("device"), port.device},
                       {QStringLiteral("stablePath"), port.stablePath},
                       {QStringLiteral("present"), port.present},
                       {QStringLiteral("com"), numbers},
                       {QStringLiteral("description"), textOrNull(port.description)},
                       {QStringLiteral("manufacturer"), textOrNull(port.manufacturer)},
                       {QStringLiteral("serialNumber"), textOrNull(port.serialNumber)},
                       {QStringLiteral("vendorId"), port.vendorId >= 0 ? QJsonValue(port.vendorId) : QJsonValue()},
                       {QStringLiteral("productId"), port.productId >= 0 ? QJsonValue(port.productId) : QJsonValue()}};
}

} // namespace

int runPorts(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        tr("列出本机的串口，每个一行：设备、稳定的 /dev/serial/by-id 路径（若有）、描述，\n"
           "以及指向它的 COM 编号；再列出设置中映射到其他设备的 COM 编号。"));
    const QCommandLineOption formatOption(QStringList{QStringLiteral("f"), QStringLiteral("format")},
                                          tr("输出格式：table 或 json（终端上默认 table，否则 json）"),
                                          QStringLiteral("format"));
    parser.addOption(formatOption);
    int exit = ExitCode::Success;
    if (!Usage::parse(parser, arguments, exit))
        return exit;
    if (!parser.positionalArguments().isEmpty())
        return Usage::fail(tr("多余的参数：%1").arg(parser.positionalArguments().join(QLatin1Char(' '))));
    const QString format = Usage::chosenFormat(parser, formatOption, {QStringLiteral("table"), QStringLiteral("json")});
    if (format.isEmpty())
        return ExitCode::Usage;

    const auto settings = SettingsStore::openUserSettings();
    const std::vector<Listed> ports = listPorts(*settings);
    if (format == QLatin1String("json")) {
        QJsonArray list;
        for (const Listed& port : ports)
            list.append(object(port));
        // The indented JSON ends with a line break of its own; trimming it avoids an empty line
        // after the output.
        CliOutput::data(QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Indented)).trimmed());
        return ExitCode::Success;
    }
    // Having no ports is not an error: the note goes to stderr and the exit code stays Success. In
    // JSON the same case gives an empty array and no note.
    if (ports.empty())
        CliOutput::message(tr("本机未检测到串口，设置中也没有映射的 COM 编号"));
    for (const Listed& port : ports)
        CliOutput::data(line(port));
    return ExitCode::Success;
}
