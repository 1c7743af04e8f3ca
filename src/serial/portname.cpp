#include "serial/portname.h"

#include <QSettings>
#include <QVariant>

QString portDeviceName(int comNumber, const QSettings& settings)
{
#ifdef Q_OS_WIN
    Q_UNUSED(settings);
    return QStringLiteral("COM%1").arg(comNumber);
#else
    const QVariant mapped = settings.value(QStringLiteral("ports/COM%1").arg(comNumber));
    // Only a text names a device; a list or a number is treated as no mapping.
    if (mapped.typeId() == QMetaType::QString) {
        const QString path = mapped.toString();
        if (!path.isEmpty())
            return path;
    }
    return QStringLiteral("/dev/ttyUSB%1").arg(comNumber - 1);
#endif
}
