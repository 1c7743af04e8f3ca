#pragma once

#include "publish/publishsettings.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QJsonObject>
#include <QObject>
#include <QString>

#include <memory>

class LineSession;
class MqttPublisher;

// `log --mqtt URL` and its options: the readings also go to an MQTT broker.
// The password comes from a file only its owner can read or from an
// environment variable, never from the command line, where any user's
// process listing would show it.
class CliMqtt final : public QObject {
    Q_OBJECT
public:
    CliMqtt();
    ~CliMqtt() override;

    void addOptions(QCommandLineParser& parser);
    // An ExitCode: Success, or Usage/FileFailed with error() set.
    int takeOptions(const QCommandLineParser& parser);
    QString error() const { return error_; }
    bool enabled() const { return enabled_; }

    // Publishes the session's readings from now on, of every meter it reads;
    // connection problems are said on stderr, once each.
    void start(LineSession& session);
    // "offline" and a clean disconnect.
    void stop();
    // An event of a meter (an alarm) on its event topic; nothing when not publishing.
    void publishEvent(int deviceId, const QJsonObject& event);

private:
    QCommandLineOption url_;
    QCommandLineOption prefix_;
    QCommandLineOption noDiscovery_;
    QCommandLineOption every_;
    QCommandLineOption caFile_;
    QCommandLineOption user_;
    QCommandLineOption passwordFile_;
    QCommandLineOption passwordEnv_;
    QString error_;
    bool enabled_ = false;
    PublishSettings settings_;
    std::unique_ptr<MqttPublisher> publisher_;
    bool saidConnected_ = false;
};
