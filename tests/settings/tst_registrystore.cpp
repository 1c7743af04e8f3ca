// Where the Windows store puts a setting, read back through the registry's own
// API rather than through QSettings, which wrote it.
#include "settings/settingsstore.h"

#include <QSettings>
#include <QTest>

#include <windows.h>

#include <memory>

namespace {

const wchar_t* const OwnKey = L"Software\\QRVL_PM4";

struct RegistryValue {
    LSTATUS status = ERROR_FILE_NOT_FOUND;
    DWORD type = REG_NONE;
    QString text;
};

RegistryValue readValue(const QString& subkey, const QString& name)
{
    const QString key = QString::fromWCharArray(OwnKey) + (subkey.isEmpty() ? QString() : QLatin1Char('\\') + subkey);
    RegistryValue value;
    DWORD bytes = 0;
    value.status = RegGetValueW(HKEY_CURRENT_USER, reinterpret_cast<LPCWSTR>(key.utf16()),
                                reinterpret_cast<LPCWSTR>(name.utf16()), RRF_RT_ANY, &value.type, nullptr, &bytes);
    if (value.status != ERROR_SUCCESS)
        return value;
    std::wstring data(bytes / sizeof(wchar_t) + 1, L'\0');
    value.status = RegGetValueW(HKEY_CURRENT_USER, reinterpret_cast<LPCWSTR>(key.utf16()),
                                reinterpret_cast<LPCWSTR>(name.utf16()), RRF_RT_ANY, &value.type, data.data(), &bytes);
    if (value.type == REG_SZ)
        value.text = QString::fromWCharArray(data.c_str());
    return value;
}

} // namespace

class TestRegistryStore : public QObject {
    Q_OBJECT

    // Each run writes below a subkey of its own, which it removes again, and
    // leaves the user's values alone.
    QString subkey_ = QStringLiteral("selftest-%1").arg(GetCurrentProcessId());

    void removeSubkey()
    {
        const QString key = QString::fromWCharArray(OwnKey) + QLatin1Char('\\') + subkey_;
        RegDeleteTreeW(HKEY_CURRENT_USER, reinterpret_cast<LPCWSTR>(key.utf16()));
    }

private slots:
    void cleanupTestCase() { removeSubkey(); }

    void textsAreStringValues_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        // A number stays text: the stored value must not become a REG_DWORD.
        QTest::newRow("number") << "Modbus_id" << "9600";
        QTest::newRow("Chinese") << "Unit" << QStringLiteral("电压");
        QTest::newRow("empty") << "Empty" << "";
        QTest::newRow("spaces and backslash") << "Folder" << "C:\\Users\\meter\\My logs ";
    }
    void textsAreStringValues()
    {
        QFETCH(QString, name);
        QFETCH(QString, text);
        const std::string path = ("Software\\QRVL_PM4\\" + subkey_ + "\\" + name).toStdString();
        {
            std::unique_ptr<QSettings> settings = SettingsStore::openUserSettings();
            SettingsStore store(*settings);
            QCOMPARE(store.writeSetting(path, text.toStdString()), 1);
            settings->sync();
            QCOMPARE(settings->status(), QSettings::NoError);
        }
        const RegistryValue value = readValue(subkey_, name);
        QCOMPARE(value.status, ERROR_SUCCESS);
        QCOMPARE(value.type, DWORD(REG_SZ));
        QCOMPARE(value.text, text);

        // And a fresh store reads back what the registry holds.
        std::unique_ptr<QSettings> settings = SettingsStore::openUserSettings();
        SettingsStore store(*settings);
        QCOMPARE(QString::fromStdString(store.readSetting(path)), text);
    }

    // A value the registry holds as a number (another program wrote it) is not a text:
    // it reads as empty, as the store promises, and is not turned into "1".
    void numberValueReadsEmpty()
    {
        const QString key = QString::fromWCharArray(OwnKey) + QLatin1Char('\\') + subkey_;
        const DWORD one = 1;
        QCOMPARE(RegSetKeyValueW(HKEY_CURRENT_USER, reinterpret_cast<LPCWSTR>(key.utf16()), L"Dword", REG_DWORD, &one,
                                 sizeof one),
                 ERROR_SUCCESS);
        std::unique_ptr<QSettings> settings = SettingsStore::openUserSettings();
        SettingsStore store(*settings);
        QCOMPARE(store.readSetting(("Software\\QRVL_PM4\\" + subkey_ + "\\Dword").toStdString()), std::string());
    }
};

QTEST_GUILESS_MAIN(TestRegistryStore)
#include "tst_registrystore.moc"
