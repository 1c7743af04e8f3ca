#include "texts/language.h"

#include <QCoreApplication>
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

bool installed = false;

} // namespace

namespace Language {

Choice readChoice(const QSettings& settings)
{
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

bool isEnglish()
{
    return installed;
}

bool setEnglish(bool wanted)
{
    if (wanted == installed)
        return true;
    if (wanted) {
        if (!english() || !QCoreApplication::installTranslator(english()))
            return false;
    } else {
        QCoreApplication::removeTranslator(english());
    }
    installed = wanted;
    return true;
}

} // namespace Language
