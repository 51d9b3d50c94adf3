#include "client/framework/StatusBarLayout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// 5 pixels a byte.
const TextMeasure kMeasure = [](const std::string& text) { return 5 * static_cast<int>(text.size()); };

TEST(StatusBarLayout, BitmapsStandCentredInThePanelsHeight) {
  EXPECT_EQ(PanelBitmapY(42, 32), 5);
  EXPECT_EQ(PanelBitmapY(43, 32), 5);
  EXPECT_EQ(PanelBitmapY(32, 32), 0);
  EXPECT_EQ(PanelBitmapY(20, 32), 0);  // taller than the panel: on its bottom edge
}

TEST(StatusBarLayout, HoverFieldsStandBesideTheirPanel) {
  struct Case {
    int barWidth, panelLeft, panelRight, fieldWidth, x;
  };
  const Case cases[] = {
      {620, 0, 41, 120, 41},     // right of the first panel
      {620, 164, 284, 200, 284},  // right of the shutdown panel
      {620, 450, 570, 200, 250},  // no room right: left of it
      {620, 100, 500, 300, 320},  // room on neither side: as far right as the bar allows
      {100, 0, 41, 300, 0},       // wider than the bar: from its left edge
  };
  for (const Case& c : cases) {
    const int x = HoverFieldX(c.barWidth, c.panelLeft, c.panelRight, c.fieldWidth);
    EXPECT_EQ(x, c.x) << c.panelLeft << " " << c.fieldWidth;
    if (c.panelRight + c.fieldWidth <= c.barWidth || c.panelLeft >= c.fieldWidth) {
      EXPECT_TRUE(x >= c.panelRight || x + c.fieldWidth <= c.panelLeft) << "covers its panel";
    }
  }
}

TEST(StatusBarLayout, PanelTextBreaksAtWords) {
  struct Case {
    std::string text;
    int width;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"ALPHA shutdown in: 00:04:30", 80, {"ALPHA shutdown", "in: 00:04:30"}},
      {"ALPHA shutdown in: 00:04:30", 40, {"ALPHA", "shutdown", "in:", "00:04:30"}},
      {"  two   blanks ", 80, {"two blanks"}},
      {"Averyveryverylongword then", 80, {}},     // a word too wide ends the lines
      {"ok Averyveryverylongword then", 80, {"ok"}},
      {"", 80, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(PanelTextLines(c.text, c.width, kMeasure), c.lines) << c.text;
  EXPECT_EQ(PanelTextLineCount(42, 13), 2);
  EXPECT_EQ(PanelTextLineCount(42, 10), 3);
  EXPECT_EQ(PanelTextLineCount(20, 13), 1);
  EXPECT_EQ(PanelTextLineCount(20, 0), 1);
}

// The countdown always shows; the system name gives way.
TEST(StatusBarLayout, TheShutdownTextShortensTheNameNeverTheCountdown) {
  struct Case {
    std::string name;
    int width, lines;
    std::string expected;
  };
  const Case cases[] = {
      {"ALPHA", 78, 2, "ALPHA shutdown in: 00:04:35"},
      {"FILESERVER-BUILDING-2", 78, 2, "FIL... shutdown in: 00:04:35"},
      {"FILESERVER-BUILDING-2", 78, 3, "FILESERVER-B... shutdown in: 00:04:35"},
      {"FILESERVER-BUILDING-2", 120, 2, "FILESERVER-BUILDING-2 shutdown in: 00:04:35"},
      {"FILESERVER-BUILDING-2", 45, 3, "... shutdown in: 00:04:35"},  // no room for any of it
      {"", 78, 2, " shutdown in: 00:04:35"},
      {"\xC3\x89TAGE-SERVEUR-NORD", 78, 2, "\xC3\x89T... shutdown in: 00:04:35"},  // characters, not bytes
  };
  for (const Case& c : cases) {
    const std::string text = FittedShutdownText(c.name, "shutdown in: 00:04:35", c.width, c.lines, kMeasure);
    EXPECT_EQ(text, c.expected) << c.name << " " << c.width << "x" << c.lines;
    const std::vector<std::string> lines = PanelTextLines(text, c.width, kMeasure);
    if (text != "... shutdown in: 00:04:35") {
      ASSERT_FALSE(lines.empty());
      EXPECT_LE(static_cast<int>(lines.size()), c.lines);
      EXPECT_EQ(lines.back().substr(lines.back().size() - 8), "00:04:35") << text;
    }
  }
}

}  // namespace
