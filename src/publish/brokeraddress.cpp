/*
 * Checks a broker URL step by step and splits it into host, port and TLS flag, and builds the URL
 * again from these. The first failed check sets error and ends the parse. Use address only after a
 * true result, as its fields are filled before the port is checked.
 */
#include "publish/brokeraddress.h"

#include <QCoreApplication>
#include <QUrl>

bool BrokerAddress::parse(const QString& url, BrokerAddress& address, QString& error)
{
    const QUrl parsed(url.trimmed(), QUrl::StrictMode);
    const QString scheme = parsed.scheme().toLower();
    if (!parsed.isValid() || (scheme != QLatin1String("mqtt") && scheme != QLatin1String("mqtts"))) {
        error = QCoreApplication::translate("BrokerAddress", "代理地址应为 mqtt://主机:端口 或 mqtts://主机:端口：%1").arg(url);
        return false;
    }
    // A user or password in the address would end up in the settings file and
    // the process listing: they have options of their own.
    if (!parsed.userInfo().isEmpty()) {
        // The message names only the host, so the password is not repeated in it.
        error = QCoreApplication::translate("BrokerAddress", "代理地址中不能含用户名或密码：%1").arg(parsed.host());
        return false;
    }
    // A single trailing slash is accepted, any other path is not.
    if (parsed.host().isEmpty() || (!parsed.path().isEmpty() && parsed.path() != QLatin1String("/"))
        || parsed.hasQuery() || parsed.hasFragment()) {
        error = QCoreApplication::translate("BrokerAddress", "代理地址应为 mqtt://主机:端口 或 mqtts://主机:端口：%1").arg(url);
        return false;
    }
    // Set before the port, whose default depends on it.
    address.tls = scheme == QLatin1String("mqtts");
    address.host = parsed.host();
    address.port = parsed.port(address.tls ? TlsPort : PlainPort);
    if (address.port < 1 || address.port > 65535) {
        error = QCoreApplication::translate("BrokerAddress", "代理地址应为 mqtt://主机:端口 或 mqtts://主机:端口：%1").arg(url);
        return false;
    }
    return true;
}

QString BrokerAddress::url() const
{
    const QString name = host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host;
    return QStringLiteral("%1://%2:%3").arg(tls ? QStringLiteral("mqtts") : QStringLiteral("mqtt"), name).arg(port);
}
