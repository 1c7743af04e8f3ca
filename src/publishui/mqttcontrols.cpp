/*
 * Ties the stored settings, the keychain and the running publisher together. At start the settings
 * are loaded, the password is fetched if there is a user, and only then is the publisher made;
 * later the dialog hands new settings to apply(). Both paths end in restart(), the one place that
 * replaces the publisher and announces it. Readings are passed on while a publisher exists.
 */
#include "publishui/mqttcontrols.h"

#include "publish/publisher.h"
#include "publishui/keychainsecret.h"
#include "publishui/mqttbutton.h"
#include "publishui/mqttdialog.h"

#include <QBoxLayout>
#include <QInputDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>

namespace {

const QString Group = QStringLiteral("mqtt");

// A missing key or a value of another type, such as the list QSettings makes of an unquoted comma
// text, gives the fallback. A key that is present but empty gives the empty text, not the
// fallback.
QString textOf(const QSettings& settings, const QString& key, const QString& fallback = QString())
{
    const QVariant v = settings.value(key);
    return v.typeId() == QMetaType::QString ? v.toString() : fallback;
}

} // namespace

MqttControls::MqttControls(QSettings& settings, QBoxLayout* layout, QWidget* window)
    : MqttControls(settings, new MqttButton(window), window)
{
    layout->addWidget(button);
}

MqttControls::MqttControls(QSettings& settings, QPushButton* button, QWidget* window)
    : QObject(window)
    , button(button)
    , settings_(settings)
    , window_(window)
{
    connect(button, &QPushButton::clicked, this, &MqttControls::openDialog);
    load();
    if (!stored_.enabled)
        return;
    // Without a user there is no password to wait for.
    if (stored_.publish.user.isEmpty()) {
        restart();
        return;
    }
    const BrokerAddress& b = stored_.publish.broker;
    // The answer comes after the constructor has returned; until then publisher() is null and
    // readings are dropped.
    KeychainSecret::read(KeychainSecret::keyFor(stored_.publish.user, b.host, b.port), this, [this](bool ok, const QString& text) {
        if (ok) {
            stored_.publish.password = text;
            restart();
        } else {
            keychainProblem_ = text;
            askPassword();
        }
    });
}

MqttControls::~MqttControls() = default;

void MqttControls::load()
{
    settings_.beginGroup(Group);
    stored_.enabled = textOf(settings_, QStringLiteral("enabled")) == QLatin1String("true");
    QString error;
    // An address that does not parse turns publishing off in memory only; the other fields are
    // still loaded, so the dialog can show them.
    if (!BrokerAddress::parse(textOf(settings_, QStringLiteral("url")), stored_.publish.broker, error))
        stored_.enabled = false;
    stored_.publish.caFile = textOf(settings_, QStringLiteral("caFile"));
    stored_.publish.user = textOf(settings_, QStringLiteral("user"));
    stored_.publish.prefix = textOf(settings_, QStringLiteral("prefix"), QString::fromLatin1(PublishSettings::DefaultPrefix));
    stored_.publish.discovery = textOf(settings_, QStringLiteral("discovery"), QStringLiteral("true")) == QLatin1String("true");
    // Text that is no number counts as 0, and the bounds are those of the dialog's spin box: "-5"
    // becomes 0, "90000" becomes 86400.
    stored_.publish.cadenceSeconds = qBound(0, textOf(settings_, QStringLiteral("cadence")).toInt(), 86400);
    settings_.endGroup();
}

void MqttControls::save()
{
    // Flags are written as text because textOf() accepts nothing but strings; a bool value would
    // be read back as the fallback.
    const auto flag = [](bool on) { return on ? QStringLiteral("true") : QStringLiteral("false"); };
    settings_.beginGroup(Group);
    settings_.setValue(QStringLiteral("enabled"), flag(stored_.enabled));
    settings_.setValue(QStringLiteral("url"), stored_.publish.broker.host.isEmpty() ? QString() : stored_.publish.broker.url());
    settings_.setValue(QStringLiteral("caFile"), stored_.publish.caFile);
    settings_.setValue(QStringLiteral("user"), stored_.publish.user);
    settings_.setValue(QStringLiteral("prefix"), stored_.publish.prefix);
    settings_.setValue(QStringLiteral("discovery"), flag(stored_.publish.discovery));
    settings_.setValue(QStringLiteral("cadence"), QString::number(stored_.publish.cadenceSeconds));
    settings_.endGroup();
    settings_.sync();
}

// The keychain write runs on its own: the publisher starts at once with the password in memory,
// and a failed write only sets keychainProblem_ and emits publisherChanged() a second time.
void MqttControls::apply(const Stored& stored)
{
    stored_ = stored;
    save();
    const PublishSettings& p = stored_.publish;
    if (!p.user.isEmpty() && !p.password.isEmpty()) {
        KeychainSecret::write(KeychainSecret::keyFor(p.user, p.broker.host, p.broker.port), p.password, this,
                              [this](bool ok, const QString& why) {
                                  keychainProblem_ = ok ? QString() : why;
                                  emit publisherChanged();
                              });
    }
    restart();
}

void MqttControls::restart()
{
    // The old publisher is gone before the new one is built, so two never run side by side.
    // Pointers taken from publisher() end here, and listeners must fetch it again on the signal,
    // where it may be null.
    publisher_.reset();
    if (stored_.enabled && !stored_.publish.broker.host.isEmpty())
        publisher_ = std::make_unique<MqttPublisher>(stored_.publish);
    emit publisherChanged();
}

void MqttControls::askPassword()
{
    auto* prompt = new QInputDialog(window_);
    prompt->setObjectName(QStringLiteral("mqttPasswordPrompt"));
    prompt->setAttribute(Qt::WA_DeleteOnClose);
    prompt->setWindowTitle(QStringLiteral("MQTT"));
    prompt->setLabelText(tr("系统钥匙串中没有密码。请输入用户 %1 在 %2 的密码：")
                             .arg(stored_.publish.user, stored_.publish.broker.url()));
    prompt->setTextEchoMode(QLineEdit::Password);
    prompt->setAccessibleName(tr("MQTT 密码"));
    // The typed password stays in memory and is not written to the keychain. Cancelling does not
    // emit this signal, so publishing stays stopped.
    connect(prompt, &QInputDialog::textValueSelected, this, [this](const QString& password) {
        stored_.publish.password = password;
        restart();
    });
    prompt->open();
}

void MqttControls::onReading(const MeterReading& reading)
{
    if (publisher_)
        publisher_->onReading(reading);
}

void MqttControls::onMeterSilent(int deviceId)
{
    if (publisher_)
        publisher_->onMeterSilent(deviceId);
}

MqttDialog* MqttControls::dialog() const
{
    // The cast holds because openDialog() is the only place that sets dialog_; QPointer turns null
    // when the closed dialog is deleted.
    return static_cast<MqttDialog*>(dialog_.data());
}

void MqttControls::openDialog()
{
    MqttDialog* d = dialog();
    // A dialog that is still open is brought to the front with what was typed in it, not replaced.
    if (!d) {
        d = new MqttDialog(*this, window_);
        d->setAttribute(Qt::WA_DeleteOnClose);
        dialog_ = d;
    }
    d->show();
    d->raise();
    d->activateWindow();
}
