/*
 * Wraps each keychain access in a job that answers later through the event loop, so the functions
 * return before the result is known. The job reports through done and then deletes itself.
 */
#include "publishui/keychainsecret.h"

#include <qt6keychain/keychain.h>

namespace KeychainSecret {

namespace {
const QString Service = QStringLiteral("meterhost MQTT");
}

void read(const QString& key, QObject* context, std::function<void(bool, const QString&)> done)
{
    auto* job = new QKeychain::ReadPasswordJob(Service, context);
    job->setAutoDelete(true);
    // Without this fallback a missing keychain makes the job fail instead of storing the password
    // in plain text.
    job->setInsecureFallback(false);
    job->setKey(key);
    // With context as the receiver, done is not called once context is destroyed, so it may
    // capture that object.
    QObject::connect(job, &QKeychain::Job::finished, context, [job, done = std::move(done)] {
        if (job->error() == QKeychain::NoError)
            done(true, job->textData());
        else
            done(false, job->errorString());
    });
    job->start();
}

void write(const QString& key, const QString& password, QObject* context, std::function<void(bool, const QString&)> done)
{
    auto* job = new QKeychain::WritePasswordJob(Service, context);
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    job->setKey(key);
    job->setTextData(password);
    QObject::connect(job, &QKeychain::Job::finished, context, [job, done = std::move(done)] {
        done(job->error() == QKeychain::NoError, job->errorString());
    });
    job->start();
}

QString keyFor(const QString& user, const QString& host, int port)
{
    return QStringLiteral("%1@%2:%3").arg(user, host).arg(port);
}

} // namespace KeychainSecret
