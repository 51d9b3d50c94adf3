/*
 * Converts between chart time stamps, plain seconds and calendar dates, and formats stamps as
 * fixed texts. A stamp is a day number plus seconds into that day. The arithmetic is done in 64
 * bits, and TimeStampPlusSeconds carries any seconds outside 0 to 86399 into the day. The calendar
 * conversions shift the day count of gw's civil-date routines by the Julian day number of
 * 1970-01-01, and the formatters split the seconds into hours, minutes and seconds themselves.
 */
#include "client/framework/ChartTime.h"

#include "common/CivilDate.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>

namespace {

constexpr std::int64_t kSecondsPerDay = 86400;
// The Julian day number of 1970-01-01.
constexpr std::int64_t kUnixEpochDay = 2440588;
// About 3,000 years either way.
constexpr double kLargestOffset = 1e11;

}  // namespace

double TimeDifference(const CTimeStamp& a, const CTimeStamp& b) {
  // In 64 bits: origins more than 68 years apart would overflow 32-bit arithmetic.
  const std::int64_t days = static_cast<std::int64_t>(b.day) - a.day;
  const std::int64_t seconds = static_cast<std::int64_t>(b.seconds) - a.seconds;
  // Example: a = {86000, day 10} and b = {100, day 11} give 1 * 86400 - 85900 = 500 seconds.
  return static_cast<double>(days * kSecondsPerDay + seconds);
}

CTimeStamp TimeStampPlusSeconds(const CTimeStamp& origin, double seconds) {
  // A NaN would make the cast below undefined, so it moves nothing; the clamps keep the cast to 64
  // bits defined.
  if (std::isnan(seconds)) seconds = 0;
  if (seconds > kLargestOffset) seconds = kLargestOffset;
  if (seconds < -kLargestOffset) seconds = -kLargestOffset;
  const auto whole = static_cast<std::int64_t>(seconds);  // toward zero
  std::int64_t day = origin.day + whole / kSecondsPerDay;
  std::int64_t second = origin.seconds + whole % kSecondsPerDay;
  // The remainder has the sign of whole, so it may be negative: origin {100, day D} plus -200.5
  // truncates to -200, giving day D and second -100, which becomes 86300 of day D - 1.
  if (second < 0) {
    second += kSecondsPerDay;
    --day;
  } else if (second >= kSecondsPerDay) {
    second -= kSecondsPerDay;
    ++day;
  }
  return {static_cast<int>(second), static_cast<int>(day)};
}

CTimeStamp CurrentLocalTimeStamp() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return {local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec,
          JulianDayNumber(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday)};
}

int JulianDayNumber(int year, int month, int day) {
  return static_cast<int>(gw::DaysFromCivil(year, month, day) + kUnixEpochDay);
}

CivilDate CivilDateOfDay(int julianDay) {
  const gw::CivilDay date = gw::CivilFromDays(static_cast<std::int64_t>(julianDay) - kUnixEpochDay);
  return {static_cast<int>(date.year), date.month, date.day};
}

std::string EnglishMonthName(int month) {
  static const char* const kNames[] = {"January", "February", "March",     "April",   "May",      "June",
                                       "July",    "August",   "September", "October", "November", "December"};
  if (month < 1 || month > 12) return {};
  return kNames[month - 1];
}

std::string FormatHourMinute(const CTimeStamp& stamp) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d", stamp.seconds / 3600, stamp.seconds / 60 % 60);
  return text;
}

std::string FormatDayYearTime(const CTimeStamp& stamp) {
  const CivilDate date = CivilDateOfDay(stamp.day);
  char text[48];
  std::snprintf(text, sizeof text, " %02d, %04d  %02d:%02d:%02d", date.day, date.year, stamp.seconds / 3600,
                stamp.seconds / 60 % 60, stamp.seconds % 60);
  return text;
}
