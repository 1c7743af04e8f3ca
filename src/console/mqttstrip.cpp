/*
 * Puts the MQTT button into the strip and brings in the module behind it through load(), which
 * runs either from the constructor or from a click. The constructor's path only prepares the
 * controls, while a click also opens the dialog. After that, readings, silent meters and events
 * pass straight to the module together with controls_, and a null controls_ turns each of those
 * calls into nothing.
 */
#include "console/mqttstrip.h"

#include "modules/featuremodule.h"
#include "publishui/mqttbutton.h"
#include "publishui/mqttmodule.h"

#include <QBoxLayout>
#include <QSettings>

MqttStrip::MqttStrip(QSettings& settings, QBoxLayout* layout, QWidget* window)
    : QObject(window)
    , settings_(settings)
    , window_(window)
    , button_(new MqttButton(window))
{
    layout->addWidget(button_);
    connect(button_, &QPushButton::clicked, this, &MqttStrip::onClicked);
    // The same test the controls make of the [mqtt] group (a text "true").
    const QVariant enabled = settings_.value(QStringLiteral("mqtt/enabled"));
    // Only a text value passes, and only in lower case: "TRUE", "1" or a value stored as a bool
    // leaves the module unloaded until a click.
    if (enabled.typeId() == QMetaType::QString && enabled.toString() == QLatin1String("true"))
        load();
}

// Can be called repeatedly: existing controls give true at once, and a button already marked
// unavailable gives false without another attempt.
bool MqttStrip::load()
{
    if (controls_)
        return true;
    if (button_->isUnavailable())
        return false;
    QString error;
    QObject* root = FeatureModule::load(QString::fromLatin1(MqttModuleName), MqttModule_iid, &error);
    module_ = qobject_cast<MqttModule*>(root);
    // The cast gives null both when nothing was loaded and when the loaded object is of another
    // type; the second case may leave error empty, hence the fallback text.
    if (!module_) {
        button_->setUnavailable(error.isEmpty() ? tr("模块中没有 MQTT") : error);
        return false;
    }
    // From here on the controls open their dialog on a click themselves.
    disconnect(button_, &QPushButton::clicked, this, &MqttStrip::onClicked);
    controls_ = module_->createControls(settings_, button_, window_);
    return true;
}

void MqttStrip::onClicked()
{
    // The click that triggers loading is still being delivered to this slot, so the dialog is
    // opened from here; load() has by then disconnected the slot for later clicks.
    if (load())
        module_->openDialog(controls_);
}

void MqttStrip::onReading(const MeterReading& reading)
{
    if (controls_)
        module_->onReading(controls_, reading);
}

void MqttStrip::onMeterSilent(int deviceId)
{
    if (controls_)
        module_->onMeterSilent(controls_, deviceId);
}

void MqttStrip::publishEvent(int deviceId, const QJsonObject& event)
{
    if (controls_)
        module_->publishEvent(controls_, deviceId, event);
}
