// The grid's dates: shown in the six formats and read back in the format shown.
#include "setup/SetupDates.h"

#include <gtest/gtest.h>

namespace {

using namespace gw::setup;

TEST(SetupDates, EachFormatShowsItsPattern) {
  const struct {
    int format;
    const char* text;
  } cases[] = {
      {0, "03/05/2001"}, {1, "03-05-2001"}, {2, "05/03/2001"}, {3, "05-03-2001"},
      {4, "2001/03/05"}, {5, "2001-03-05"}, {6, "03/05/2001"}, {-1, "03/05/2001"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    EXPECT_EQ(FormatSetupDate(2001, 3, 5, c.format), c.text);
  }
  EXPECT_EQ(FormatSetupDate(0, 0, 0, 0), "00/00/0000");
}

// In date format 2 (DD/MM/YYYY): 29/02/2000 is valid; 29/02/2100, 31/04/2001 and 01/01/1989
// are refused.
TEST(SetupDates, TheGridChecksDatesInTheFormatShown) {
  const struct {
    const char* text;
    int format;
    int valid;
  } cases[] = {
      {"29/02/2000", 2, 1}, {"29/02/2100", 2, 0}, {"31/04/2001", 2, 0}, {"01/01/1989", 2, 0},
      {"01/01/1990", 2, 1}, {"29/02/2004", 2, 1}, {"29/02/2001", 2, 0}, {"31/12/2001", 2, 1},
      {"00/01/2001", 2, 0}, {"01/13/2001", 2, 0}, {"01-01-2001", 2, 0},  // the other separator
      {"03/15/2001", 0, 1}, {"03-15-2001", 1, 1}, {"15-03-2001", 3, 1}, {"2001/03/15", 4, 1},
      {"2001-03-15", 5, 1}, {"2001-03-15", 4, 0}, {"03/15/2001", 6, 0}, {"03/15", 0, 0},
      {"None", 0, 0},       {"", 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " in " + std::to_string(c.format));
    EXPECT_EQ(ParseGridDate(c.text, c.format), c.valid);
  }
}

TEST(SetupDates, TheWriterGetsEightDigitsOrWhyNot) {
  const struct {
    const char* text;
    int format;
    std::int64_t result;
  } cases[] = {
      {"03/15/2001", 0, 20010315}, {"2001-03-15", 5, 20010315}, {"29/02/2000", 2, 20000229},
      {"13/01/2001", 0, 0},        // month out of range
      {"04/31/2001", 0, 0},        // beyond April's last day
      {"02/30/2001", 0, -1},       // beyond February's: -1
      {"01/01/1989", 0, -1},       // too early
      {"None", 0, -1},             // no date at all
      {"01/00/2001", 0, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseSetupDate(c.text, c.format), c.result);
  }
  // A far year is no overflow.
  EXPECT_EQ(ParseSetupDate("12/31/2147483647", 0), std::int64_t{2147483647} * 10000 + 1231);
}

}  // namespace
