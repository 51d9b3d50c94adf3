#include "Translate.h"

#include "common/TranslateText.h"

namespace gw {

std::string TranslateClientText(const std::string& text, int component) { return TranslateText(text, component); }

std::string TranslateClientEntry(const std::string& text, const std::string& entry) {
  std::string translated = TranslateText(entry, kClientTexts);
  // Without a translation the entry's own name comes back: the English text is shown.
  return translated == entry ? text : translated;
}

void SetClientLanguage(std::string_view code) { SetCurrentLanguage(code); }

std::string ClientLanguage() { return CurrentLanguage(); }

}  // namespace gw
