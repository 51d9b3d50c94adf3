#include "Translate.h"

#include "common/TranslateText.h"

namespace gw {

std::string TranslateClientText(const std::string& text, int component) { return TranslateText(text, component); }

void SetClientLanguage(std::string_view code) { SetCurrentLanguage(code); }

std::string ClientLanguage() { return CurrentLanguage(); }

}  // namespace gw
