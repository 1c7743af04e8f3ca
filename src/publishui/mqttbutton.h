#pragma once

#include <QPushButton>

// The tool strip's "MQTT…" button. It is in the program from the start,
// while what it opens (the dialog, the publisher, libmosquitto) is loaded
// when it is first used; it can also say that MQTT could not be loaded.
class MqttButton final : public QPushButton {
    Q_OBJECT
public:
    explicit MqttButton(QWidget* parent);

    // Says that MQTT is not there and why (a path, the loader's words); the
    // button stays disabled from then on.
    void setUnavailable(const QString& why);
    bool isUnavailable() const { return !why_.isEmpty(); }

protected:
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;

private:
    void retranslate();
    // As wide as the caption needs in the button's font now.
    void fitWidth();

    QString why_;
};
