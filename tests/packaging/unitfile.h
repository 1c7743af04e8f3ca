#pragma once

#include <QFile>
#include <QMap>
#include <QString>
#include <QStringList>

// A systemd unit's keys, section/key -> values in order; comments and blank
// lines left out. Empty when the file cannot be read.
inline QMap<QString, QStringList> readUnit(const QString& path)
{
    QMap<QString, QStringList> keys;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return keys;
    QString section;
    for (const QString& raw : QString::fromUtf8(file.readAll()).split(u'\n')) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[')) {
            section = line.mid(1, line.size() - 2);
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        if (eq > 0)
            keys[section + u'/' + line.left(eq)] << line.mid(eq + 1);
    }
    return keys;
}
