#include "console/settingsstore.h"

#include <QSettings>
#include <QString>
#include <QVariant>

namespace {

constexpr std::string_view OwnKey = "Software\\QRVL_PM4";

struct SettingPath {
    bool ours = false;
    QString group; // below the own key, "/"-separated
    QString name;
};

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

// Splits at the last backslash. In UTF-8 the byte 0x5C never occurs inside a
// multi-byte character, so a plain search cannot cut one.
SettingPath splitPath(std::string_view path)
{
    SettingPath result;
    const auto cut = path.rfind('\\');
    const std::string_view key = cut == std::string_view::npos ? std::string_view() : path.substr(0, cut);
    const std::string_view name = cut == std::string_view::npos ? path : path.substr(cut + 1);

    // QSettings reads "/" as a group separator; such a name cannot be held as one value.
    if (name.empty() || name.find('/') != std::string_view::npos)
        return result;
    result.name = QString::fromUtf8(name.data(), qsizetype(name.size()));

    // Registry keys compare without regard to case.
    if (equalsIgnoringCase(key, OwnKey)) {
        result.ours = true;
    } else if (key.size() > OwnKey.size() + 1 && equalsIgnoringCase(key.substr(0, OwnKey.size()), OwnKey)
               && key[OwnKey.size()] == '\\') {
        const std::string_view below = key.substr(OwnKey.size() + 1);
        result.group = QString::fromUtf8(below.data(), qsizetype(below.size())).replace(QLatin1Char('\\'), QLatin1Char('/'));
        result.ours = true;
    }
    return result;
}

} // namespace

SettingsStore::SettingsStore(QSettings& settings)
    : settings_(settings)
{
}

std::unique_ptr<QSettings> SettingsStore::openUserSettings()
{
#ifdef Q_OS_WIN
    // Exactly HKEY_CURRENT_USER\Software\QRVL_PM4; an organisation without an
    // application name would land in its OrganizationDefaults subkey.
    auto settings = std::make_unique<QSettings>(QStringLiteral("HKEY_CURRENT_USER\\Software\\QRVL_PM4"), QSettings::NativeFormat);
#else
    auto settings = std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("QRVL_PM4"));
#endif
    // Only the user's own values count, not a system-wide file.
    settings->setFallbacksEnabled(false);
    return settings;
}

std::string SettingsStore::readSetting(std::string_view path) const
{
    const SettingPath where = splitPath(path);
    if (!where.ours)
        return {};
    if (!where.group.isEmpty())
        settings_.beginGroup(where.group);
    const QVariant value = settings_.value(where.name);
    if (!where.group.isEmpty())
        settings_.endGroup();
    if (value.typeId() != QMetaType::QString)
        return {};
    return value.toString().toStdString();
}

int SettingsStore::writeSetting(std::string_view path, std::string_view text)
{
    const SettingPath where = splitPath(path);
    if (!where.ours)
        return 0;
    if (!where.group.isEmpty())
        settings_.beginGroup(where.group);
    settings_.setValue(where.name, QString::fromUtf8(text.data(), qsizetype(text.size())));
    if (!where.group.isEmpty())
        settings_.endGroup();
    // Written through at once: nothing is saved at exit.
    settings_.sync();
    return settings_.status() == QSettings::NoError ? 1 : 0;
}
