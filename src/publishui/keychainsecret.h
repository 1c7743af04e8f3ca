#pragma once

#include <QObject>
#include <QString>

#include <functional>

// The broker's password in the system keychain (the Secret Service, KWallet,
// the Windows credential store), never in a file of ours. Without a keychain
// the jobs fail and the caller asks the operator again.
namespace KeychainSecret {

// Calls done(ok, password or why not) when the keychain answered.
void read(const QString& key, QObject* context, std::function<void(bool, const QString&)> done);
// Calls done(ok, why not) when the keychain answered.
void write(const QString& key, const QString& password, QObject* context, std::function<void(bool, const QString&)> done);
// The entry of a user at a broker: "user@host:port".
QString keyFor(const QString& user, const QString& host, int port);

} // namespace KeychainSecret
