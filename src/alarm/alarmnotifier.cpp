#include "alarm/alarmnotifier.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QSystemTrayIcon>
#include <QVariantMap>
#include <QWidget>

namespace {

const QString Service = QStringLiteral("org.freedesktop.Notifications");
const QString Path = QStringLiteral("/org/freedesktop/Notifications");
// The notification specification's urgency hint: 1 normal, 2 critical.
constexpr unsigned char NormalUrgency = 1;
constexpr unsigned char CriticalUrgency = 2;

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
    if (QDBusConnection::sessionBus().isConnected())
        return Route::Bus;
    return Route::None;
}

void AlarmNotifier::notify(const QString& title, const QString& text, bool urgent)
{
    switch (route()) {
    case Route::Tray:
        if (!tray_) {
            tray_ = new QSystemTrayIcon(window_->windowIcon(), this);
            tray_->setToolTip(window_->windowTitle());
        }
        tray_->show();
        tray_->showMessage(title, text, urgent ? QSystemTrayIcon::Warning : QSystemTrayIcon::Information);
        return;
    case Route::Bus: {
        QDBusMessage call = QDBusMessage::createMethodCall(Service, Path, Service, QStringLiteral("Notify"));
        QVariantMap hints;
        hints.insert(QStringLiteral("urgency"), QVariant::fromValue(urgent ? CriticalUrgency : NormalUrgency));
        hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("meterhost"));
        call << QStringLiteral("meterhost") << 0u << QStringLiteral("meterhost") << title << text << QStringList()
             << hints << -1;
        // No service (none installed) answers with an error, which nobody waits for.
        QDBusConnection::sessionBus().send(call);
        return;
    }
    case Route::None:
        return;
    }
}
