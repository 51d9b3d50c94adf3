/*
 * Converts between the chart's x values (seconds from the axis origin) and the day, hour and
 * minute the dialog shows. It also formats the hour and minute texts the spins drive, and applies
 * a scale request to the chart's axes. ScaleTimeOf and ScaleStampOf go opposite ways through day
 * numbers and seconds of the day. ApplyScale uses both and checks the manual ranges before it
 * writes any axis.
 */
#include "client/views/ScaleSettingsModel.h"

#include "client/framework/ChartLayout.h"

#include "client/app/DateTime.h"
#include "client/framework/Chart.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace gw {

namespace {

std::string TwoDigits(long value) {
  char text[24];
  std::snprintf(text, sizeof text, "%02ld", value);
  return text;
}

}  // namespace

ScaleTime ScaleTimeOf(const CTimeStamp& origin, double x) {
  const CTimeStamp stamp = TimeStampPlusSeconds(origin, x);
  const CivilDate date = CivilDateOfDay(stamp.day);
  // stamp.seconds counts the seconds of the day, so 45296 gives hour 12 and minute 34, and the 56
  // seconds left over are dropped.
  return {date.year, date.month, date.day, stamp.seconds / 3600, stamp.seconds / 60 % 60};
}

CTimeStamp ScaleStampOf(const ScaleTime& time) {
  // The day comes from the Julian day number of the civil date and the seconds from hour and
  // minute, so 12:34 gives 45240.
  return {time.hour * 3600 + time.minute * 60, JulianDayNumber(time.year, time.month, time.day)};
}

HourTexts ScaleHourTexts(int hour, bool twentyFourHour) { return ScaleHourSpinTexts(hour, twentyFourHour); }

HourTexts ScaleHourSpinTexts(long value, bool twentyFourHour) {
  if (twentyFourHour) {
    // Any value below 0 shows as "23" and any above 23 as "00".
    if (value < 0) value = 23;
    if (value > 23) value = 0;
    return {TwoDigits(value), ""};
  }
  std::string amPm = "AM";
  // On the 12-hour clock, 0 gives "12" AM, 11 gives "11" AM, 12 gives "12" PM, 13 gives "01" PM
  // and 23 gives "11" PM.
  if (value >= 12) {
    value -= 12;
    amPm = "PM";
  }
  if (value < 1) value = 12;
  return {TwoDigits(value), amPm};
}

std::string ScaleMinuteSpinText(long value) {
  if (value < 0) value = 59;
  if (value > 59) value = 0;
  return TwoDigits(value);
}

long ScaleSpinValue(double value) {
  // NaN shows as 0. Infinities are clamped to ±16000 before the cast, so the conversion stays in
  // range; -3.7 gives -3.
  if (std::isnan(value)) return 0;
  const double cut = std::trunc(value);
  return static_cast<long>(std::clamp(cut, static_cast<double>(-kScaleSpinLimit), static_cast<double>(kScaleSpinLimit)));
}

std::string ScaleXAxisLabel(const ScaleTime& begin, const ScaleTime& end) {
  std::string label = FormatDate(begin.year, begin.month, begin.day, 6);
  // Only year, month and day are compared, so a range within one day gets a single date whatever
  // its hours.
  if (begin.year != end.year || begin.month != end.month || begin.day != end.day) {
    label += " - " + FormatDate(end.year, end.month, end.day, 6);
  }
  return label;
}

std::string ApplyScale(CChart& chart, const ScaleRequest& request) {
  const CTimeStamp origin = chart.xAxis.origin.Stamp();
  if (request.automatic) {
    // Nothing stored (the ranges still restarted): there is no range to take.
    if (chart.xAxis.dataMinimum > chart.xAxis.dataMaximum || chart.yAxis.dataMinimum > chart.yAxis.dataMaximum) {
      return "";
    }
    chart.xAxis.displayedMinimum = chart.xAxis.dataMinimum;
    chart.xAxis.displayedMaximum = chart.xAxis.dataMaximum;
    chart.yAxis.displayedMinimum = chart.yAxis.dataMinimum;
    chart.yAxis.displayedMaximum = chart.yAxis.dataMaximum;
    // Out to labelled whole numbers, the values the fields then show.
    ChartRoundRange(chart.yAxis.displayedMinimum, chart.yAxis.displayedMaximum);
    chart.xAxis.label =
        ScaleXAxisLabel(ScaleTimeOf(origin, chart.xAxis.dataMinimum), ScaleTimeOf(origin, chart.xAxis.dataMaximum));
    return "";
  }
  const double xMinimum = TimeDifference(origin, ScaleStampOf(request.begin));
  const double xMaximum = TimeDifference(origin, ScaleStampOf(request.end));
  // Both checks run before any write, so a refused y range leaves the x axis as it was; equal ends
  // are refused too.
  if (xMaximum <= xMinimum) return "Beginning date must be before ending date.";
  if (request.yMinimum >= request.yMaximum) return "Minimum value must be less than maximum value.";
  chart.xAxis.displayedMinimum = xMinimum;
  chart.xAxis.displayedMaximum = xMaximum;
  chart.xAxis.label = ScaleXAxisLabel(request.begin, request.end);
  chart.yAxis.displayedMinimum = static_cast<double>(request.yMinimum);
  chart.yAxis.displayedMaximum = static_cast<double>(request.yMaximum);
  return "";
}

// Leading spaces are skipped. Empty or all-space text gives 0, as does any other character,
// including a sign or a trailing space. A value past 1,000,000 also gives 0, which keeps the sum
// from overflowing. " 7" gives 7 and "12a" gives 0.
int ScaleTextNumber(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  if (i == text.size()) return 0;
  long value = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return 0;
    value = value * 10 + (text[i] - '0');
    if (value > 1000000) return 0;
  }
  return static_cast<int>(value);
}

}  // namespace gw
