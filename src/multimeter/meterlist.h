#pragma once

#include <QString>

#include <vector>

class SettingsStore;

// The meters of the line, in the order they are asked, each with the name the
// operator gave it (may be empty). Remembered in the settings as one text:
// "1:Battery%20A,2,7:Solar" (the names percent-encoded).
class MeterList {
public:
    struct Entry {
        int deviceId = 0;
        QString name;
    };

    static QString encode(const std::vector<Entry>& entries);
    // Items that are not an ID 1..247 (or repeat one) are left out.
    static std::vector<Entry> decode(const QString& text);

    void load(const SettingsStore& store);
    void save(SettingsStore& store) const;

    // False when the ID is not 1..247 or already listed.
    bool add(int deviceId, const QString& name = {});
    bool remove(int deviceId);
    void setName(int deviceId, const QString& name);
    QString nameOf(int deviceId) const;

    const std::vector<Entry>& entries() const { return entries_; }
    std::vector<int> deviceIds() const;
    bool isEmpty() const { return entries_.empty(); }

private:
    std::vector<Entry> entries_;
};
