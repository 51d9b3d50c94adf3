// The dates of a retrieval: typed dates as YYYYMMDD numbers, which listed log files a range
// needs, and whether a range lies inside the one already fetched.
#include <gtest/gtest.h>

#include "client/app/RetrievalDates.h"
#include "client/app/TransferJob.h"

namespace {

using gw::LogFileCoversRange;
using gw::ParseRangeDate;

struct RangeDateCase {
  const char* text;
  std::int32_t format;
  std::int32_t expected;
};

TEST(ParseRangeDate, InFormat0RefusesDatesThatAreNoDays) {
  // In format 0: 29 February 1999 gives -1, 29 February 2000 gives its YYYYMMDD number,
  // 31 April 1998 gives 0, month 13 gives 0, any date in 1989 gives -1, and a text with one
  // separator only gives -1.
  const RangeDateCase cases[] = {
      {"02/29/1999", 0, -1},       {"02/29/2000", 0, 20000229}, {"04/31/1998", 0, 0},
      {"13/01/1998", 0, 0},        {"00/10/1998", 0, 0},        {"12/31/1989", 0, -1},
      {"01/01/1989", 0, -1},       {"03/10", 0, -1},            {"03101998", 0, -1},
      {"03/00/1998", 0, -1},       {"04/30/1998", 0, 19980430}, {"03/31/1998", 0, 19980331},
      {"02/29/1900", 0, -1},       {"02/28/2100", 0, 21000228}, {"02/29/2100", 0, -1},
      {"12/31/2037", 0, 20371231}, {"01/01/2038", 0, 20380101}, {"13/40/1998", 0, 0},
      {"03/10/99999999999", 0, -1}, {"", 0, -1},
  };
  for (const RangeDateCase& c : cases) EXPECT_EQ(ParseRangeDate(c.text, c.format), c.expected) << c.text;
}

TEST(ParseRangeDate, EachFormatHasItsOrderAndSeparator) {
  const RangeDateCase cases[] = {
      {"03/10/1998", 0, 19980310}, {"03-10-1998", 1, 19980310}, {"10/03/1998", 2, 19980310},
      {"10-03-1998", 3, 19980310}, {"1998/03/10", 4, 19980310}, {"1998-03-10", 5, 19980310},
      // The wrong separator for the format is a missing separator.
      {"03-10-1998", 0, -1},       {"03/10/1998", 1, -1},       {"1998/03/10", 5, -1},
      // A format outside 0..5.
      {"03/10/1998", 6, -1},       {"03/10/1998", -1, -1},
      // Fields are read leniently: blanks before a number, text after it.
      {" 3/ 7/1998", 0, 19980307}, {"3x/7/1998", 0, 19980307},
  };
  for (const RangeDateCase& c : cases) EXPECT_EQ(ParseRangeDate(c.text, c.format), c.expected) << c.text << " " << c.format;
}

struct AcceptCase {
  const char* stem;
  bool accepted;
  const char* why;
};

TEST(LogFileCoversRange, TheMarchRangeTakesTheDayWeekAndMonthFilesThatReachIntoIt) {
  // Range 10 March 1998 to 20 March 1998.
  const AcceptCase cases[] = {
      {"19980315", true, "its date lies inside"},
      {"19980301", true, "a month file: the range's first day lies in its span"},
      {"19980309", true, "a week file of Monday 9 March: its span reaches 16 March"},
      {"19980302", false, "the file of Monday 2 March 1998 is rejected (its span ends on 9 March)"},
      {"19980201", false, "1 February 1998 (a Sunday) is a month file that ends before the range"},
      {"19980310", true, "the range's first day"},
      {"19980320", true, "the range's last day"},
      {"19980321", false, "the day after the range"},
      {"19980316", true, "a Monday inside the range"},
      {"19980323", false, "a Monday after the range"},
      {"19980401", false, "the next month"},
      {"1998031", false, "a stem of seven digits"},
      {"1998031a", false, "a stem with a letter"},
      {"19980332", false, "a day of 32"},
      {"199803150", false, "nine digits"},
      {"", false, "no stem"},
      {"-1998031", false, "a sign"},
  };
  for (const AcceptCase& c : cases) {
    EXPECT_EQ(LogFileCoversRange(c.stem, 19980310, 19980320), c.accepted) << c.stem << ": " << c.why;
  }
}

TEST(LogFileCoversRange, MonthAndWeekSpansAlsoServeARangeTheyHoldOrThatHoldsThem) {
  // A range inside a month file's span: its first day lies in the span.
  EXPECT_TRUE(LogFileCoversRange("19980301", 19980315, 19980315));
  // A range that holds a whole month: the span lies inside.
  EXPECT_TRUE(LogFileCoversRange("19980301", 19980215, 19980415));
  // A range that ends in the month.
  EXPECT_TRUE(LogFileCoversRange("19980301", 19980215, 19980302));
  // A week that runs into the next month (Monday 30 March 1998 to Monday 6 April).
  EXPECT_TRUE(LogFileCoversRange("19980330", 19980401, 19980431));
  EXPECT_TRUE(LogFileCoversRange("19980330", 19980406, 19980406));
  EXPECT_FALSE(LogFileCoversRange("19980330", 19980407, 19980431));
  // A week that runs into the next year (Monday 28 December 1998 to 4 January 1999).
  EXPECT_TRUE(LogFileCoversRange("19981228", 19990101, 19990131));
  // A day that is neither the first nor a Monday outside the range.
  EXPECT_FALSE(LogFileCoversRange("19980317", 19980310, 19980316));
}

TEST(IsMonday, CountsWeeksAcrossMonthsAndYears) {
  EXPECT_TRUE(gw::IsMonday(1998, 3, 9));
  EXPECT_TRUE(gw::IsMonday(1998, 3, 2));
  EXPECT_FALSE(gw::IsMonday(1998, 2, 1));  // a Sunday
  EXPECT_TRUE(gw::IsMonday(2024, 1, 1));
  EXPECT_TRUE(gw::IsMonday(1969, 12, 29));
  EXPECT_FALSE(gw::IsMonday(1970, 1, 1));  // a Thursday
}

TEST(TransferJob, ContainsRangeTellsWhetherARangeLiesInsideTheJobs) {
  CTransferJob job(LOG_DATA, nullptr);
  job.SetDateRange("03/10/1998", "03/20/1998", 0);
  EXPECT_EQ(job.m_nFirstDate, 19980310);
  EXPECT_EQ(job.m_nLastDate, 19980320);
  EXPECT_EQ(job.ContainsRange(19980310, 19980320), 1);
  EXPECT_EQ(job.ContainsRange(19980312, 19980315), 1);
  EXPECT_EQ(job.ContainsRange(19980309, 19980315), 0);
  EXPECT_EQ(job.ContainsRange(19980315, 19980321), 0);
  // The base file choice is the date rule.
  EXPECT_EQ(job.AcceptFile("19980309"), 1);
  EXPECT_EQ(job.AcceptFile("19980302"), 0);
  // The base analysis reads nothing and lets the job go on.
  EXPECT_EQ(job.Analyze("/no/such/file"), 1);
}

}  // namespace
