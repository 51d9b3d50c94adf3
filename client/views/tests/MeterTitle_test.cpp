// A vertical meter's title breaks a word too wide for its control, and leaves the rest to the
// control's own wrapping at blanks.
#include "client/views/MeterTitle.h"

#include <gtest/gtest.h>

namespace {

// Six pixels a character (a byte that starts one), as a fixed-pitch face would measure.
int Width(std::string_view text) {
  int characters = 0;
  for (unsigned char c : text) characters += (c & 0xC0) != 0x80 ? 1 : 0;
  return 6 * characters;
}

TEST(MeterTitle, AWordWiderThanTheControlBreaksWithAHyphen) {
  struct Case {
    const char* title;
    int width;
    const char* expected;
  };
  const Case cases[] = {
      {"Input Voltage", 84, "Input Voltage"},               // words that fit: the control wraps them
      {"Eingangsspannung", 84, "Eingangs-\nspannung"},      // 96 px: halves
      {"Batteriespannung", 84, "Batterie-\nspannung"},
      {"Batterie-Nennspannung", 84, "Batterie-\nNennspannung"},  // its own hyphen first
      {"Eingangsfehlerspannung", 84, "Eingangsfeh-\nlerspannung"},
      {"Tension nominale batterie", 84, "Tension nominale batterie"},
      {"Geschätzte Batterieladezustandsanzeige", 84, "Geschätzte Batterieladez-\nustandsanzeige"},
      {"Temperatur", 84, "Temperatur"},
      {"Spannung", 30, "Span-\nnung"},                     // a part wider still breaks again
      {"Ü", 3, "Ü"},                                         // one character stays whole
      {"", 84, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(gw::MeterTitleText(c.title, c.width, Width), c.expected) << c.title << " in " << c.width;
  }
}

}  // namespace
