/*
 * Switches the program between Chinese and English by installing or removing one translator, and
 * keeps the choice in the settings. Each translator is loaded on first use into a function static,
 * so a failed load is remembered as null and not tried again. Once followWithQtTexts() has been
 * called, a second translator for Qt's own texts goes in when English goes out, and the other way
 * round.
 */
#include "texts/language.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QSettings>
#include <QTranslator>

namespace {

const char* const Key = "language";
const char* const TranslationFile = ":/i18n/meterhost_en.qm";

// Null when the translation cannot be loaded.
QTranslator* english()
{
    static QTranslator* translator = []() -> QTranslator* {
        // Owned by the application, so it goes with it and never outlives it.
        auto* t = new QTranslator(QCoreApplication::instance());
        if (t->load(QString::fromLatin1(TranslationFile)))
            return t;
        delete t;
        return nullptr;
    }();
    return translator;
}

// Qt's own Chinese texts, from where Qt keeps its translations (Debian's
// qt6-translations-l10n; beside the program on Windows). Null when absent:
// Qt's texts then stay English.
QTranslator* qtChinese()
{
    static QTranslator* translator = []() -> QTranslator* {
        auto* t = new QTranslator(QCoreApplication::instance());
        if (t->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"), QStringLiteral("_"),
                    QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
            return t;
        delete t;
        return nullptr;
    }();
    return translator;
}

bool installed = false;
bool qtFollows = false;
bool qtInstalled = false;

void showQtTexts(bool chinese)
{
    // qtChinese() is asked last, so its file is not loaded before Qt's texts have to change.
    if (!qtFollows || chinese == qtInstalled || !qtChinese())
        return;
    if (chinese)
        qtInstalled = QCoreApplication::installTranslator(qtChinese());
    else
        qtInstalled = !QCoreApplication::removeTranslator(qtChinese());
}

} // namespace

namespace Language {

Choice readChoice(const QSettings& settings)
{
    // A missing key gives an empty string and so Chinese; " EN " still reads as English.
    const QString value = settings.value(QString::fromLatin1(Key)).toString().trimmed().toLower();
    if (value == QLatin1String("en"))
        return Choice::English;
    if (value == QLatin1String("system"))
        return Choice::System;
    return Choice::Chinese;
}

void storeChoice(QSettings& settings, Choice choice)
{
    const char* value = choice == Choice::English ? "en" : choice == Choice::System ? "system" : "zh";
    settings.setValue(QString::fromLatin1(Key), QString::fromLatin1(value));
    settings.sync();
}

bool isEnglishChoice(Choice choice, const QLocale& system)
{
    if (choice == Choice::System)
        return system.language() != QLocale::Chinese;
    return choice == Choice::English;
}

void followWithQtTexts()
{
    qtFollows = true;
    showQtTexts(!installed);
}

bool qtTextsChinese()
{
    return qtInstalled;
}

bool isEnglish()
{
    return installed;
}

bool setEnglish(bool wanted)
{
    if (wanted == installed)
        return true;
    if (wanted) {
        // installed changes only after success, so a failed switch leaves the language and Qt's
        // texts as they were.
        if (!english() || !QCoreApplication::installTranslator(english()))
            return false;
    } else {
        // installed is true here, so english() was loaded earlier and is not null.
        QCoreApplication::removeTranslator(english());
    }
    installed = wanted;
    showQtTexts(!wanted);
    return true;
}

} // namespace Language
