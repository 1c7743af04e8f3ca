#pragma once

#include <QtPlugin>

struct MeterReading;
class QJsonObject;
class QObject;
class QPushButton;
class QSettings;
class QWidget;

// What the program asks of the MQTT module (the dialog, the keychain secret,
// the publisher and libmosquitto with OpenSSL, loaded when the strip's button
// is first used or at start when the settings say publishing is on). The
// controls it makes are a plain QObject to the program, a child of window,
// and are given back here with what happened.
class MqttModule {
public:
    virtual ~MqttModule() = default;

    // The [mqtt] settings and the publisher they describe (started at once
    // when they say publishing is on), worked through the strip's button.
    virtual QObject* createControls(QSettings& settings, QPushButton* button, QWidget* window) = 0;
    virtual void openDialog(QObject* controls) = 0;
    // The session's readings, the silences of the meter asked, and alarms.
    virtual void onReading(QObject* controls, const MeterReading& reading) = 0;
    virtual void onMeterSilent(QObject* controls, int deviceId) = 0;
    virtual void publishEvent(QObject* controls, int deviceId, const QJsonObject& event) = 0;
};

#define MqttModule_iid "io.github.meterhost.MqttModule/1"
Q_DECLARE_INTERFACE(MqttModule, MqttModule_iid)

// The module's file name, without prefix or suffix.
inline constexpr char MqttModuleName[] = "meterhost-mqtt";
