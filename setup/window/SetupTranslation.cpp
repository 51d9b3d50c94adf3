/*
 * Translates setup dialogs in place. Control texts and the menu bar use the server's language
 * file. Qt's standard message-box buttons go through a translator that looks them up in the
 * client's language file. Only controls of fixed-text classes are touched, so entry fields, lists
 * and containers keep what the user or the code put there.
 */
#include "setup/window/SetupTranslation.h"

#include "common/TranslateText.h"
#include "platform/gui/Menu.h"
#include "platform/gui/Window.h"

#include <QCoreApplication>
#include <QTranslator>

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <string_view>

using namespace gw;

namespace {

bool ShowsFixedText(const std::string& cls) {
  static constexpr std::array<std::string_view, 7> kClasses = {
      "static", "groupbox", "pushbutton", "radiobutton", "autoradiobutton", "checkbox", "autocheckbox"};
  return std::find(kClasses.begin(), kClasses.end(), cls) != kClasses.end();
}

std::string Translated(const std::string& text) { return TranslateText(text, TRANSLATE_SERVER); }

// Qt names a mnemonic with "&", the language files with "~".
std::string WithMnemonic(std::string text, char from, char to) {
  std::replace(text.begin(), text.end(), from, to);
  return text;
}

// Answers Qt's own texts of the standard buttons from the client's language file.
class StandardButtonTranslator final : public QTranslator {
 public:
  using QTranslator::QTranslator;
  // It loads no catalogue; it reports itself non-empty and answers every lookup through translate
  // below.
  bool isEmpty() const override { return false; }
  QString translate(const char* context, const char* sourceText, const char*, int) const override {
    if (context == nullptr || sourceText == nullptr || std::string_view(context) != "QPlatformTheme") return {};
    // Qt marks the mnemonic with '&' ("&Yes"). It becomes "~Yes" to match the language file's key,
    // and the translation's '~' is turned back into '&' for Qt.
    const std::string english = WithMnemonic(sourceText, '&', '~');
    const std::string translated = TranslateText(english, TRANSLATE_CLIENT);
    if (translated == english) return {};  // none: Qt keeps its own
    return QString::fromStdString(WithMnemonic(translated, '~', '&'));
  }
};

}  // namespace

void TranslateControlTexts(QWidget* dialog) {
  if (!IsWindow(dialog)) return;
  const std::string title = QueryWindowText(dialog);
  if (!title.empty()) SetWindowText(dialog, Translated(title));
  for (QWidget* control : QueryChildWindows(dialog)) {
    if (!ShowsFixedText(QueryClassName(control))) continue;
    const std::string text = QueryWindowText(control);
    if (!text.empty()) SetWindowText(control, Translated(text));
  }
}

void TranslateMenuBar(QWidget* window, int menuId) {
  QMenuBar* bar = QueryMenuBar(window);
  if (bar == nullptr) return;
  // The result of SetMenuTextsFromTemplate is discarded; a menu item with no English in the
  // template is left as it is.
  static_cast<void>(SetMenuTextsFromTemplate(bar, menuId, [](int, const std::string& english) {
    return std::optional<std::string>(Translated(english));
  }));
}

void TranslateStandardButtons() {
  // The translator is parented to the application object, which deletes it with itself. The static
  // only stops later calls from installing a second one.
  static StandardButtonTranslator* installed = nullptr;
  // Without an application object there is nothing to install into, and nothing is remembered, so
  // a later call can still install it.
  if (installed != nullptr || QCoreApplication::instance() == nullptr) return;
  installed = new StandardButtonTranslator(QCoreApplication::instance());
  QCoreApplication::installTranslator(installed);
}
