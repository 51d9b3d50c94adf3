// Qt's own texts in the program's language: the print, page and file dialogs Qt draws, their
// buttons and labels ("Print", "Look in", "File name", "Save"), come from the translations Qt
// ships (Debian: qt6-translations-l10n) in the folder Qt names for them. GUI thread.
#pragma once

#include <QLocale>

#include <string>
#include <string_view>

namespace gw {

// The locale name Qt's translation files carry for a language code of the language files
// ("FR" -> "fr", "GE" -> "de", "SP" -> "es"); "" for English and any code without one.
std::string QtTranslationLocale(std::string_view languageCode);

// The locale of a language code: how the language writes numbers and dates and names the days
// (English for "EN" and any code without a locale of its own). Any thread.
QLocale LanguageLocale(std::string_view languageCode);

// Replaces the Qt translation in use by the one for `languageCode` (none for English), and makes
// the language's locale Qt's default (the machine's for English), which Qt's own windows write
// numbers, sizes, dates and file types by. False when Qt's files hold none for that language: Qt's texts stay English.
bool UseQtTranslations(std::string_view languageCode);

// The locale name of the Qt translation in use ("de"); "" while Qt's texts are English.
std::string QtTranslationLocaleInUse();

// The folder Qt's translations are read from.
std::string QtTranslationsFolder();

}  // namespace gw
