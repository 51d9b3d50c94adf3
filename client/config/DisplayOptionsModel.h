// What the display options dialog decides: which of the five [Application] settings of
// client.ini a choice changes (only those are written), and what must be drawn anew: a new
// language re-translates the main window's menu, tabs, status bar and title; a new language,
// date format or hour format redraws the page shown. Pure; any thread.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace gw {

// The date layouts in list order; the index is the stored value.
inline constexpr const char* kDateFormats[] = {"MM/DD/YYYY", "MM-DD-YYYY", "DD/MM/YYYY",
                                               "DD-MM-YYYY", "YYYY/MM/DD", "YYYY-MM-DD"};

struct DisplayOptions {
  std::string language;
  std::int32_t dateFormat = 0;
  bool twentyFourHour = true;
  bool popupSystemEvents = false;
  bool popupThresholdEvents = false;
};

struct DisplayOptionsChange {
  // [Application] keys and values to write, in the order "Language", "Date Format", "24 Hr",
  // "Popup System Events", "Popup Threshold Events".
  std::vector<std::pair<std::string, std::string>> writes;
  bool languageChanged = false;
  bool redrawPage = false;
};

// `chosen.language` empty keeps the current language.
DisplayOptionsChange CompareDisplayOptions(const DisplayOptions& current, const DisplayOptions& chosen);

}  // namespace gw
