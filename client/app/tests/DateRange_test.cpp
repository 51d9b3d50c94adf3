// The typed date range of the log viewers and the graph: which field a refusal points at, and
// the caption of a good range.
#include <gtest/gtest.h>

#include "client/app/DateRange.h"

namespace {

using namespace std::chrono;
using gw::DateRangeField;

// Faults are checked in the order begin, end, then order. A begin after the end puts the focus on
// the begin field.
TEST(CheckDateRange, RefusesTheFirstFaultInTheOrderBeginEndOrder) {
  struct Case {
    const char* begin;
    const char* end;
    int layout;
    DateRangeField focus;
    const char* message;
  };
  // Layout 2 is day/month/year, so "20/03/1998" to "10/03/1998" is 20 March to 10 March: both
  // dates are valid but out of order.
  const Case cases[] = {
      {"03/10/1998", "03/20/1998", 0, DateRangeField::None, ""},
      {"03/10/1998", "03/10/1998", 0, DateRangeField::None, ""},  // one day
      {"1998-03-10", "1998-04-01", 5, DateRangeField::None, ""},
      {"02/30/1998", "03/20/1998", 0, DateRangeField::Begin, "Invalid beginning date"},
      {"", "03/20/1998", 0, DateRangeField::Begin, "Invalid beginning date"},
      {"02/30/1998", "junk", 0, DateRangeField::Begin, "Invalid beginning date"},  // the begin first
      {"03/10/1998", "03/32/1998", 0, DateRangeField::End, "Invalid ending date"},
      {"03/10/1998", "03-20-1998", 0, DateRangeField::End, "Invalid ending date"},  // the layout's separator
      {"03/21/1998", "03/20/1998", 0, DateRangeField::Begin,
       "The beginning date must be less than or equal to the ending date"},
      {"01/01/1999", "12/31/1998", 0, DateRangeField::Begin,
       "The beginning date must be less than or equal to the ending date"},
      {"20/03/1998", "10/03/1998", 2, DateRangeField::Begin,
       "The beginning date must be less than or equal to the ending date"},
  };
  for (const Case& c : cases) {
    const gw::DateRangeCheck check = gw::CheckDateRange(c.begin, c.end, c.layout);
    EXPECT_EQ(check.focus, c.focus) << c.begin << " .. " << c.end;
    EXPECT_EQ(check.message, c.message) << c.begin << " .. " << c.end;
    // Good() holds exactly when no field is focused.
    EXPECT_EQ(check.Good(), c.focus == DateRangeField::None);
  }
}

TEST(CheckDateRange, GivesTheDatesOfAGoodRangeAndTheViewersOwnBeginMessage) {
  const gw::DateRangeCheck good = gw::CheckDateRange("10/03/1998", "20/03/1998", 2);
  ASSERT_TRUE(good.Good());
  EXPECT_EQ(good.begin, year_month_day(year(1998), month(3), day(10)));
  EXPECT_EQ(good.end, year_month_day(year(1998), month(3), day(20)));
  // A fourth argument replaces the default begin message word for word, including its spelling.
  EXPECT_EQ(gw::CheckDateRange("x", "03/20/1998", 0, "Invalid begining date").message, "Invalid begining date");
}

TEST(DateRangeCaption, IsOneLongDateOrTwoJoined) {
  const year_month_day march10{year(1998), month(3), day(10)};
  const year_month_day april7{year(1998), month(4), day(7)};
  EXPECT_EQ(gw::DateRangeCaption(march10, march10), "March 10, 1998");
  // Two dates are joined by two blanks, a dash and two blanks. The long form pads the day to two
  // characters, as in "April  7".
  EXPECT_EQ(gw::DateRangeCaption(march10, april7), "March 10, 1998  -  April  7, 1998");
}

}  // namespace
