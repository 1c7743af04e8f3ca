#include "console/lampwidget.h"

#include <QPainter>

LampWidget::LampWidget(QWidget* parent)
    : QWidget(parent)
{
}

void LampWidget::setColour(std::uint32_t colour)
{
    if (colour == colour_)
        return;
    colour_ = colour;
    update();
}

QColor LampWidget::toQColor(std::uint32_t colour)
{
    return QColor(int(colour & 0xFF), int((colour >> 8) & 0xFF), int((colour >> 16) & 0xFF));
}

void LampWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(toQColor(colour_));
    // Inset by half the pen so the outline stays inside the 20 x 20 box.
    painter.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}
