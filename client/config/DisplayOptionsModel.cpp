/*
 * Compares the chosen display options with the current ones field by field. It collects an
 * [Application] key and value for each difference, plus flags for retranslating and redrawing.
 */
#include "DisplayOptionsModel.h"

namespace gw {

DisplayOptionsChange CompareDisplayOptions(const DisplayOptions& current, const DisplayOptions& chosen) {
  DisplayOptionsChange change;
  const auto flag = [](bool on) { return std::string(on ? "1" : "0"); };
  if (!chosen.language.empty() && chosen.language != current.language) {
    change.writes.emplace_back("Language", chosen.language);
    change.languageChanged = true;
  }
  if (chosen.dateFormat != current.dateFormat) {
    change.writes.emplace_back("Date Format", std::to_string(chosen.dateFormat));
  }
  if (chosen.twentyFourHour != current.twentyFourHour) change.writes.emplace_back("24 Hr", flag(chosen.twentyFourHour));
  if (chosen.popupSystemEvents != current.popupSystemEvents) {
    change.writes.emplace_back("Popup System Events", flag(chosen.popupSystemEvents));
  }
  if (chosen.popupThresholdEvents != current.popupThresholdEvents) {
    change.writes.emplace_back("Popup Threshold Events", flag(chosen.popupThresholdEvents));
  }
  // Example: a new date format alone writes "Date Format" with its number and sets redrawPage
  // without languageChanged; a popup flag change only writes "1" or "0" and redraws nothing.
  change.redrawPage = change.languageChanged || chosen.dateFormat != current.dateFormat ||
                      chosen.twentyFourHour != current.twentyFourHour;
  return change;
}

}  // namespace gw
