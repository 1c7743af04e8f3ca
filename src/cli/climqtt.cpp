/*
 * Checks the MQTT options, then connects a line session to a publisher and reports the
 * connection's state on stderr. takeOptions fills the settings from which start creates the
 * publisher, so it has to come first. Without a broker URL no publisher is created, and start,
 * stop and publishEvent do nothing, which lets callers use them unconditionally.
 */
#include "cli/climqtt.h"

#include "cli/clioutput.h"
#include "cli/exitcodes.h"
#include "publish/meterpayload.h"
#include "publish/publisher.h"
#include "publish/secretfile.h"
#include "session/linesession.h"

#include <QCoreApplication>

// The options carry no default values. The prefix and interval are taken over only when given;
// otherwise PublishSettings keeps its own.
CliMqtt::CliMqtt()
    : url_(QStringList{QStringLiteral("mqtt")}, tr("同时发布到此 MQTT 代理：mqtt://主机:端口 或 mqtts://主机:端口（TLS）"), QStringLiteral("url"))
    , prefix_(QStringList{QStringLiteral("mqtt-prefix")}, tr("主题前缀（默认 qrvl_pm2）"), QStringLiteral("prefix"))
    , noDiscovery_(QStringList{QStringLiteral("mqtt-no-discovery")}, tr("不发布 Home Assistant 的发现配置"))
    , every_(QStringList{QStringLiteral("mqtt-every")}, tr("每个仪表最多每 N 秒发布一次读数（默认 0：每次读数）"), QStringLiteral("seconds"))
    , caFile_(QStringList{QStringLiteral("mqtt-ca")}, tr("用此 CA 文件检查代理的证书（默认：系统的 CA）"), QStringLiteral("file"))
    , user_(QStringList{QStringLiteral("mqtt-user")}, tr("代理的用户名"), QStringLiteral("name"))
    , passwordFile_(QStringList{QStringLiteral("mqtt-password-file")}, tr("从此文件读取代理的密码（只允许其所有者读写）"), QStringLiteral("file"))
    , passwordEnv_(QStringList{QStringLiteral("mqtt-password-env")}, tr("从此环境变量读取代理的密码"), QStringLiteral("variable"))
{
}

// Defined here because the header only declares MqttPublisher, and unique_ptr needs the complete
// type to delete it.
CliMqtt::~CliMqtt() = default;

void CliMqtt::addOptions(QCommandLineParser& parser)
{
    parser.addOptions({url_, prefix_, noDiscovery_, every_, caFile_, user_, passwordFile_, passwordEnv_});
}

int CliMqtt::takeOptions(const QCommandLineParser& parser)
{
    enabled_ = parser.isSet(url_);
    if (!enabled_) {
        // Without a broker the other options would have no effect, so the first one found is
        // reported as an error instead of being ignored.
        for (const QCommandLineOption* o : {&prefix_, &noDiscovery_, &every_, &caFile_, &user_, &passwordFile_, &passwordEnv_}) {
            if (parser.isSet(*o)) {
                error_ = tr("--%1 需要 --mqtt").arg(o->names().constFirst());
                return ExitCode::Usage;
            }
        }
        return ExitCode::Success;
    }
    // Has to precede the CA check below, which reads broker.tls.
    if (!BrokerAddress::parse(parser.value(url_), settings_.broker, error_))
        return ExitCode::Usage;
    if (parser.isSet(prefix_)) {
        settings_.prefix = parser.value(prefix_);
        error_ = MeterPayload::prefixProblem(settings_.prefix);
        if (!error_.isEmpty())
            return ExitCode::Usage;
    }
    settings_.discovery = !parser.isSet(noDiscovery_);
    if (parser.isSet(every_)) {
        bool ok = false;
        const int seconds = parser.value(every_).toInt(&ok);
        // 86400 seconds is one day. Both ends are allowed, and 0 turns the limit off.
        if (!ok || seconds < 0 || seconds > 86400) {
            error_ = tr("--mqtt-every 需要 0 到 86400 的整数：%1").arg(parser.value(every_));
            return ExitCode::Usage;
        }
        settings_.cadenceSeconds = seconds;
    }
    if (parser.isSet(caFile_)) {
        if (!settings_.broker.tls) {
            error_ = tr("--mqtt-ca 需要 mqtts:// 地址");
            return ExitCode::Usage;
        }
        settings_.caFile = parser.value(caFile_);
    }
    settings_.user = parser.value(user_);
    // Checked before either source is read, so neither can silently replace the other's password.
    if (parser.isSet(passwordFile_) && parser.isSet(passwordEnv_)) {
        error_ = tr("--mqtt-password-file 和 --mqtt-password-env 只能选一个");
        return ExitCode::Usage;
    }
    // Tests the value and not whether the option was given, so an empty user name counts as none.
    if ((parser.isSet(passwordFile_) || parser.isSet(passwordEnv_)) && settings_.user.isEmpty()) {
        error_ = tr("密码需要 --mqtt-user");
        return ExitCode::Usage;
    }
    // A password file that cannot be used ends with FileFailed, whereas a problem with the
    // environment variable below counts as a usage error.
    if (parser.isSet(passwordFile_) && !SecretFile::read(parser.value(passwordFile_), settings_.password, error_))
        return ExitCode::FileFailed;
    if (parser.isSet(passwordEnv_) && !SecretFile::fromEnvironment(parser.value(passwordEnv_), settings_.password, error_))
        return ExitCode::Usage;
    return ExitCode::Success;
}

void CliMqtt::start(LineSession& session)
{
    if (!enabled_)
        return;
    publisher_ = std::make_unique<MqttPublisher>(settings_);
    MqttPublisher* publisher = publisher_.get();
    // The publisher is the receiver here, so Qt drops the connection when it is destroyed.
    QObject::connect(&session, &LineSession::reading, publisher, &MqttPublisher::onReading);
    // The session's device is the one whose answer failed to come, also when
    // a poller asks several meters in turn.
    QObject::connect(&session, &LineSession::readingsInterrupted, publisher, [publisher, &session] { publisher->onMeterSilent(session.askedDeviceId()); });
    QObject::connect(publisher, &MqttPublisher::errorChanged, this, [this](const QString& error) {
        CliOutput::message(QStringLiteral("MQTT: ") + error);
        // Lets the connected message appear again once the broker is back after an error.
        saidConnected_ = false;
    });
    QObject::connect(publisher, &MqttPublisher::statusChanged, this, [this, publisher] {
        const MqttPublisher::Status s = publisher->status();
        // Waits until every known meter is connected: with three meters, two connected print
        // nothing and the third prints the line once. The test for more than zero keeps 0 of 0
        // from counting as connected.
        if (!saidConnected_ && s.meters > 0 && s.connected == s.meters) {
            saidConnected_ = true;
            CliOutput::message(tr("MQTT：已连接 %1").arg(settings_.broker.url()));
        }
    });
}

void CliMqtt::stop()
{
    // The publisher is stopped but not destroyed, so the pointer stays set.
    if (publisher_)
        publisher_->stop();
}

void CliMqtt::publishEvent(int deviceId, const QJsonObject& event)
{
    if (publisher_)
        publisher_->publishEvent(deviceId, event);
}
