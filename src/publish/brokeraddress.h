#pragma once

#include <QString>

// Where the broker is: "mqtt://HOST[:PORT]" (plain, port 1883 unless given)
// or "mqtts://HOST[:PORT]" (TLS, 8883). An IPv6 address goes in brackets.
struct BrokerAddress {
    static constexpr int PlainPort = 1883;
    static constexpr int TlsPort = 8883;

    QString host;
    int port = PlainPort;
    bool tls = false;

    // False, with error set in the current language, when url is none of the above.
    static bool parse(const QString& url, BrokerAddress& address, QString& error);
    QString url() const;
};
