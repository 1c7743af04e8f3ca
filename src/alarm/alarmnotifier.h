#pragma once

#include <QObject>
#include <QString>

class QSystemTrayIcon;
class QWidget;

// Tells the desktop of an alarm: the tray icon's message where there is a
// system tray, else the freedesktop notification service on the session bus,
// else nothing. A notification is sent and not waited for.
class AlarmNotifier final : public QObject {
    Q_OBJECT
public:
    enum class Route { Tray, Bus, None };

    explicit AlarmNotifier(QWidget* window);
    ~AlarmNotifier() override;

    // Where the next notification goes.
    Route route() const;
    void notify(const QString& title, const QString& text, bool urgent);

private:
    QWidget* window_;
    QSystemTrayIcon* tray_ = nullptr;
};
