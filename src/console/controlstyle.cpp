/*
 * Overrides two style hints and leaves the others to the wrapped style.
 */
#include "console/controlstyle.h"

#include <QApplication>
#include <QStyleFactory>

// QProxyStyle takes ownership of the style it wraps, hence a new instance rather than the
// application's own.
ControlStyle::ControlStyle(QObject* owner)
    : QProxyStyle(QStyleFactory::create(QApplication::style()->name()))
{
    setParent(owner);
}

int ControlStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                            QStyleHintReturn* returnData) const
{
    if (hint == SH_ComboBox_Popup)
        return 0;
    if (hint == SH_LineEdit_PasswordCharacter)
        return '*';
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}
