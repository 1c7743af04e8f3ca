#pragma once

#include "serial/statuslamp.h"

#include <QWidget>

// The status lamp 外形框1: a circle whose fill is the lamp state it holds.
class LampWidget final : public QWidget, public StatusLamp {
    Q_OBJECT
public:
    explicit LampWidget(QWidget* parent = nullptr);

    std::uint32_t colour() const override { return colour_; }
    void setColour(std::uint32_t colour) override;

    // 0x00BBGGRR as the toolkit's colour.
    static QColor toQColor(std::uint32_t colour);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::uint32_t colour_ = LampBlack;
};
