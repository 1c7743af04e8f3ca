/*
 * Keeps the ordered list of meters and turns it into the settings text and back. add() is the one
 * gate for new entries, also when decoding, so IDs stay in range and unique and names trimmed.
 * Nothing is saved by itself: after a change the owner calls save().
 */
#include "multimeter/meterlist.h"

#include "app/settingkeys.h"
#include "settings/settingsstore.h"

#include <QStringList>
#include <QUrl>

#include <algorithm>

QString MeterList::encode(const std::vector<Entry>& entries)
{
    QStringList items;
    for (const Entry& entry : entries) {
        QString item = QString::number(entry.deviceId);
        // Percent-encoding also covers the two separators, so a name cannot break the format: ID 1
        // named "A,B" becomes "1:A%2CB".
        if (!entry.name.isEmpty())
            item += QLatin1Char(':') + QString::fromLatin1(QUrl::toPercentEncoding(entry.name));
        items << item;
    }
    return items.join(QLatin1Char(','));
}

std::vector<MeterList::Entry> MeterList::decode(const QString& text)
{
    // Filling a temporary list through add() applies its checks to stored text. Of two items with
    // the same ID the first wins.
    MeterList list;
    for (const QString& item : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const qsizetype colon = item.indexOf(QLatin1Char(':'));
        bool ok = false;
        // For "7:Solar" the colon is at 1: the ID is read from "7", the name from position 2 on.
        const int id = (colon < 0 ? item : item.left(colon)).trimmed().toInt(&ok);
        if (!ok)
            continue;
        list.add(id, colon < 0 ? QString() : QUrl::fromPercentEncoding(item.mid(colon + 1).toLatin1()));
    }
    return list.entries_;
}

void MeterList::load(const SettingsStore& store)
{
    entries_ = decode(QString::fromStdString(store.readSetting(SettingKeys::Meters)));
}

void MeterList::save(SettingsStore& store) const
{
    store.writeSetting(SettingKeys::Meters, encode(entries_).toStdString());
}

bool MeterList::add(int deviceId, const QString& name)
{
    if (deviceId < 1 || deviceId > 247)
        return false;
    if (std::any_of(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.deviceId == deviceId; }))
        return false;
    entries_.push_back({deviceId, name.trimmed()});
    return true;
}

bool MeterList::remove(int deviceId)
{
    // The result tells the caller whether there is a change to save.
    return std::erase_if(entries_, [&](const Entry& e) { return e.deviceId == deviceId; }) > 0;
}

void MeterList::setName(int deviceId, const QString& name)
{
    for (Entry& entry : entries_)
        if (entry.deviceId == deviceId)
            entry.name = name.trimmed();
}

QString MeterList::nameOf(int deviceId) const
{
    for (const Entry& entry : entries_)
        if (entry.deviceId == deviceId)
            return entry.name;
    return {};
}

std::vector<int> MeterList::deviceIds() const
{
    std::vector<int> ids;
    for (const Entry& entry : entries_)
        ids.push_back(entry.deviceId);
    return ids;
}
