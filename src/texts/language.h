#pragma once

#include <QLocale>
#include <QString>

class QSettings;

// The interface language. Chinese is the source language of every text, so the
// Chinese window needs no translation; English comes from the translation
// embedded in the program. Switching installs or removes it, and Qt then sends
// every open window a LanguageChange, on which each window sets its texts again.
namespace Language {

enum class Choice { Chinese, English, System };

// The setting "language" in [General]: "zh", "en" or "system"; anything else is "zh".
Choice readChoice(const QSettings& settings);
void storeChoice(QSettings& settings, Choice choice);

// "system" is English unless the system's locale is Chinese.
bool isEnglishChoice(Choice choice, const QLocale& system = QLocale::system());

// From now on Qt's own texts (file dialogs, standard buttons) follow the
// language too: Qt's Chinese translation is installed while the program is
// Chinese. The window asks for it; the command line keeps Qt's texts as they are.
void followWithQtTexts();
// Whether Qt's Chinese translation was found and is installed now.
bool qtTextsChinese();

bool isEnglish();
// Returns false when English is asked for and the translation cannot be loaded.
bool setEnglish(bool english);

} // namespace Language
