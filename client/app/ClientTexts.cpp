/*
 * Builds the client's composed texts on TranslateClientText: category names, a text translated on
 * each side of a separator, the delay-slider wording and the main title. The delay wording maps a
 * slider position to a duration in stretches. The Set functions check the window with IsWindow
 * before writing.
 */
#include "ClientTexts.h"

#include "Translate.h"
#include "platform/gui/Window.h"

#include <cstdio>

namespace gw {
namespace {

std::string Count(std::int64_t n, const std::string& word) { return std::to_string(n) + " " + word; }

}  // namespace

std::string GetCategoryName(std::int32_t category) {
  switch (category) {
    case 0: return TranslateClientText("Information");
    case 1: return TranslateClientText("Critical");
    case 2: return TranslateClientText("Power");
    case 3: return TranslateClientText("Threshold");
    default: return {};
  }
}

std::string TranslateAroundSeparator(const std::string& text, std::string_view separator, int component) {
  // An empty separator counts as absent; find would match it at 0.
  const std::size_t at = separator.empty() ? std::string::npos : text.find(separator);
  if (at == std::string::npos) return TranslateClientText(text, component);
  return TranslateClientText(text.substr(0, at), component) + std::string(separator) +
         TranslateClientText(text.substr(at + separator.size()), component);
}

DurationWords TranslatedDurationWords() {
  DurationWords words;
  // The order must match the indexes DurationText reads: 8 for none, 6 and 7 for seconds, and so
  // on.
  const char* english[] = {"Hours", "Hour", "Hr", "Minutes", "Minute", "Min", "Seconds", "Sec", "None"};
  for (std::size_t i = 0; i < words.size(); ++i) words[i] = TranslateClientText(english[i]);
  return words;
}

std::string DurationText(std::int32_t p, bool noneFlag, const DurationWords& w) {
  if (p == 0 && noneFlag) return w[8];
  // 15-second steps in full words: 2 gives "30 Seconds"; 0 without the flag gives "0 Seconds".
  if (p <= 3) return Count(std::int64_t{15} * p, w[6]);
  if (p == 4) return "1 " + w[4];
  if (p <= 19) {
    if (p % 4 == 0) return Count(p / 4, w[3]);
    // Quarter-minutes up to 19: 8 gives "2 Minutes", 6 gives "1 Min 30 Sec".
    return Count(p / 4, w[5]) + " " + Count(std::int64_t{15} * (p % 4), w[7]);
  }
  // From 20, minutes are the position less 15: 20 gives "5 Minutes", 74 gives "59 Minutes".
  if (p <= 74) return Count(p - 15, w[3]);
  if (p == 75) return "1 " + w[1];
  // Above 75 the same minutes show as hours: 135 gives "2 Hours", 90 gives "1 Hr 15 Min".
  const std::int64_t minutes = std::int64_t{p} - 15;
  if (minutes % 60 == 0) return Count(minutes / 60, w[0]);
  return Count(minutes / 60, w[2]) + " " + Count(minutes % 60, w[5]);
}

bool SetDurationText(QWidget* window, std::int32_t position, bool noneFlag, const DurationWords& words) {
  if (!IsWindow(window)) return false;
  return SetWindowText(window, DurationText(position, noneFlag, words));
}

std::string WindowTitleText(std::string_view title, bool tcpMode, bool connected, const std::string& systemName) {
  const std::size_t dash = title.find(" - ");
  // substr up to npos keeps a title with no " - " whole, so a suffix is appended; an existing
  // suffix is replaced.
  std::string text(title.substr(0, dash));
  text += " - ";
  if (!tcpMode) {
    text += TranslateClientText("(Local System)");
  } else if (connected) {
    text += systemName;
  } else {
    text += TranslateClientText("(Not Connected)");
  }
  return text;
}

bool SetWindowTitle(QWidget* window, bool tcpMode, bool connected, const std::string& systemName) {
  if (!IsWindow(window)) return false;
  return SetWindowText(window, WindowTitleText(QueryWindowText(window), tcpMode, connected, systemName));
}

}  // namespace gw
