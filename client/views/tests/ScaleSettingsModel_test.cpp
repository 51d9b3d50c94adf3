// The scale settings' decisions: the times of the x range, the hour and minute texts, the y
// spin values, and OK's checks and changes on the chart.
#include "client/views/ScaleSettingsModel.h"

#include "client/framework/Chart.h"

#include <gtest/gtest.h>

namespace {

using namespace gw;

// The day number of 7 April 1998, used as the origin's day and, through the expected ScaleTime
// values, as the date every case is counted from.
const int kApril7 = JulianDayNumber(1998, 4, 7);

// ScaleTimeOf adds the whole seconds of x, cut toward zero, to the origin and carries or borrows
// whole days. For example, -6*3600 - 60.9 cuts to -21660 seconds. Added to the 21600 seconds of
// 06:00, that gives -60, so the result is 23:59 on the day before. The value 24*86400 + 59.99 adds
// 24 days and 59 seconds, which lands on 1 May at 06:00 because seconds are not shown.
TEST(ScaleSettingsModel, AnXValueIsTheOriginPlusItsWholeSecondsCarryingAndBorrowingDays) {
  // The first field is the origin's seconds after midnight and the second its day number, so x = 0
  // means 06:00 on 7 April.
  const CTimeStamp origin{6 * 3600, kApril7};
  struct Case {
    double x;
    // Year, month, day, hour and minute only; seconds left over after the cut are dropped.
    ScaleTime expected;
  };
  const Case cases[] = {
      {0, {1998, 4, 7, 6, 0}},
      {-6 * 3600, {1998, 4, 7, 0, 0}},
      {86399 - 6 * 3600, {1998, 4, 7, 23, 59}},
      {18 * 3600, {1998, 4, 8, 0, 0}},                       // carries into the next day
      {-6 * 3600 - 0.5, {1998, 4, 7, 0, 0}},                 // cut toward zero: still that day
      {-6 * 3600 - 60.9, {1998, 4, 6, 23, 59}},              // borrows a day
      {24 * 86400 + 59.99, {1998, 5, 1, 6, 0}},              // across a month
  };
  // Streaming c.x names the failing case, because the loop runs them all under one test.
  for (const Case& c : cases) EXPECT_EQ(ScaleTimeOf(origin, c.x), c.expected) << c.x;
}

// ScaleHourSpinTexts takes any long and wraps it into 0..23 first, so -1 shows as 23 and 24 as 00.
// On a 12-hour clock, 0 reads "12 AM", 12 reads "12 PM" and 13 reads "01 PM". On a 24-hour clock
// the AM/PM text is empty.
TEST(ScaleSettingsModel, HoursShowOnTheUsersClockAndMinutesWrap) {
  struct HourCase {
    long value;
    bool twentyFour;
    HourTexts expected;
  };
  const HourCase hours[] = {
      {0, false, {"12", "AM"}}, {1, false, {"01", "AM"}},   {11, false, {"11", "AM"}}, {12, false, {"12", "PM"}},
      {13, false, {"01", "PM"}}, {23, false, {"11", "PM"}}, {0, true, {"00", ""}},     {23, true, {"23", ""}},
      {-1, true, {"23", ""}},    {24, true, {"00", ""}},    {9, true, {"09", ""}},
  };
  for (const HourCase& c : hours) {
    EXPECT_EQ(ScaleHourSpinTexts(c.value, c.twentyFour), c.expected) << c.value << " " << c.twentyFour;
    // ScaleHourTexts takes an int with no wrapping, so it is checked only against the in-range
    // cases; both functions must agree there.
    if (c.value >= 0 && c.value <= 23) {
      EXPECT_EQ(ScaleHourTexts(static_cast<int>(c.value), c.twentyFour), c.expected);
    }
  }
  // Minutes also wrap modulo 60 and always show two digits: -1 gives "59" and 60 gives "00".
  const std::pair<long, const char*> minutes[] = {{0, "00"}, {7, "07"}, {59, "59"}, {-1, "59"}, {60, "00"}};
  for (const auto& [value, text] : minutes) EXPECT_EQ(ScaleMinuteSpinText(value), text) << value;
}

// ScaleSpinValue cuts toward zero, so -0.9 shows 0 and -3.7 shows -3. It then clamps to the spin
// limits of ±16000, so 1e9 shows 16000.
TEST(ScaleSettingsModel, AYBoundShowsCutTowardZeroWithinTheSpinLimits) {
  const std::pair<double, long> cases[] = {{-3.7, -3}, {3.7, 3}, {145.8, 145}, {0.0, 0},
                                           {-0.9, 0},  {1e9, 16000}, {-1e9, -16000}};
  for (const auto& [value, shown] : cases) EXPECT_EQ(ScaleSpinValue(value), shown) << value;
}

// When the beginning and end fall on the same day, the label is one long date, even if the end is
// 23:59. Otherwise the two dates are joined with " - ", across a year as well. Single-digit days
// are padded with a space, as in "April  7".
TEST(ScaleSettingsModel, TheLabelIsOneLongDateForOneDayElseTheTwoJoined) {
  EXPECT_EQ(ScaleXAxisLabel({1998, 4, 7, 0, 0}, {1998, 4, 7, 23, 59}), "April  7, 1998");
  EXPECT_EQ(ScaleXAxisLabel({1998, 4, 7, 12, 0}, {1998, 4, 9, 0, 0}), "April  7, 1998 - April  9, 1998");
  EXPECT_EQ(ScaleXAxisLabel({1998, 12, 31, 12, 0}, {1999, 1, 1, 0, 0}), "December 31, 1998 - January  1, 1999");
}

// The whole text must be a decimal number within range. A leading blank is accepted, but empty
// text, trailing letters and a 14-digit overflow all read as 0.
TEST(ScaleSettingsModel, ShownNumbersReadAsDecimals) {
  EXPECT_EQ(ScaleTextNumber(" 7"), 7);
  EXPECT_EQ(ScaleTextNumber("1998"), 1998);
  EXPECT_EQ(ScaleTextNumber(""), 0);
  EXPECT_EQ(ScaleTextNumber("1x"), 0);
  EXPECT_EQ(ScaleTextNumber("99999999999999"), 0);
}

// A chart whose displayed bounds differ from its stored data ranges, so each test can tell which
// of the two ApplyScale wrote.
class ScaleApply : public ::testing::Test {
 protected:
  void SetUp() override {
    // One day of points from 06:00 at the origin: x 0..3600, y 10..20.
    chart.xAxis.origin.SetOrigin({6 * 3600, kApril7});
    // Both stored ranges restart here, so they hold only the two points set below: x 0..3600 and y
    // 10..20.
    chart.xAxis.ResetDataRange();
    chart.yAxis.ResetDataRange();
    // Series 0 gets two points; SetX and SetY then fill them.
    chart.data.SetCount(0, 2);
    chart.data.SetX(0, 0, 0.0);
    chart.data.SetY(0, 0, 10.0);
    chart.data.SetX(0, 1, 3600.0);
    chart.data.SetY(0, 1, 20.0);
    // The whole day as offsets from the 06:00 origin: 00:00 is -21600 and 23:59 is 64799. This
    // differs from the stored x range on purpose.
    chart.xAxis.displayedMinimum = -6 * 3600;
    chart.xAxis.displayedMaximum = 86399 - 6 * 3600;
    chart.yAxis.displayedMinimum = 0;
    chart.yAxis.displayedMaximum = 24;
    chart.xAxis.label = "April  7, 1998";
  }
  // The four displayed bounds and the label.
  std::string Axes() const {
    // std::to_string prints six decimals, so this string shows any change to a bound, and a single
    // comparison covers all five values.
    return std::to_string(chart.xAxis.displayedMinimum) + " " + std::to_string(chart.xAxis.displayedMaximum) + " " +
           std::to_string(chart.yAxis.displayedMinimum) + " " + std::to_string(chart.yAxis.displayedMaximum) + " " +
           chart.xAxis.label;
  }
  // A default ScaleRequest is automatic, as the tests that pass ScaleRequest{} show, so the flag
  // is cleared here before the fields are filled.
  ScaleRequest Manual(ScaleTime begin, ScaleTime end, long yMinimum, long yMaximum) const {
    ScaleRequest request;
    request.automatic = false;
    request.begin = begin;
    request.end = end;
    request.yMinimum = yMinimum;
    request.yMaximum = yMaximum;
    return request;
  }
  CChart chart;
};

// Automatic scaling copies the stored ranges into the displayed bounds; the label is left as it
// was.
TEST_F(ScaleApply, AutomaticTakesTheStoredRanges) {
  ScaleRequest request;
  // An empty string means the request was accepted; a refusal returns its message instead.
  EXPECT_EQ(ApplyScale(chart, request), "");
  EXPECT_EQ(chart.xAxis.displayedMinimum, 0.0);
  EXPECT_EQ(chart.xAxis.displayedMaximum, 3600.0);
  EXPECT_EQ(chart.yAxis.displayedMinimum, 10.0);  // no floor at 0
  EXPECT_EQ(chart.yAxis.displayedMaximum, 20.0);  // no headroom
  EXPECT_EQ(chart.xAxis.label, "April  7, 1998");
}

// Values off the round steps: the value axis widens to labelled whole numbers, and the fields
// of Scale Settings show the same range.
TEST_F(ScaleApply, AutomaticEndsTheValueAxisOnNumbersTheFieldsShow) {
  // Values between 10.4 and 277.7 widen the displayed y range outward to 0..300.
  chart.data.SetY(0, 0, 10.4);
  chart.data.SetY(0, 1, 277.7);
  EXPECT_EQ(ApplyScale(chart, ScaleRequest{}), "");
  EXPECT_EQ(chart.yAxis.displayedMinimum, 0.0);
  EXPECT_EQ(chart.yAxis.displayedMaximum, 300.0);
  // Passing the bounds back through ScaleSpinValue shows that the dialog's fields would display
  // the same 0 and 300.
  EXPECT_EQ(ScaleSpinValue(chart.yAxis.displayedMinimum), 0);
  EXPECT_EQ(ScaleSpinValue(chart.yAxis.displayedMaximum), 300);
  EXPECT_EQ(chart.xAxis.displayedMaximum, 3600.0);  // the time axis as stored
}

// With no stored points, automatic scaling returns "" and leaves every bound and the label as they
// were.
TEST_F(ScaleApply, AutomaticWithNoStoredPointKeepsTheAxes) {
  chart.data.SetCount(0, 0);  // restarts the stored ranges
  const std::string before = Axes();
  EXPECT_EQ(ApplyScale(chart, ScaleRequest{}), "");
  EXPECT_EQ(Axes(), before);
}

// Equal times and reversed times are both refused, and so are equal and reversed y limits. In
// every refused case Axes() must stay the same.
TEST_F(ScaleApply, ManualChecksBothRangesBeforeChangingAnything) {
  struct Case {
    const char* what;
    ScaleTime begin, end;
    long yMinimum, yMaximum;
    std::string message;
  };
  const Case cases[] = {
      {"end equal to the beginning", {1998, 4, 7, 8, 30}, {1998, 4, 7, 8, 30}, 0, 100,
       "Beginning date must be before ending date."},
      {"end before the beginning", {1998, 4, 7, 9, 0}, {1998, 4, 7, 8, 59}, 0, 100,
       "Beginning date must be before ending date."},
      {"y minimum equal to the maximum", {1998, 4, 7, 8, 0}, {1998, 4, 7, 9, 0}, 100, 100,
       "Minimum value must be less than maximum value."},
      {"y minimum above the maximum", {1998, 4, 7, 8, 0}, {1998, 4, 7, 9, 0}, 5, -5,
       "Minimum value must be less than maximum value."},
  };
  for (const Case& c : cases) {
    const std::string before = Axes();
    EXPECT_EQ(ApplyScale(chart, Manual(c.begin, c.end, c.yMinimum, c.yMaximum)), c.message) << c.what;
    EXPECT_EQ(Axes(), before) << c.what;  // a refused y range leaves the x axis too
  }
}

// 08:15 on 7 April is 2 h 15 min after the 06:00 origin, which is 8100 seconds. 01:00 on 8 April
// is 19 h after it, which is 68400. The y limits are taken as given, and the dates differ, so the
// label joins two dates.
TEST_F(ScaleApply, ManualSetsBothAxesAndTheLabel) {
  EXPECT_EQ(ApplyScale(chart, Manual({1998, 4, 7, 8, 15}, {1998, 4, 8, 1, 0}, -3, 250)), "");
  EXPECT_EQ(chart.xAxis.displayedMinimum, 2 * 3600.0 + 15 * 60);
  EXPECT_EQ(chart.xAxis.displayedMaximum, 19 * 3600.0);
  EXPECT_EQ(chart.yAxis.displayedMinimum, -3.0);
  EXPECT_EQ(chart.yAxis.displayedMaximum, 250.0);
  EXPECT_EQ(chart.xAxis.label, "April  7, 1998 - April  8, 1998");
}

}  // namespace
