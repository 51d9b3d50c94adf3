/*
 * Maps the program's language codes to the locale names on Qt's translation files, and swaps the
 * single Qt translator installed for Qt's own dialogs. Two function-local statics hold the
 * installed translator and its locale name. UseQtTranslations removes the previous translator
 * before loading a new one, and records the locale only after loading and installing both succeed,
 * so QtTranslationLocaleInUse returns "" after any failed switch.
 */
#include "platform/gui/QtTranslations.h"

#include "platform/gui/StdDialogs.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QString>
#include <QTranslator>

#include <memory>

namespace gw {
namespace {

// The translator installed for the current language, if any, and its locale name.
std::unique_ptr<QTranslator>& Installed() {
  // Owned here so the pointer handed to installTranslator stays valid until removeTranslator is
  // called for it.
  static std::unique_ptr<QTranslator> translator;
  return translator;
}
std::string& InstalledLocale() {
  static std::string locale;
  return locale;
}

}  // namespace

std::string QtTranslationLocale(std::string_view languageCode) {
  if (languageCode == "FR") return "fr";
  if (languageCode == "GE") return "de";
  if (languageCode == "SP") return "es";
  return {};
}

std::string QtTranslationLocaleInUse() { return InstalledLocale(); }

QLocale LanguageLocale(std::string_view languageCode) {
  const std::string locale = QtTranslationLocale(languageCode);
  return locale.empty() ? QLocale(QLocale::English, QLocale::UnitedStates) : QLocale(QString::fromStdString(locale));
}

std::string QtTranslationsFolder() { return QLibraryInfo::path(QLibraryInfo::TranslationsPath).toStdString(); }

bool UseQtTranslations(std::string_view languageCode) {
  if (QCoreApplication::instance() == nullptr) return false;
  WatchFileDialogs();
  if (Installed()) {
    // Removal comes before reset, so Qt never holds a pointer to a destroyed translator.
    QCoreApplication::removeTranslator(Installed().get());
    Installed().reset();
  }
  InstalledLocale().clear();
  const std::string locale = QtTranslationLocale(languageCode);
  // English keeps the machine's own way of writing numbers and dates.
  QLocale::setDefault(locale.empty() ? QLocale::system() : QLocale(QString::fromStdString(locale)));
  // "EN" returns true with no translator; any other code without a locale also leaves Qt English
  // but returns false, after the system locale has still been made the default.
  if (locale.empty()) return languageCode == "EN";
  auto translator = std::make_unique<QTranslator>();
  // "qt_<locale>" gathers Qt's modules (qtbase: widgets, print support) for the language.
  if (!translator->load(QLocale(QString::fromStdString(locale)), QStringLiteral("qt"), QStringLiteral("_"),
                        QString::fromStdString(QtTranslationsFolder()))) {
    return false;
  }
  if (!QCoreApplication::installTranslator(translator.get())) return false;
  Installed() = std::move(translator);
  InstalledLocale() = locale;
  return true;
}

}  // namespace gw
