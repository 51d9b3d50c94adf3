// Figures take the decimal mark of the program's language.
#include "client/framework/DecimalText.h"

#include "common/TranslateText.h"

#include <gtest/gtest.h>

namespace {

// Each language code is set in turn; the last entry expects a code outside the listed four to get
// the point.
TEST(DecimalText, TheMarkFollowsTheLanguage) {
  // Pairs of language code and the decimal mark expected for it.
  const std::pair<const char*, char> cases[] = {{"EN", '.'}, {"FR", ','}, {"GE", ','}, {"SP", ','}, {"XX", '.'}};
  for (const auto& [language, mark] : cases) {
    SetCurrentLanguage(language);
    // The language code is streamed so a failing case names the language it broke for.
    EXPECT_EQ(gw::CurrentDecimalMark(), mark) << language;
  }
  // The language is put back to EN so that later tests, which share the process-wide setting,
  // start with the point.
  SetCurrentLanguage("EN");
}

// Each case gives a format, a value, a mark and the text expected, or nullptr where only the
// length and the ending are checked.
TEST(DecimalText, OnlyThePointBetweenWholePartAndDecimalsIsReplaced) {
  const struct {
    const char* format;
    double value;
    char mark;
    const char* text;
  } cases[] = {
      {"%.2f", 228.5, ',', "228,50"},  {"%.3f", -0.25, ',', "-0,250"}, {"%.0f", 1234.0, ',', "1234"},
      {"%2.3g", 1234.5, ',', "1,23e+03"}, {"%2.3g", 5.0, ',', " 5"},    {"%.1f", 13.6, '.', "13.6"},
      {"%.2f", 1e300, ',', nullptr},
  };
  for (const auto& c : cases) {
    const std::string text = gw::DecimalText(c.format, c.value, c.mark);
    if (c.text != nullptr) {
      EXPECT_EQ(text, c.text) << c.format << " " << c.value;
    } else {  // the longest fixed-point figures are written whole
      // 1e300 has 301 integer digits; with the mark and two decimals that makes 301 + 1 + 2 = 304
      // characters.
      EXPECT_EQ(text.size(), 304u);
      EXPECT_EQ(text.substr(text.size() - 3), ",00");
    }
  }
}

}  // namespace
