/*
 * Describes three of the program's widget classes to assistive technology. installAccessibility()
 * registers factory() with Qt, which calls it with an object's class name when an interface is
 * wanted; a null answer leaves the object to Qt's other factories. The window offers only its
 * shown children, the lamp gets an indicator role, and the list presents itself as a combo box
 * with its popup view as the one child.
 */
#include "console/accessibility.h"

#include "console/dropdownlist.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>

namespace {

// Hidden controls hold storage, not interface: they are not offered at all.
class ShownChildrenOnly final : public QAccessibleWidget {
public:
    explicit ShownChildrenOnly(QWidget* widget)
        : QAccessibleWidget(widget, QAccessible::Window)
    {
    }

    int childCount() const override { return int(shown().size()); }

    QAccessibleInterface* child(int index) const override
    {
        const QList<QWidget*> children = shown();
        if (index < 0 || index >= children.size())
            return nullptr;
        return QAccessible::queryAccessibleInterface(children[index]);
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        if (!child)
            return -1;
        // An interface without a widget behind it casts to null, which shown() does not hold, so
        // the answer is -1.
        return int(shown().indexOf(qobject_cast<QWidget*>(child->object())));
    }

private:
    // Built anew on each call, so controls hidden or shown in between are accounted for. The three
    // overrides above share it, which keeps count and indexes in step.
    QList<QWidget*> shown() const
    {
        QList<QWidget*> children;
        for (QObject* object : widget()->children()) {
            auto* w = qobject_cast<QWidget*>(object);
            // Windows owned by this one are left out, as they stand on their own. isHidden() asks
            // about the child itself: one that is out of sight only because its window was hidden
            // still counts.
            if (w && !w->isWindow() && !w->isHidden())
                children << w;
        }
        return children;
    }
};

class Lamp final : public QAccessibleWidget {
public:
    explicit Lamp(QWidget* widget)
        : QAccessibleWidget(widget, QAccessible::Indicator)
    {
    }
};

class List final : public QAccessibleWidget {
public:
    explicit List(QWidget* widget)
        : QAccessibleWidget(widget, QAccessible::ComboBox)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return list()->currentText();
        return QAccessibleWidget::text(t);
    }

    // The open list, as the toolkit's own combo box offers it.
    int childCount() const override { return list()->view() ? 1 : 0; }
    QAccessibleInterface* child(int index) const override
    {
        return index == 0 && list()->view() ? QAccessible::queryAccessibleInterface(list()->view()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        return child && child->object() == list()->view() ? 0 : -1;
    }

    QStringList actionNames() const override
    {
        return QStringList{showMenuAction(), pressAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& action) override
    {
        // Both actions open the popup; anything else goes to the base class, whose action names
        // are offered too.
        if (action == showMenuAction() || action == pressAction())
            list()->showPopup();
        else
            QAccessibleWidget::doAction(action);
    }

private:
    // The cast is unchecked: it relies on factory() making a List only for DropDownList, which
    // must stay a QComboBox.
    QComboBox* list() const { return static_cast<QComboBox*>(widget()); }
};

QAccessibleInterface* factory(const QString& className, QObject* object)
{
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget)
        return nullptr;
    if (className == QLatin1String("MainWindow"))
        return new ShownChildrenOnly(widget);
    if (className == QLatin1String("LampWidget"))
        return new Lamp(widget);
    if (className == QLatin1String("DropDownList"))
        return new List(widget);
    return nullptr;
}

} // namespace

void installAccessibility()
{
    // The static's initializer runs once, so repeated calls do not register the factory again.
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    (void)installed;
}
