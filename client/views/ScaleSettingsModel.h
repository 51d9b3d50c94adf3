// What the Scale Settings dialog decides: the date and time texts of the chart's x range, the
// hour, minute and AM/PM texts as the spin buttons turn, the y spin values, and the check and
// apply of OK on the chart's axes.
//
// An x value is seconds from the x axis's time origin; its time is the origin plus the value cut
// toward zero to whole seconds (the day carries or borrows). OK checks both ranges before it
// changes anything: a refused y range leaves the x axis as it was. The automatic scale takes
// the chart's stored ranges exactly; with no point stored it leaves the axes alone.
// Texts are English (the dialog translates them). Pure but for the chart it is given; the
// dialog's thread.
#pragma once

#include "client/framework/ChartTime.h"

#include <cstdint>
#include <string>
#include <string_view>

class CChart;

namespace gw {

// The y spin buttons' limits.
inline constexpr long kScaleSpinLimit = 16000;

// A point in time as the dialog shows it.
struct ScaleTime {
  int year = 0;
  int month = 0;  // 1..12
  int day = 0;
  int hour = 0;    // 0..23
  int minute = 0;  // 0..59
  bool operator==(const ScaleTime&) const = default;
};

// The time of x value `x` counted from `origin` (seconds dropped from the display).
ScaleTime ScaleTimeOf(const CTimeStamp& origin, double x);
// The stamp of a shown time, seconds 0.
CTimeStamp ScaleStampOf(const ScaleTime& time);

// The hour and AM/PM texts of an hour 0..23: "%02d" and "" on the 24-hour clock; otherwise the
// hour on the 12-hour clock ("12" for 0) and "AM" or "PM" (English).
struct HourTexts {
  std::string hour;
  std::string amPm;
  bool operator==(const HourTexts&) const = default;
};
HourTexts ScaleHourTexts(int hour, bool twentyFourHour);
// As the hour spin turns: on the 24-hour clock a value below 0 shows as 23 and one above 23 as 0;
// otherwise values from 12 lose 12 with "PM", smaller ones give "AM", and below 1 shows as 12.
HourTexts ScaleHourSpinTexts(long value, bool twentyFourHour);
// As the minute spin turns: below 0 shows as 59, above 59 as 0, "%02d".
std::string ScaleMinuteSpinText(long value);

// A y bound as its spin button shows it: cut toward zero, held to the spin's limits.
long ScaleSpinValue(double value);

// The x axis's label for a range: one long date for one day, else both joined by " - ".
std::string ScaleXAxisLabel(const ScaleTime& begin, const ScaleTime& end);

// What OK was given.
struct ScaleRequest {
  bool automatic = true;
  ScaleTime begin;  // manual: the shown dates with the spins' hours and minutes
  ScaleTime end;
  long yMinimum = 0;
  long yMaximum = 0;
};

// Applies `request` to the chart: "" when it was applied (the dialog ends), otherwise the
// English message to show, the chart unchanged.
std::string ApplyScale(CChart& chart, const ScaleRequest& request);

// The decimal value of a shown number (" 7", "1998"); 0 for anything else.
int ScaleTextNumber(std::string_view text);

}  // namespace gw
