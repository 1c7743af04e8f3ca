/*
 * Paints the connection lamp as a coloured circle and names its state for assistive tools. The two
 * can run apart: hold() changes colour and accessible name at once, while paintHeld_ puts off the
 * repaint request until setPaintHeld(false). paintedColour_ is the colour a repaint was last
 * requested for, so that another is requested only when the colour differs.
 */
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
    hold(colour, RedMeaning::AwaitingAnswer);
}

void LampWidget::setRed(RedMeaning meaning)
{
    hold(LampRed, meaning);
}

void LampWidget::hold(std::uint32_t colour, RedMeaning red)
{
    // The meaning counts only for red; levelling it for other colours lets the comparison below
    // recognise an unchanged lamp.
    if (colour != LampRed)
        red = RedMeaning::AwaitingAnswer;
    if (colour == colour_ && red == red_)
        return;
    colour_ = colour;
    red_ = red;
    // Raises the name change for assistive tools.
    retranslate();
    // A change of meaning alone, such as AwaitingAnswer to NoAnswer, renames the lamp but needs no
    // repaint.
    if (!paintHeld_ && colour_ != paintedColour_) {
        paintedColour_ = colour_;
        update();
    }
}

void LampWidget::setPaintHeld(bool held)
{
    paintHeld_ = held;
    if (!held && colour_ != paintedColour_) {
        paintedColour_ = colour_;
        update();
    }
}

QColor LampWidget::toQColor(std::uint32_t colour)
{
    // Red sits in the lowest byte: 0x0080FF gives red 255, green 128, blue 0.
    return QColor(int(colour & 0xFF), int((colour >> 8) & 0xFF), int((colour >> 16) & 0xFF));
}

QString LampWidget::stateText(std::uint32_t colour, RedMeaning red)
{
    switch (colour) {
    case LampGreen:
        return tr("已连接");
    case LampRed:
        switch (red) {
        case RedMeaning::AwaitingAnswer:
            break;
        case RedMeaning::NoAnswer:
            return tr("无应答");
        case RedMeaning::OpenFailed:
            return tr("串口无法打开");
        case RedMeaning::LineLost:
            return tr("连接丢失");
        case RedMeaning::NotConnected:
            return tr("未连接");
        }
        return tr("等待应答");
    case LampGrey:
        return tr("已断开");
    default:
        return tr("未连接");
    }
}

void LampWidget::retranslate()
{
    setAccessibleName(tr("连接状态：%1").arg(stateText(colour_, red_)));
}

void LampWidget::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

void LampWidget::paintEvent(QPaintEvent*)
{
    // The lamp changes colour twice a read: the circle of each colour is drawn
    // once (smoothing its edge is most of the cost) and then copied.
    const qreal ratio = devicePixelRatioF();
    // The cached circles fit one size and pixel ratio; moving to a screen with another ratio makes
    // them stale.
    if (ratio != drawnRatio_ || size() != drawnSize_) {
        drawn_.clear();
        drawnRatio_ = ratio;
        drawnSize_ = size();
    }
    auto it = drawn_.find(colour_);
    if (it == drawn_.end()) {
        // Sized in device pixels: a 20 x 20 lamp at ratio 2 gets a 40 x 40 pixmap, still drawn in
        // 20 x 20 coordinates.
        QPixmap circle(size() * ratio);
        circle.setDevicePixelRatio(ratio);
        circle.fill(Qt::transparent);
        QPainter painter(&circle);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Qt::black, 1));
        painter.setBrush(toQColor(colour_));
        // Inset by half the pen so the outline stays inside the 20 x 20 box.
        painter.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
        painter.end();
        it = drawn_.insert(colour_, circle);
    }
    QPainter painter(this);
    painter.drawPixmap(0, 0, it.value());
}
