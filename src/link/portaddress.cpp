/*
 * Sorts the operator's text by trying a COM number first, then a network address, then a device
 * path. Text that fails its branch returns the untouched address, whose kind is Invalid.
 */
#include "link/portaddress.h"

#include <QRegularExpression>
#include <QUrl>

namespace {

constexpr int ModbusTcpPort = 502;

} // namespace

PortAddress PortAddress::parse(const QString& text)
{
    PortAddress address;
    const QString trimmed = text.trimmed();
    // "COM0" matches and so ends as Invalid, while "COM1000" has too many digits and goes on to
    // become a device path.
    static const QRegularExpression comNumber(QStringLiteral("^(?:COM)?([0-9]{1,3})$"),
                                              QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch number = comNumber.match(trimmed);
    if (number.hasMatch()) {
        const int n = number.captured(1).toInt();
        if (n >= 1) {
            address.kind = Kind::ComNumber;
            address.comNumber = n;
        }
        return address;
    }
    const bool rtu = trimmed.startsWith(QLatin1String("rtu+tcp://"), Qt::CaseInsensitive);
    if (rtu || trimmed.startsWith(QLatin1String("tcp://"), Qt::CaseInsensitive)) {
        const QUrl url(trimmed, QUrl::StrictMode);
        const int port = url.port(rtu ? -1 : ModbusTcpPort);
        if (!url.isValid() || url.host().isEmpty() || port < 1 || port > 65535
            || !(url.path().isEmpty() || url.path() == QLatin1String("/")) || url.hasQuery() || !url.userInfo().isEmpty())
            return address;
        address.kind = rtu ? Kind::RtuOverTcp : Kind::ModbusTcp;
        address.host = url.host();
        address.port = port;
        return address;
    }
    // Any other scheme is refused here rather than taken for a device path.
    if (trimmed.isEmpty() || trimmed.contains(QLatin1String("://")))
        return address;
    address.kind = Kind::Device;
    address.device = trimmed;
    return address;
}
