// The client's door to text translation: every text the client shows passes through here,
// its own texts as component 0 ("client.lng") and the driver's as component 1. Any thread.
#pragma once

#include <string>
#include <string_view>

namespace gw {

inline constexpr int kClientTexts = 0;
inline constexpr int kDriverTexts = 1;

std::string TranslateClientText(const std::string& text, int component = kClientTexts);
// For an English text that means different things in different places ("Min": minutes in a
// delay, the minimum in a table): the translation of the language file's own section `entry`,
// or `text` itself when there is none.
std::string TranslateClientEntry(const std::string& text, const std::string& entry);

// The client's language code ("EN" until set from client.ini). Qt's own dialogs (print, file)
// take the language too: at once on the GUI thread, from another thread once the GUI thread
// gets to it.
void SetClientLanguage(std::string_view code);
std::string ClientLanguage();

}  // namespace gw
