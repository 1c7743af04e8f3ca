#pragma once

#include <QDialog>
#include <QTimer>

#include <memory>

class MqttControls;
class MqttLink;
class QCheckBox;
class QDialogButtonBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

// The MQTT settings with the live state of the publisher: enable, broker,
// TLS and CA file, user and password, prefix, discovery, cadence; "测试连接"
// tries the broker once with what is typed. "确定" applies them.
class MqttDialog final : public QDialog {
    Q_OBJECT
public:
    MqttDialog(MqttControls& controls, QWidget* parent);
    ~MqttDialog() override;

    QCheckBox* enabled = nullptr;
    QLineEdit* broker = nullptr;
    QCheckBox* tls = nullptr;
    QLineEdit* caFile = nullptr;
    QLineEdit* user = nullptr;
    QLineEdit* password = nullptr;
    QLineEdit* prefix = nullptr;
    QCheckBox* discovery = nullptr;
    QSpinBox* cadence = nullptr;
    QPushButton* testButton = nullptr;
    QLabel* testResult = nullptr;
    QLabel* state = nullptr;
    QLabel* lastError = nullptr;
    QDialogButtonBox* buttons = nullptr;

    // Checks what is typed and applies it; false, with the reason shown, when
    // something is not valid.
    bool applyFields();

protected:
    void changeEvent(QEvent* event) override;

private:
    void retranslate();
    void fill();
    void testConnection();
    void showState();
    // The broker field as typed, with the scheme TLS asks for.
    QString brokerUrl() const;

    MqttControls& controls_;
    QFormLayout* form_ = nullptr;
    QTimer refresh_;
    std::unique_ptr<MqttLink> test_;
};
