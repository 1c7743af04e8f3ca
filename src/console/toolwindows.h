#pragma once

#include <QObject>
#include <QPointer>

#include <vector>

class QSettings;
class QWidget;

// What the main window does for every window it opens (the tool windows and
// dialogs that have it as their parent): each opens where it was last closed,
// at its last size (kept in the settings under windows/<objectName>); Escape
// closes a tool window (dialogs close on it themselves); Return on a focused
// push button clicks it, as Space does. None opens larger than the screen.
class ToolWindows final : public QObject {
    Q_OBJECT
public:
    ToolWindows(QWidget& mainWindow, QSettings& settings);

    // Return clicks a focused push button among these widgets' own.
    void watchButtons(QWidget& within);
    // The window is about to show for the first time (from its polish).
    void adopt(QWidget* window);
    // Keeps the place of every tool window shown now (the main window closes).
    void rememberAll();

    static QString settingKey(const QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void remember(QWidget* window);
    // A window larger than the screen (a scaled one, a small one) is made as
    // large as the screen has room for, and one placed partly off it is moved
    // onto it.
    void fitOnScreen(QWidget* window) const;

    QWidget& main_;
    QSettings& settings_;
    std::vector<QPointer<QWidget>> windows_;
};
