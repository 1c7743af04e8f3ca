/*
 * Shows a desktop notification by the first route that is available. The route is chosen anew for
 * each one, so a tray that appears or goes while the program runs is noticed. The tray icon is
 * made when first needed and then reused; the bus route exists only when ALARM_NOTIFY_OVER_DBUS is
 * defined.
 */
#include "alarm/alarmnotifier.h"

#include <QSystemTrayIcon>
#include <QVariantMap>
#include <QWidget>

#ifdef ALARM_NOTIFY_OVER_DBUS
#include <QDBusConnection>
#include <QDBusMessage>
#endif

namespace {

#ifdef ALARM_NOTIFY_OVER_DBUS
const QString Service = QStringLiteral("org.freedesktop.Notifications");
const QString Path = QStringLiteral("/org/freedesktop/Notifications");
// The freedesktop notification protocol's urgency hint: 1 normal, 2 critical.
constexpr unsigned char NormalUrgency = 1;
constexpr unsigned char CriticalUrgency = 2;
#endif

} // namespace

AlarmNotifier::AlarmNotifier(QWidget* window)
    : QObject(window)
    , window_(window)
{
}

AlarmNotifier::~AlarmNotifier() = default;

AlarmNotifier::Route AlarmNotifier::route() const
{
    if (QSystemTrayIcon::isSystemTrayAvailable())
        return Route::Tray;
#ifdef ALARM_NOTIFY_OVER_DBUS
    if (QDBusConnection::sessionBus().isConnected())
        return Route::Bus;
#endif
    return Route::None;
}

void AlarmNotifier::notify(const QString& title, const QString& text, bool urgent)
{
    switch (route()) {
    case Route::Tray:
        if (!tray_) {
            // Icon and tooltip are taken from the window once, here; a later change of its title
            // does not reach the tray.
            tray_ = new QSystemTrayIcon(window_->windowIcon(), this);
            tray_->setToolTip(window_->windowTitle());
        }
        tray_->show();
        tray_->showMessage(title, text, urgent ? QSystemTrayIcon::Warning : QSystemTrayIcon::Information);
        return;
    case Route::Bus: {
#ifdef ALARM_NOTIFY_OVER_DBUS
        // The interface bears the same name as the service, hence Service twice.
        QDBusMessage call = QDBusMessage::createMethodCall(Service, Path, Service, QStringLiteral("Notify"));
        QVariantMap hints;
        // The protocol wants this hint as a byte, which is why the constants are unsigned char and
        // not int.
        hints.insert(QStringLiteral("urgency"), QVariant::fromValue(urgent ? CriticalUrgency : NormalUrgency));
        hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("meterhost"));
        // In the order Notify expects: application, ID to replace (0 for a new notification,
        // unsigned by signature), icon, title, body, actions, hints, and a timeout of -1, which
        // leaves it to the server.
        call << QStringLiteral("meterhost") << 0u << QStringLiteral("meterhost") << title << text << QStringList()
             << hints << -1;
        // No service (none installed) answers with an error, which nobody waits for.
        QDBusConnection::sessionBus().send(call);
#endif
        return;
    }
    case Route::None:
        return;
    }
}
