#include "settings/settingsstore.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QString>
#include <QStringDecoder>
#include <QTemporaryFile>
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

// A line the settings reader takes as it is: UTF-8 text without control
// characters, a whole section header, or a key with balanced quotes.
bool readableLine(const QByteArray& line)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8(line);
    if (utf8.hasError())
        return false;
    for (const QChar c : text) {
        if ((c.unicode() < 0x20 && c != QLatin1Char('\t')) || c.unicode() == 0x7F)
            return false;
    }
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char(';')) || trimmed.startsWith(QLatin1Char('#')))
        return true;
    if (trimmed.startsWith(QLatin1Char('[')))
        return trimmed.endsWith(QLatin1Char(']')) && trimmed.count(QLatin1Char('[')) == 1 && trimmed.count(QLatin1Char(']')) == 1;
    if (!trimmed.contains(QLatin1Char('=')))
        return false;
    bool quoted = false;
    for (qsizetype i = 0; i < trimmed.size(); ++i) {
        if (trimmed[i] == QLatin1Char('\\'))
            ++i;
        else if (trimmed[i] == QLatin1Char('"'))
            quoted = !quoted;
    }
    return !quoted;
}

QString unusedName(const QString& base)
{
    QString name = base;
    for (int n = 2; QFileInfo::exists(name); ++n)
        name = QStringLiteral("%1-%2").arg(base).arg(n);
    return name;
}

} // namespace

QString SettingsStore::folderOf(const QSettings& settings)
{
    return QFileInfo(settings.fileName()).absolutePath();
}

std::function<QString()> SettingsStore::repairUnreadable(QSettings& settings)
{
    const QString path = settings.fileName();
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray raw = file.readAll();
    file.close();

    QByteArray readable;
    bool dropped = false;
    for (QByteArray line : raw.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (readableLine(line))
            readable += line + '\n';
        else
            dropped = true;
    }
    QTemporaryFile clean;
    if (!clean.open() || clean.write(readable) != readable.size() || !clean.flush())
        return {};
    const QSettings sound(clean.fileName(), QSettings::IniFormat);
    const QStringList keys = sound.allKeys();
    bool lost = false;
    for (const QString& key : keys)
        lost = lost || !settings.contains(key) || settings.value(key) != sound.value(key);
    // A line nobody could read would be gone at the next write: it is kept too.
    if (!lost && !dropped && settings.status() == QSettings::NoError)
        return {};

    const QString copy = unusedName(path + QStringLiteral(".damaged"));
    if (!QFile::copy(path, copy))
        return [path] { return tr("设置文件 %1 有无法读取的内容，且无法另存；部分设置未能读出").arg(path); };
    settings.clear();
    for (const QString& key : keys)
        settings.setValue(key, sound.value(key));
    settings.sync();
    return [copy] { return tr("设置文件有无法读取的内容，原文件已另存为 %1，可读的设置已保留").arg(copy); };
}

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
