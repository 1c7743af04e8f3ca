#pragma once

#include <QCoreApplication>
#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

class QSettings;

// The per-user store of the remembered settings. A path is a key, a backslash
// and a value name ("Software\QRVL_PM4\Modbus_id"); only the program's own key
// and the keys below it are held. Values are texts: anything else reads as empty.
class SettingsStore {
    Q_DECLARE_TR_FUNCTIONS(SettingsStore)
public:
    explicit SettingsStore(QSettings& settings);

    // The platform's per-user store for the key Software\QRVL_PM4: the registry
    // on Windows, $XDG_CONFIG_HOME/QRVL_PM4.conf elsewhere.
    static std::unique_ptr<QSettings> openUserSettings();

    // A settings file with lines the settings reader cannot take (stray
    // bytes, a broken quote) makes it drop values that are readable, the
    // port mapping among them, and a later write would store only what was
    // left. Before anything is written: a file with such lines is copied
    // aside as it is, and the readable values are put back. Returns a note for
    // the operator that words itself in the current language, none when the
    // file was sound. Elsewhere than in a file (the registry) it does nothing.
    static std::function<QString()> repairUnreadable(QSettings& settings);
    // The folder the settings are written to, for messages.
    static QString folderOf(const QSettings& settings);

    std::string readSetting(std::string_view path) const;
    // 1 when stored, 0 otherwise.
    int writeSetting(std::string_view path, std::string_view text);

    QSettings& settings() const { return settings_; }

private:
    QSettings& settings_;
};
