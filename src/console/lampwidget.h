#pragma once

#include "serial/statuslamp.h"

#include <QWidget>

// The status lamp 外形框1: a circle whose fill is the lamp state it holds. Its
// accessible name says the state in words and follows the language; its
// tooltip and description (the faults) are the window's status notes.
class LampWidget final : public QWidget, public StatusLamp {
    Q_OBJECT
public:
    explicit LampWidget(QWidget* parent = nullptr);

    std::uint32_t colour() const override { return colour_; }
    void setColour(std::uint32_t colour) override;

    // 0x00BBGGRR as the toolkit's colour.
    static QColor toQColor(std::uint32_t colour);

    // The state a colour stands for, in the current language.
    static QString stateText(std::uint32_t colour);

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void retranslate();

    std::uint32_t colour_ = LampBlack;
};
