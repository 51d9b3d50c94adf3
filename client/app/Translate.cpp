#include "Translate.h"

#include "common/TranslateText.h"
#include "platform/gui/QtTranslations.h"

#include <QCoreApplication>
#include <QThread>

namespace gw {

std::string TranslateClientText(const std::string& text, int component) { return TranslateText(text, component); }

std::string TranslateClientEntry(const std::string& text, const std::string& entry) {
  std::string translated = TranslateText(entry, kClientTexts);
  // Without a translation the entry's own name comes back: the English text is shown.
  return translated == entry ? text : translated;
}

void SetClientLanguage(std::string_view code) {
  SetCurrentLanguage(code);
  // Qt's own dialogs (print, file) follow: their translators belong to the GUI thread.
  QCoreApplication* app = QCoreApplication::instance();
  if (app == nullptr) return;
  if (QThread::currentThread() == app->thread()) {
    UseQtTranslations(code);
  } else {
    QMetaObject::invokeMethod(app, [language = std::string(code)] { UseQtTranslations(language); },
                              Qt::QueuedConnection);
  }
}

std::string ClientLanguage() { return CurrentLanguage(); }

}  // namespace gw
