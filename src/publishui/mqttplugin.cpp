// The MQTT module: the one object the program finds in it.
#include "publish/publisher.h"
#include "publishui/mqttcontrols.h"
#include "publishui/mqttmodule.h"

#include <QObject>

// Forwards the program's calls to an MqttControls that the program holds as a plain QObject.
// createControls() comes first, and its result is the handle for every other call; the cast back
// is unchecked, so no other object and no null may be passed.
class MqttPlugin final : public QObject, public MqttModule {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID MqttModule_iid)
    Q_INTERFACES(MqttModule)
public:
    QObject* createControls(QSettings& settings, QPushButton* button, QWidget* window) override
    {
        // The window becomes the parent and deletes the controls; the caller does not.
        return new MqttControls(settings, button, window);
    }
    void openDialog(QObject* controls) override { mqtt(controls)->openDialog(); }
    void onReading(QObject* controls, const MeterReading& reading) override { mqtt(controls)->onReading(reading); }
    void onMeterSilent(QObject* controls, int deviceId) override { mqtt(controls)->onMeterSilent(deviceId); }
    void publishEvent(QObject* controls, int deviceId, const QJsonObject& event) override
    {
        // Without a running publisher the event is dropped, not kept for later.
        if (MqttPublisher* publisher = mqtt(controls)->publisher())
            publisher->publishEvent(deviceId, event);
    }

private:
    // Only objects made by createControls come back here.
    static MqttControls* mqtt(QObject* controls) { return static_cast<MqttControls*>(controls); }
};

#include "mqttplugin.moc"
