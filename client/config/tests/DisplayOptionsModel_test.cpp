// The display options' decisions: only changed settings are written, and what is redrawn.
#include "client/config/DisplayOptionsModel.h"

#include <gtest/gtest.h>

namespace gw {
namespace {

using Writes = std::vector<std::pair<std::string, std::string>>;

TEST(DisplayOptionsModel, OnlyChangedSettingsAreWrittenInTheirOrder) {
  // Every case is compared against these settings. From the case names and the expected writes,
  // the fields are language, date format, 24-hour clock, system pop-ups and threshold pop-ups.
  const DisplayOptions current{"EN", 0, false, false, true};
  struct Case {
    const char* name;
    DisplayOptions chosen;
    Writes writes;
    bool language, redraw;
  };
  // An empty language counts as no change, not as a change to an empty name. Pop-up changes alone
  // leave redrawPage false, and only a language change sets languageChanged. Writes always come in
  // the order Language, Date Format, 24 Hr, then the two pop-up keys.
  const Case cases[] = {
      {"unchanged", current, {}, false, false},
      {"no language chosen", {"", 0, false, false, true}, {}, false, false},
      {"24 hour", {"EN", 0, true, false, true}, {{"24 Hr", "1"}}, false, true},
      {"date", {"EN", 5, false, false, true}, {{"Date Format", "5"}}, false, true},
      {"language", {"FR", 0, false, false, true}, {{"Language", "FR"}}, true, true},
      {"pop-ups only", {"EN", 0, false, true, false}, {{"Popup System Events", "1"}, {"Popup Threshold Events", "0"}},
       false, false},
      {"everything",
       {"GE", 2, true, true, false},
       {{"Language", "GE"}, {"Date Format", "2"}, {"24 Hr", "1"}, {"Popup System Events", "1"},
        {"Popup Threshold Events", "0"}},
       true,
       true},
  };
  // The three expectations are checked per case, and each one is labelled with the case name.
  for (const Case& c : cases) {
    const DisplayOptionsChange change = CompareDisplayOptions(current, c.chosen);
    EXPECT_EQ(change.writes, c.writes) << c.name;
    EXPECT_EQ(change.languageChanged, c.language) << c.name;
    EXPECT_EQ(change.redrawPage, c.redraw) << c.name;
  }
}

}  // namespace
}  // namespace gw
