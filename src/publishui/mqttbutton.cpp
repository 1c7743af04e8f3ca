/*
 * Derives caption, tooltip, accessible texts and width from one piece of state, why_. Language
 * changes rebuild the texts and then the width; font changes and polishing only measure again.
 */
#include "publishui/mqttbutton.h"

#include <QEvent>
#include <QStyle>
#include <QStyleOptionButton>

MqttButton::MqttButton(QWidget* parent)
    : QPushButton(parent)
{
    setObjectName(QStringLiteral("mqttButton"));
    retranslate();
}

void MqttButton::setUnavailable(const QString& why)
{
    // Set before retranslate(), which picks the texts by it; an empty reason would keep the normal
    // caption.
    why_ = why;
    setEnabled(false);
    retranslate();
}

void MqttButton::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    else if (event->type() == QEvent::FontChange)
        fitWidth();
    QPushButton::changeEvent(event);
}

bool MqttButton::event(QEvent* event)
{
    // Style and font are settled only when the widget is polished, so the width from the
    // constructor is measured again here.
    if (event->type() == QEvent::Polish)
        fitWidth();
    return QPushButton::event(event);
}

void MqttButton::retranslate()
{
    if (why_.isEmpty()) {
        setText(tr("MQTT…"));
        setAccessibleName(tr("MQTT 发布"));
        setToolTip(QString());
        setAccessibleDescription(QString());
    } else {
        setText(tr("MQTT 不可用"));
        setAccessibleName(tr("MQTT 发布不可用"));
        const QString text = tr("MQTT 模块未能加载：%1").arg(why_);
        setToolTip(text);
        setAccessibleDescription(text);
    }
    fitWidth();
}

void MqttButton::fitWidth()
{
    // The strip is short of room: the button is as wide as its caption
    // needs, not as the style's minimum.
    QStyleOptionButton option;
    option.initFrom(this);
    option.text = text();
    // A trial size: only the difference counts. If 180 of the 200 are contents, the frame takes
    // 20, and a caption of 60 gives a button of 80.
    option.rect = QRect(0, 0, 200, 30);
    const QRect contents = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
    setFixedWidth(fontMetrics().horizontalAdvance(text()) + option.rect.width() - contents.width());
}
