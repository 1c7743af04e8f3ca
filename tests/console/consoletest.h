#pragma once

#include "app/appstate.h"
#include "console/mainwindow.h"
#include "settings/settingsstore.h"

#include <QAbstractButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QVariant>

#include <memory>
#include <utility>
#include <vector>

// Points the per-user settings at a folder of its own before anything opens
// them; QSettings takes the folder once per process.
class TemporaryConfig {
public:
    TemporaryConfig()
    {
        qputenv("XDG_CONFIG_HOME", dir_.path().toUtf8());
    }
    QString confFile() const { return dir_.path() + QStringLiteral("/QRVL_PM4.conf"); }
    bool isValid() const { return dir_.isValid(); }

    // Replaces the whole store with these values ("Modbus_id", "ports/COM1", ...).
    static void reset(const std::vector<std::pair<QString, QVariant>>& values = {})
    {
        auto settings = SettingsStore::openUserSettings();
        settings->clear();
        for (const auto& [key, value] : values)
            settings->setValue(key, value);
        settings->sync();
    }

private:
    QTemporaryDir dir_;
};

// One run of the program: its state and its window, shown and active.
struct Console {
    AppState state;
    std::unique_ptr<MainWindow> window;

    Console()
        : window(std::make_unique<MainWindow>(state))
    {
        window->show();
        window->activateWindow();
        QApplication::setActiveWindow(window.get());
    }
    MainWindow* operator->() const { return window.get(); }
    bool ready() const { return QTest::qWaitForWindowExposed(window.get()); }
};

inline QByteArray hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text));
}

// Answers the question that the mode switch asks while the port is open.
inline bool answerModeSwitch(MainWindow* window, bool proceed)
{
    auto* question = window->findChild<QWidget*>(QStringLiteral("modeSwitchQuestion"));
    if (!question || !question->isVisible())
        return false;
    auto* button = question->findChild<QAbstractButton*>(proceed ? QStringLiteral("modeSwitchProceed")
                                                                 : QStringLiteral("modeSwitchCancel"));
    if (!button)
        return false;
    button->click();
    return true;
}

// The shown controls of window that reach beyond its own area, each with its
// class and its place there: controls cut off by the window's edge.
inline QStringList controlsOutside(QWidget* window)
{
    QStringList names;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisible() || w->isWindow())
            continue;
        const QRect r(w->mapTo(window, QPoint(0, 0)), w->size());
        if (!window->rect().contains(r))
            names << QStringLiteral("%1 %2 %3,%4 %5x%6")
                         .arg(w->objectName(), QString::fromLatin1(w->metaObject()->className()))
                         .arg(r.x())
                         .arg(r.y())
                         .arg(r.width())
                         .arg(r.height());
    }
    return names;
}

inline void click(QAbstractButton* button)
{
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(8, button->height() / 2));
}
