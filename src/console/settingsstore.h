#pragma once

#include <memory>
#include <string>
#include <string_view>

class QSettings;

// The per-user store of the remembered settings. A path is a key, a backslash
// and a value name ("Software\QRVL_PM4\Modbus_id"); only the program's own key
// and the keys below it are held. Values are texts: anything else reads as empty.
class SettingsStore {
public:
    explicit SettingsStore(QSettings& settings);

    // The platform's per-user store for the key Software\QRVL_PM4: the registry
    // on Windows, $XDG_CONFIG_HOME/QRVL_PM4.conf elsewhere.
    static std::unique_ptr<QSettings> openUserSettings();

    std::string readSetting(std::string_view path) const;
    // 1 when stored, 0 otherwise.
    int writeSetting(std::string_view path, std::string_view text);

    QSettings& settings() const { return settings_; }

private:
    QSettings& settings_;
};
