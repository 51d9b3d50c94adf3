// The client's door to text translation: every text the client shows passes through here,
// its own texts as component 0 ("client.lng") and the driver's as component 1. Any thread.
#pragma once

#include <string>
#include <string_view>

namespace gw {

inline constexpr int kClientTexts = 0;
inline constexpr int kDriverTexts = 1;

std::string TranslateClientText(const std::string& text, int component = kClientTexts);

// The client's language code ("EN" until set from client.ini).
void SetClientLanguage(std::string_view code);
std::string ClientLanguage();

}  // namespace gw
