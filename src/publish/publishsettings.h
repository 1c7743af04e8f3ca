#pragma once

#include "publish/brokeraddress.h"

#include <QString>

// What the publisher is told: the broker and how to talk to it, and what to
// publish how often.
struct PublishSettings {
    static constexpr const char* DefaultPrefix = "qrvl_pm2";

    BrokerAddress broker;
    // With TLS: a CA file to check the broker against; the system's CAs when empty.
    QString caFile;
    QString user;
    QString password; // held in memory only
    QString prefix = QString::fromLatin1(DefaultPrefix);
    bool discovery = true;
    // 0: every reading; else at most one state per meter in this many seconds.
    int cadenceSeconds = 0;
};
