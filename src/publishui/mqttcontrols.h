#pragma once

#include "publish/publishsettings.h"
#include "session/meterreading.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class MqttDialog;
class MqttPublisher;
class QBoxLayout;
class QPushButton;
class QSettings;
class QWidget;

// The tool strip's "MQTT…" button, the settings of the [mqtt] group and the
// publisher they describe. The password is kept in the system keychain and in
// memory, never in the settings file; where no keychain answers it is asked
// for again at the next start.
class MqttControls final : public QObject {
    Q_OBJECT
public:
    // What the settings file holds (the password not).
    struct Stored {
        bool enabled = false;
        PublishSettings publish;
    };

    // With a new "MQTT…" button at the end of layout.
    MqttControls(QSettings& settings, QBoxLayout* layout, QWidget* window);
    // With the strip's button, made before these were loaded.
    MqttControls(QSettings& settings, QPushButton* button, QWidget* window);
    ~MqttControls() override;

    // The session's readings and silences of the meter at deviceId.
    void onReading(const MeterReading& reading);
    void onMeterSilent(int deviceId);

    Stored stored() const { return stored_; }
    // Takes new settings (from the dialog): saved, the password to the
    // keychain, the publisher started again with them or stopped.
    void apply(const Stored& stored);
    MqttPublisher* publisher() const { return publisher_.get(); }
    // Why the keychain did not take or give the password; empty when it did.
    QString keychainProblem() const { return keychainProblem_; }

    void openDialog();
    MqttDialog* dialog() const;
    QPushButton* button = nullptr;

signals:
    void publisherChanged();

private:
    void load();
    void save();
    void restart();
    void askPassword();

    QSettings& settings_;
    QWidget* window_;
    Stored stored_;
    std::unique_ptr<MqttPublisher> publisher_;
    QPointer<QObject> dialog_; // an MqttDialog
    QString keychainProblem_;
};
