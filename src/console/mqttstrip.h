#pragma once

#include <QObject>
#include <QPointer>

class MqttButton;
class MqttModule;
class QBoxLayout;
class QJsonObject;
class QSettings;
class QWidget;
struct MeterReading;

// The strip's MQTT button, and the MQTT module behind it once it is needed:
// when the button is first used, or at once when the settings say
// publishing is on (so that it publishes from the start, as it always did).
// Until then readings and alarms have nowhere to go and are dropped here;
// where the module will not load, the button says so and stays disabled.
class MqttStrip final : public QObject {
    Q_OBJECT
public:
    MqttStrip(QSettings& settings, QBoxLayout* layout, QWidget* window);

    MqttButton* button() const { return button_; }
    // Whether the module is loaded and its controls made.
    bool isLoaded() const { return controls_ != nullptr; }

    void onReading(const MeterReading& reading);
    void onMeterSilent(int deviceId);
    void publishEvent(int deviceId, const QJsonObject& event);

private:
    bool load();
    void onClicked();

    QSettings& settings_;
    QWidget* window_;
    MqttButton* button_;
    MqttModule* module_ = nullptr;
    QPointer<QObject> controls_;
};
