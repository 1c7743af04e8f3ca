#include "console/toolwindows.h"

#include <QDialog>
#include <QEvent>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QShortcut>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace {

const char* const WatchedProperty = "meterhostReturnClicks";

} // namespace

ToolWindows::ToolWindows(QWidget& mainWindow, QSettings& settings)
    : QObject(&mainWindow)
    , main_(mainWindow)
    , settings_(settings)
{
}

QString ToolWindows::settingKey(const QWidget* window)
{
    return QStringLiteral("windows/") + window->objectName();
}

void ToolWindows::watchButtons(QWidget& within)
{
    for (QPushButton* button : within.findChildren<QPushButton*>()) {
        // A dialog's buttons take Return themselves.
        if (button->property(WatchedProperty).toBool() || button->autoDefault())
            continue;
        button->setProperty(WatchedProperty, true);
        button->installEventFilter(this);
    }
}

void ToolWindows::adopt(QWidget* window)
{
    if (!window || !window->isWindow() || window->objectName().isEmpty())
        return;
    if (window->windowType() != Qt::Window && window->windowType() != Qt::Dialog)
        return;
    if (std::find(windows_.begin(), windows_.end(), window) != windows_.end())
        return;
    windows_.emplace_back(window);
    const QByteArray place = settings_.value(settingKey(window)).toByteArray();
    if (!place.isEmpty())
        window->restoreGeometry(place);
    fitOnScreen(window);
    if (!qobject_cast<QDialog*>(window)) {
        auto* close = new QShortcut(QKeySequence(Qt::Key_Escape), window);
        close->setContext(Qt::WindowShortcut);
        connect(close, &QShortcut::activated, window, &QWidget::close);
    }
    window->installEventFilter(this);
    watchButtons(*window);
}

void ToolWindows::fitOnScreen(QWidget* window) const
{
    const QScreen* screen = main_.screen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    // The new window's frame is not known before it shows: the main window's,
    // from the same window manager, stands in for it.
    const QMargins frame = main_.windowHandle() ? main_.windowHandle()->frameMargins() : QMargins();
    const QSize room = available.size().shrunkBy(frame);
    // Not resized yet, it would show at its size hint.
    const QSize wanted = window->testAttribute(Qt::WA_Resized) ? window->size() : window->sizeHint();
    if (!wanted.isValid())
        return;
    const QSize fitted = wanted.boundedTo(room);
    if (fitted != wanted)
        window->resize(fitted);
    if (!window->testAttribute(Qt::WA_Moved))
        return;
    QRect outer(window->pos(), window->size().grownBy(frame));
    if (outer.right() > available.right())
        outer.moveRight(available.right());
    if (outer.bottom() > available.bottom())
        outer.moveBottom(available.bottom());
    if (outer.left() < available.left())
        outer.moveLeft(available.left());
    if (outer.top() < available.top())
        outer.moveTop(available.top());
    if (outer.topLeft() != window->pos())
        window->move(outer.topLeft());
}

void ToolWindows::remember(QWidget* window)
{
    settings_.setValue(settingKey(window), window->saveGeometry());
}

void ToolWindows::rememberAll()
{
    for (const QPointer<QWidget>& window : windows_)
        if (window && window->isVisible())
            remember(window);
}

bool ToolWindows::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* button = qobject_cast<QPushButton*>(watched);
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (button && (key == Qt::Key_Return || key == Qt::Key_Enter)
            && static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier) {
            if (button->isEnabled())
                button->click();
            return true;
        }
    } else if (event->type() == QEvent::Hide) {
        auto* window = qobject_cast<QWidget*>(watched);
        if (window && window->isWindow() && !event->spontaneous())
            remember(window);
    }
    return QObject::eventFilter(watched, event);
}
