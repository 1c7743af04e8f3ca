/*
 * Edits a copy of the settings and shows how the publisher is doing. Typed values reach
 * MqttControls only through applyFields(), which checks them first; the connection test uses them
 * directly on a link of its own. The state lines are refreshed by a timer and by the signals of
 * controls and publisher, apart from the input fields, so a refresh does not disturb typing.
 */
#include "publishui/mqttdialog.h"

#include "publish/meterpayload.h"
#include "publish/mqttlink.h"
#include "publish/publisher.h"
#include "publishui/mqttcontrols.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// The broker field takes "host", "host:port" or a whole mqtt(s):// address.
QString withoutScheme(const QString& text)
{
    const QString t = text.trimmed();
    const qsizetype at = t.indexOf(QLatin1String("://"));
    return at < 0 ? t : t.mid(at + 3);
}

} // namespace

// The widgets must all exist before retranslate() and fill() write to them, and form_ must hold
// the rows by then, since the captions are found through it.
MqttDialog::MqttDialog(MqttControls& controls, QWidget* parent)
    : QDialog(parent)
    , controls_(controls)
{
    setObjectName(QStringLiteral("mqttDialog"));
    auto* outer = new QVBoxLayout(this);
    form_ = new QFormLayout;
    outer->addLayout(form_);
    // Hands the widget back with its own type, so creating, naming and assigning fit in one line.
    const auto named = [](auto* w, const char* name) {
        w->setObjectName(QLatin1String(name));
        return w;
    };
    enabled = named(new QCheckBox(this), "mqttEnabled");
    broker = named(new QLineEdit(this), "mqttBroker");
    broker->setPlaceholderText(QStringLiteral("mqtt://192.168.1.10:1883"));
    tls = named(new QCheckBox(this), "mqttTls");
    caFile = named(new QLineEdit(this), "mqttCaFile");
    user = named(new QLineEdit(this), "mqttUser");
    password = named(new QLineEdit(this), "mqttPassword");
    password->setEchoMode(QLineEdit::Password);
    prefix = named(new QLineEdit(this), "mqttPrefix");
    discovery = named(new QCheckBox(this), "mqttDiscovery");
    cadence = named(new QSpinBox(this), "mqttCadence");
    cadence->setRange(0, 86400);
    testButton = named(new QPushButton(this), "mqttTest");
    testResult = named(new QLabel(this), "mqttTestResult");
    testResult->setWordWrap(true);
    state = named(new QLabel(this), "mqttState");
    lastError = named(new QLabel(this), "mqttLastError");
    lastError->setWordWrap(true);
    lastError->setStyleSheet(QStringLiteral("QLabel { color: #B00000; }"));
    // The captions are set by retranslate(). A row added with an empty text
    // would get no label at all, so each captioned field gets one of its own.
    const auto captioned = [this](QWidget* field) {
        auto* label = new QLabel(this);
        label->setBuddy(field);
        form_->addRow(label, field);
    };
    // Check boxes carry their own text, so their rows have no label.
    form_->addRow(QString(), enabled);
    captioned(broker);
    form_->addRow(QString(), tls);
    captioned(caFile);
    captioned(user);
    captioned(password);
    captioned(prefix);
    form_->addRow(QString(), discovery);
    captioned(cadence);
    auto* testRow = new QHBoxLayout;
    testRow->addWidget(testButton);
    testRow->addWidget(testResult, 1);
    form_->addRow(QString(), testRow);
    captioned(state);
    form_->addRow(QString(), lastError);
    buttons = named(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this), "mqttButtons");
    outer->addWidget(buttons);

    connect(testButton, &QPushButton::clicked, this, &MqttDialog::testConnection);
    // When a field is refused the dialog stays open with the reason in testResult.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (applyFields())
            accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Applying settings replaces the publisher, so the new one has to be connected too. The signal
    // also comes for an unchanged publisher, when the keychain has answered a write;
    // UniqueConnection then prevents a second connection.
    connect(&controls_, &MqttControls::publisherChanged, this, [this] {
        if (MqttPublisher* p = controls_.publisher())
            connect(p, &MqttPublisher::statusChanged, this, &MqttDialog::showState, Qt::UniqueConnection);
        showState();
    });
    if (MqttPublisher* p = controls_.publisher())
        connect(p, &MqttPublisher::statusChanged, this, &MqttDialog::showState);
    // Counts move with every reading: a few times a second is enough to read them.
    refresh_.setInterval(500);
    connect(&refresh_, &QTimer::timeout, this, &MqttDialog::showState);
    refresh_.start();
    retranslate();
    fill();
    showState();
}

MqttDialog::~MqttDialog() = default;

// Called once, from the constructor. Calling it again later would overwrite what the operator has
// typed.
void MqttDialog::fill()
{
    const MqttControls::Stored s = controls_.stored();
    enabled->setChecked(s.enabled);
    broker->setText(s.publish.broker.host.isEmpty() ? QString() : s.publish.broker.url());
    tls->setChecked(s.publish.broker.tls);
    caFile->setText(s.publish.caFile);
    user->setText(s.publish.user);
    password->setText(s.publish.password);
    prefix->setText(s.publish.prefix);
    discovery->setChecked(s.publish.discovery);
    cadence->setValue(s.publish.cadenceSeconds);
}

QString MqttDialog::brokerUrl() const
{
    return (tls->isChecked() ? QStringLiteral("mqtts://") : QStringLiteral("mqtt://")) + withoutScheme(broker->text());
}

bool MqttDialog::applyFields()
{
    MqttControls::Stored s;
    s.enabled = enabled->isChecked();
    QString error;
    // An empty broker is accepted only while publishing is off; anything typed must parse even
    // then.
    if (!broker->text().trimmed().isEmpty() || s.enabled) {
        if (!BrokerAddress::parse(brokerUrl(), s.publish.broker, error)) {
            testResult->setText(error);
            return false;
        }
    }
    // Checked also while publishing is off, so an unusable prefix is not saved.
    if (const QString problem = MeterPayload::prefixProblem(prefix->text()); !problem.isEmpty()) {
        testResult->setText(problem);
        return false;
    }
    s.publish.caFile = caFile->text().trimmed();
    s.publish.user = user->text().trimmed();
    // Not trimmed, unlike the user name: spaces at the ends may be part of the password.
    s.publish.password = password->text();
    s.publish.prefix = prefix->text();
    s.publish.discovery = discovery->isChecked();
    s.publish.cadenceSeconds = cadence->value();
    // Reached only after every check has passed, so a refused entry changes neither the settings
    // nor the running publisher.
    controls_.apply(s);
    return true;
}

// Tries the typed values without saving them. The button is disabled while the attempt runs and
// enabled again by success or by an error.
void MqttDialog::testConnection()
{
    BrokerAddress address;
    QString error;
    if (!BrokerAddress::parse(brokerUrl(), address, error)) {
        testResult->setText(error);
        return;
    }
    MqttLink::Options o;
    o.host = address.host;
    o.port = address.port;
    o.tls = address.tls;
    o.caFile = caFile->text().trimmed();
    o.user = user->text().trimmed();
    o.password = password->text();
    o.retry = false;
    // Destroys the link of an earlier test, if there was one. The handlers below therefore keep
    // the plain pointer of their own link to tell whether it is still the current one.
    test_ = std::make_unique<MqttLink>(o);
    MqttLink* link = test_.get();
    testResult->setText(tr("正在连接 %1 …").arg(address.url()));
    testButton->setEnabled(false);
    connect(link, &MqttLink::connected, this, [this, link] {
        testResult->setText(tr("连接成功"));
        testButton->setEnabled(true);
        // Queued, so that the link is not closed from inside its own signal. If another test has
        // replaced it by the time the call runs, the comparison fails and the new link is left
        // alone.
        QMetaObject::invokeMethod(this, [this, link] { if (test_.get() == link) test_->close(); }, Qt::QueuedConnection);
    });
    connect(link, &MqttLink::stateChanged, this, [this, link](MqttLink::State s) {
        // A close without an error text leaves the result shown before, such as a success, in
        // place.
        if (s == MqttLink::State::Closed && !link->lastError().isEmpty()) {
            testResult->setText(link->lastError());
            testButton->setEnabled(true);
        }
    });
    // Started last, when both handlers are connected, so no early signal is missed.
    link->start();
}

// Runs twice a second and on signals, so it only reads the status and writes labels. The publisher
// is fetched anew each time because a restart replaces it.
void MqttDialog::showState()
{
    const MqttPublisher* p = controls_.publisher();
    if (!p) {
        state->setText(tr("未启用"));
        lastError->setText(controls_.keychainProblem().isEmpty() ? QString() : tr("系统钥匙串不可用，密码只保留到程序退出：%1").arg(controls_.keychainProblem()));
        return;
    }
    const MqttPublisher::Status s = p->status();
    // No meters has to be tested first, or 0 of 0 would count as connected. After that all must be
    // connected: 2 of 3 still shows as not connected.
    const QString connection = s.meters == 0 ? tr("等待第一次读数")
                               : s.connected == s.meters ? tr("已连接")
                                                         : tr("未连接");
    state->setText(tr("%1，队列 %2 条，已发送 %3 条，已丢弃 %4 条").arg(connection).arg(s.queued).arg(s.sent).arg(s.dropped));
    QString error = s.lastError;
    // A keychain problem goes on a line of its own below the publisher's error, so neither hides
    // the other.
    if (!controls_.keychainProblem().isEmpty())
        error = (error.isEmpty() ? QString() : error + QLatin1Char('\n'))
                + tr("系统钥匙串不可用，密码只保留到程序退出：%1").arg(controls_.keychainProblem());
    lastError->setText(error);
    state->setAccessibleDescription(state->text());
}

void MqttDialog::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
        // The state texts are put together from translated parts, so they must be built again; the
        // typed fields are left alone.
        showState();
    }
    QDialog::changeEvent(event);
}

void MqttDialog::retranslate()
{
    setWindowTitle(tr("MQTT 发布"));
    const auto caption = [this](QWidget* field, const QString& text) {
        // lastError has no label in its row, so the cast gives null and only its accessible name
        // is set.
        if (auto* label = qobject_cast<QLabel*>(form_->labelForField(field)))
            label->setText(text);
        field->setAccessibleName(text);
    };
    enabled->setText(tr("启用"));
    enabled->setAccessibleName(tr("启用 MQTT 发布"));
    caption(broker, tr("代理地址："));
    tls->setText(tr("TLS 加密"));
    tls->setAccessibleName(tr("TLS 加密"));
    caption(caFile, tr("CA 文件（空：系统的 CA）："));
    caption(user, tr("用户名："));
    caption(password, tr("密码："));
    caption(prefix, tr("主题前缀："));
    discovery->setText(tr("Home Assistant 自动发现"));
    discovery->setAccessibleName(discovery->text());
    caption(cadence, tr("发布间隔（秒，0：每次读数）："));
    testButton->setText(tr("测试连接"));
    testButton->setAccessibleName(testButton->text());
    testResult->setAccessibleName(tr("测试结果"));
    caption(state, tr("状态："));
    caption(lastError, tr("上次错误："));
}
