// The client's date and time texts and the reading of typed dates.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "client/app/DateTime.h"
#include "client/app/Translate.h"
#include "WorkingDirectory.h"

namespace {

using namespace std::chrono;
using gw::FormatDate;
using gw::ParseDateText;

// Layouts 0 to 5 are month/day/year, day/month/year and year/month/day, each with "/" then "-"; 6
// is the long form. Layouts 7 and -2, outside that range, fall back to layout 0.
TEST(FormatDate, EachLayoutOrdersAndSeparatesTheFields) {
  const std::pair<std::int32_t, const char*> cases[] = {
      {0, "04/07/1998"}, {1, "04-07-1998"}, {2, "07/04/1998"}, {3, "07-04-1998"},
      {4, "1998/04/07"}, {5, "1998-04-07"}, {6, "April  7, 1998"}, {7, "04/07/1998"}, {-2, "04/07/1998"}};
  for (const auto& [layout, text] : cases) EXPECT_EQ(FormatDate(1998, 4, 7, layout), text) << layout;
  EXPECT_EQ(FormatDate(2001, 12, 25, 6), "December 25, 2001");
}

// The user's layout is process-wide and is set back to 0 at the end. FormatDateDigits reads eight
// digits as year, month, day, and a part that is missing or not digits shows as 00: "2024" gives
// "00/00/2024" and "2024xx01" gives "2024-00-01".
TEST(FormatDate, LayoutMinusOneIsTheUsersAndTheOtherFormsFollowIt) {
  gw::SetUserDateLayout(5);
  EXPECT_EQ(FormatDate(1998, 4, 7, -1), "1998-04-07");
  EXPECT_EQ(gw::FormatDateText(year(2024) / February / 29, -1), "2024-02-29");
  EXPECT_EQ(gw::FormatDateDigits("20240229", -1), "2024-02-29");
  gw::SetUserDateLayout(0);
  EXPECT_EQ(gw::FormatDateDigits("20240229", -1), "02/29/2024");
  EXPECT_EQ(gw::FormatDateDigits("2024", 0), "00/00/2024");
  EXPECT_EQ(gw::FormatDateDigits("2024xx01", 5), "2024-00-01");
}

// The long form translates the month's name and follows the language's order.
TEST(FormatDate, TheLongFormTranslatesTheMonthNameAndTakesTheLanguagesOrder) {
  gw::test::TempDir dir;
  // GE has no entry for APRIL, so German keeps "April" but still uses its own order, "7. April
  // 1998".
  dir.Write("client.lng", "[APRIL]\nFR=avril\nSP=abril\n[DECEMBER]\nFR=décembre\nGE=Dezember\nSP=diciembre\n");
  gw::test::InFolder cwd(dir.Path());
  const struct {
    const char* language;
    const char* april7;
    const char* december16;
  } cases[] = {
      {"FR", "7 avril 1998", "16 décembre 2026"},
      {"GE", "7. April 1998", "16. Dezember 2026"},
      {"SP", "7 de abril de 1998", "16 de diciembre de 2026"},
      {"EN", "April  7, 1998", "December 16, 2026"},
  };
  for (const auto& c : cases) {
    gw::SetClientLanguage(c.language);
    EXPECT_EQ(FormatDate(1998, 4, 7, 6), c.april7) << c.language;
    EXPECT_EQ(FormatDate(2026, 12, 16, 6), c.december16) << c.language;
  }
  gw::SetClientLanguage("EN");
}

struct ParseCase {
  const char* text;
  std::int32_t layout;
  std::optional<year_month_day> date;
};

// Only years 1990 to 2037 are accepted, and the fields must follow the layout's order and
// separator. Single-digit fields like "4/7/1998" are read. Layouts 6 and -1 read nothing, and a
// field too long to be a number is refused.
TEST(ParseDateText, AcceptsRealDatesOf1990To2037InTheLayoutsOrder) {
  const ParseCase cases[] = {
      {"02/29/2000", 0, year(2000) / 2 / 29},  // the 29th of February 2000 is accepted
      {"02/29/1999", 0, std::nullopt},          // the 29th of February 1999 refused
      {"12/31/2037", 0, year(2037) / 12 / 31},  // the 31st of December 2037 accepted
      {"01/01/2038", 0, std::nullopt},          // the 1st of January 2038 refused
      {"12/31/1989", 0, std::nullopt},
      {"01/01/1990", 0, year(1990) / 1 / 1},
      {"1998/04/07", 0, std::nullopt},          // layout 4 given to layout 0: month 1998
      {"31-12-1999", 3, year(1999) / 12 / 31},  // layout 3 with "-"
      {"31/12/1999", 3, std::nullopt},          // the wrong separator
      {"04-07-1998", 1, year(1998) / 4 / 7},
      {"07/04/1998", 2, year(1998) / 4 / 7},
      {"1998/04/07", 4, year(1998) / 4 / 7},
      {"1998-04-07", 5, year(1998) / 4 / 7},
      {"04/31/1998", 0, std::nullopt},
      {"06/30/1998", 0, year(1998) / 6 / 30},
      {"00/10/1998", 0, std::nullopt},
      {"13/10/1998", 0, std::nullopt},
      {"04/00/1998", 0, std::nullopt},
      {"4/7/1998", 0, year(1998) / 4 / 7},
      {"04/07", 0, std::nullopt},
      {"", 0, std::nullopt},
      {"04/07/1998", 6, std::nullopt},
      {"04/07/1998", -1, std::nullopt},
      {"99999999999/07/1998", 0, std::nullopt},
  };
  for (const ParseCase& c : cases) {
    EXPECT_EQ(ParseDateText(c.text, c.layout), c.date) << c.text << " in layout " << c.layout;
  }
}

// On the 12-hour clock, hour 0 shows as 12 AM and hour 12 as 12 PM; 13:00:05 becomes 01:00:05 PM.
TEST(FormatTimeText, TwentyFourAndTwelveHourClocks) {
  const struct {
    std::int64_t seconds;
    bool twentyFour;
    const char* text;
  } cases[] = {
      {0, true, "00:00:00"},          {86399, true, "23:59:59"},     {12 * 3600, false, "12:00:00 PM"},
      {30 * 60, false, "12:30:00 AM"}, {13 * 3600 + 5, false, "01:00:05 PM"}, {11 * 3600 + 59 * 60 + 59, false, "11:59:59 AM"},
  };
  for (const auto& c : cases) EXPECT_EQ(gw::FormatTimeText(seconds(c.seconds), c.twentyFour), c.text) << c.seconds;
}

TEST(FormatTimeText, TheTwelveHourWordsAreTranslated) {
  gw::test::TempDir dir;
  dir.Write("client.lng", "[AM]\nGE=vorm.\n[PM]\nGE=nachm.\n");
  gw::test::InFolder cwd(dir.Path());
  gw::SetClientLanguage("GE");
  EXPECT_EQ(gw::FormatTimeText(seconds(12 * 3600), false), "12:00:00 nachm.");
  EXPECT_EQ(gw::FormatTimeText(seconds(30 * 60), false), "12:30:00 vorm.");
  gw::SetClientLanguage("EN");
}

// Hours, minutes and seconds are added up and taken modulo one day, with negatives wrapping
// backward (-1 hour gives 23:00:00). With all three at 2147483647 the sum is 7861937631667
// seconds, far beyond 32 bits; modulo 86400 that leaves 44467 seconds, which is 12:21:07.
TEST(FormatTimestamp, TakesTheTimeModuloOneDayByTheUsersClock) {
  gw::SetTwentyFourHourClock(true);
  EXPECT_EQ(gw::FormatTimestamp(25, 0, 1), "01:00:01");
  EXPECT_EQ(gw::FormatTimestamp(23, 59, 60), "00:00:00");
  EXPECT_EQ(gw::FormatTimestamp(2147483647, 2147483647, 2147483647), "12:21:07");  // no overflow
  EXPECT_EQ(gw::FormatTimestamp(-1, 0, 0), "23:00:00");
  gw::SetTwentyFourHourClock(false);
  EXPECT_EQ(gw::FormatTimestamp(0, 30, 0), "12:30:00 AM");
  gw::SetTwentyFourHourClock(true);
}

// Only 1 to 12 have names; 0 and 13 give an empty text.
TEST(MonthName, EnglishNamesOfOneToTwelve) {
  EXPECT_EQ(gw::MonthName(1), "January");
  EXPECT_EQ(gw::MonthName(9), "September");
  EXPECT_EQ(gw::MonthName(12), "December");
  EXPECT_EQ(gw::MonthName(0), "");
  EXPECT_EQ(gw::MonthName(13), "");
}

}  // namespace
