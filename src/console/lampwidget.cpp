#include "console/lampwidget.h"

#include <QEvent>
#include <QPainter>

LampWidget::LampWidget(QWidget* parent)
    : QWidget(parent)
{
    retranslate();
}

void LampWidget::setColour(std::uint32_t colour)
{
    if (colour == colour_)
        return;
    colour_ = colour;
    // Raises the name change for assistive tools.
    setAccessibleName(tr("连接状态：%1").arg(stateText(colour_)));
    update();
}

QColor LampWidget::toQColor(std::uint32_t colour)
{
    return QColor(int(colour & 0xFF), int((colour >> 8) & 0xFF), int((colour >> 16) & 0xFF));
}

QString LampWidget::stateText(std::uint32_t colour)
{
    switch (colour) {
    case LampGreen:
        return tr("已连接");
    case LampRed:
        return tr("等待应答");
    case LampGrey:
        return tr("已断开");
    default:
        return tr("未连接");
    }
}

void LampWidget::retranslate()
{
    setAccessibleName(tr("连接状态：%1").arg(stateText(colour_)));
}

void LampWidget::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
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
