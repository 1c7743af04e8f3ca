#include "serial/portname.h"

#include <QSettings>
#include <QVariant>

QString portDeviceName(int comNumber, const QSettings& settings)
{
    const QVariant mapped = settings.value(QStringLiteral("ports/COM%1").arg(comNumber));
    // Only a text names a device; a list or a number is treated as no mapping.
    const QString path = mapped.typeId() == QMetaType::QString ? mapped.toString() : QString();
#ifdef Q_OS_WIN
    // The number is the port itself there, unless it leads to a gateway.
    if (path.contains(QLatin1String("://")))
        return path;
    return QStringLiteral("COM%1").arg(comNumber);
#else
    if (!path.isEmpty())
        return path;
    return QStringLiteral("/dev/ttyUSB%1").arg(comNumber - 1);
#endif
}
