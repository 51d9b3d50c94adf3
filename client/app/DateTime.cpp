/*
 * Formats and reads the client's dates and times. Two atomics hold the user's date layout and
 * clock choice. The three date formatters all end in FormatDate's switch over the layout. The time
 * functions all end in the two-argument FormatTimeText, which folds any second count into one day.
 * ParseDateText reverses layouts 0 to 5 only; the long layout 6 takes its month name from
 * MonthName and then translates it.
 */
#include "DateTime.h"

#include "Translate.h"
#include "client/config/IniFile.h"
#include "common/LongDate.h"

#include <array>
#include <atomic>
#include <cstdio>
#include <ctime>

namespace gw {
namespace {

// Atomic, so setters and readers on different threads need no lock; until a setter runs, the
// layout is 0 and the clock is 24-hour.
std::atomic<std::int32_t> g_dateLayout{0};
std::atomic<bool> g_twentyFourHour{true};

constexpr std::array<const char*, 12> kMonths{"January", "February", "March",     "April",   "May",      "June",
                                              "July",    "August",   "September", "October", "November", "December"};

// Formats three integers into a 64-byte buffer, and snprintf cuts a longer result short instead of
// overrunning it.
std::string Printed(const char* format, std::int32_t a, std::int32_t b, std::int32_t c) {
  char text[64];
  std::snprintf(text, sizeof text, format, a, b, c);
  return text;
}

}  // namespace

void SetUserDateLayout(std::int32_t layout) { g_dateLayout = layout; }
std::int32_t UserDateLayout() { return g_dateLayout; }
void SetTwentyFourHourClock(bool on) { g_twentyFourHour = on; }
bool TwentyFourHourClock() { return g_twentyFourHour; }

std::string FormatDate(std::int32_t year, std::int32_t month, std::int32_t day, std::int32_t layout) {
  // Layout -1 picks the stored user layout. Any number outside 1..6 falls to the MM/DD/YYYY
  // default, so year 1998, month 4, day 7 gives "04/07/1998".
  if (layout == -1) layout = UserDateLayout();
  switch (layout) {
    case 1: return Printed("%02d-%02d-%04d", month, day, year);
    case 2: return Printed("%02d/%02d/%04d", day, month, year);
    case 3: return Printed("%02d-%02d-%04d", day, month, year);
    case 4: return Printed("%04d/%02d/%02d", year, month, day);
    case 5: return Printed("%04d-%02d-%02d", year, month, day);
    case 6: return LongDateText(ClientLanguage(), TranslateClientText(MonthName(month)), day, year);
    default: return Printed("%02d/%02d/%04d", month, day, year);
  }
}

std::string FormatDateText(std::chrono::year_month_day date, std::int32_t layout) {
  return FormatDate(static_cast<int>(date.year()), static_cast<std::int32_t>(static_cast<unsigned>(date.month())),
                    static_cast<std::int32_t>(static_cast<unsigned>(date.day())), layout);
}

std::string FormatDateDigits(std::string_view digits, std::int32_t layout) {
  // Reads a fixed-width decimal field. Positions past the end count as '0' and non-digits add 0,
  // so "199804" yields year 1998, month 4, day 0.
  const auto field = [&](std::size_t at, std::size_t length) {
    std::int32_t value = 0;
    for (std::size_t i = at; i < at + length; ++i) {
      const char c = i < digits.size() ? digits[i] : '0';
      value = value * 10 + (c >= '0' && c <= '9' ? c - '0' : 0);
    }
    return value;
  };
  return FormatDate(field(0, 4), field(4, 2), field(6, 2), layout);
}

std::optional<std::chrono::year_month_day> ParseDateText(std::string_view text, std::int32_t layout) {
  if (layout < 0 || layout > 5) return std::nullopt;
  // Even layouts use '/' and odd ones '-', the same separators FormatDate writes for 0..5.
  const char separator = layout % 2 == 0 ? '/' : '-';
  const std::size_t first = text.find(separator);
  if (first == std::string_view::npos) return std::nullopt;
  const std::size_t second = text.find(separator, first + 1);
  if (second == std::string_view::npos) return std::nullopt;
  // The third part runs to the end of the text, so anything after the year goes to LeadingInteger
  // with it.
  const std::int32_t parts[3] = {LeadingInteger(text.substr(0, first)),
                                 LeadingInteger(text.substr(first + 1, second - first - 1)),
                                 LeadingInteger(text.substr(second + 1))};
  std::int32_t year, month, day;
  if (layout <= 1) {
    month = parts[0], day = parts[1], year = parts[2];
  } else if (layout <= 3) {
    day = parts[0], month = parts[1], year = parts[2];
  } else {
    year = parts[0], month = parts[1], day = parts[2];
  }
  // Checking ranges first keeps negative parts out of the unsigned casts below. ok() then refuses
  // days the month lacks, such as day 31 of month 4.
  if (year < 1990 || year > 2037 || month < 1 || month > 12 || day < 1 || day > 31) return std::nullopt;
  const std::chrono::year_month_day date{std::chrono::year(year), std::chrono::month(static_cast<unsigned>(month)),
                                         std::chrono::day(static_cast<unsigned>(day))};
  if (!date.ok()) return std::nullopt;
  return date;
}

std::string FormatTimeText(std::chrono::seconds timeOfDay, bool twentyFourHour) {
  // The double modulo maps any count, negatives included, into 0..86399. For example, -3600 gives
  // 82800, shown as "23:00:00" or, on the 12-hour clock, "11:00:00 PM" (hour 0 shows as 12 AM).
  const std::int64_t total = ((timeOfDay.count() % 86400) + 86400) % 86400;
  const auto hours = static_cast<std::int32_t>(total / 3600);
  const auto minutes = static_cast<std::int32_t>(total / 60 % 60);
  const auto seconds = static_cast<std::int32_t>(total % 60);
  if (twentyFourHour) return Printed("%02d:%02d:%02d", hours, minutes, seconds);
  const std::int32_t twelve = hours % 12 == 0 ? 12 : hours % 12;
  return Printed("%02d:%02d:%02d", twelve, minutes, seconds) + " " + TranslateClientText(hours < 12 ? "AM" : "PM");
}

std::string FormatTimeText(std::chrono::seconds timeOfDay) { return FormatTimeText(timeOfDay, TwentyFourHourClock()); }

std::string FormatTimestamp(std::int32_t hours, std::int32_t minutes, std::int32_t seconds) {
  // Widened to 64 bits before multiplying; the remainder may be negative, which FormatTimeText
  // folds back into the day.
  const std::int64_t total = std::int64_t{hours} * 3600 + std::int64_t{minutes} * 60 + seconds;
  return FormatTimeText(std::chrono::seconds(total % 86400));
}

std::string MonthName(std::int32_t month) {
  return month >= 1 && month <= 12 ? kMonths[static_cast<std::size_t>(month - 1)] : "";
}

std::chrono::year_month_day LocalToday() {
  // tm_year counts from 1900 and tm_mon from 0, hence the offsets below.
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return std::chrono::year_month_day{std::chrono::year{local.tm_year + 1900},
                                     std::chrono::month{static_cast<unsigned>(local.tm_mon + 1)},
                                     std::chrono::day{static_cast<unsigned>(local.tm_mday)}};
}

}  // namespace gw
