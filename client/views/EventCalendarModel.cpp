/*
 * The window-free rules behind the Event Calendar. They cover the style names of the day pictures,
 * the text keys for months and days, the files a day's events come from, the day list's column
 * widths, and the small state that orders month and day retrievals. Keys are strings of digits,
 * YYYYMM and YYYYMMDD, built with snprintf. WholeNumber reads them back and accepts only a whole
 * number that fills the text.
 */
#include "client/views/EventCalendarModel.h"

#include <charconv>
#include <cstdio>

namespace gw {

namespace {

// A whole decimal number that fills `text` (blanks around it allowed); nothing otherwise.
std::optional<int> WholeNumber(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Empty text, overflow and trailing characters are refused: " 12 " gives 12 but "1a" gives
  // nothing. from_chars also refuses a leading '+', while "-3" is read as -3.
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

const std::array<CalendarStyle, 16>& EventCalendarStyles() {
  // Entry i - 1 is style "Style" + i, so a day's category bits 1..15 pick it directly. The last
  // entry is the cleared style with bitmap 0, which the dialog shows as an empty pixmap.
  static const std::array<CalendarStyle, 16> styles{{
      {"Style1", 153},  // Information
      {"Style2", 112},  // Critical
      {"Style3", 135},  // Critical, Information
      {"Style4", 114},  // Power
      {"Style5", 146},  // Power, Information
      {"Style6", 140},  // Power, Critical
      {"Style7", 142},  // Power, Critical, Information
      {"Style8", 156},  // Threshold
      {"Style9", 132},  // Threshold, Information
      {"Style10", 136},  // Threshold, Critical
      {"Style11", 138},  // Threshold, Critical, Information
      {"Style12", 148},  // Threshold, Power
      {"Style13", 149},  // Threshold, Power, Information
      {"Style14", 144},  // Threshold, Power, Critical
      {"Style15", 151},  // all four
      {"StyleClr", 0},
  }};
  return styles;
}

std::string DayStyleKey(int bits) {
  // Bits outside 1..15, 0 included, give the cleared style; 6 gives "Style6".
  if (bits < 1 || bits > 15) return "StyleClr";
  return "Style" + std::to_string(bits);
}

std::string MonthRetrievalText(int year, int month) {
  char text[32];
  std::snprintf(text, sizeof text, "%04i%02i", year, month);
  return text;
}

DayRange MonthRetrievalRange(const std::string& yearMonth) {
  DayRange range;
  // For a YYYYMM text this gives YYYYMM01 and YYYYMM31 read as numbers; text that is not all
  // digits gives 0 for both.
  range.first = WholeNumber(yearMonth + "01").value_or(0);
  range.last = WholeNumber(yearMonth + "31").value_or(0);
  return range;
}

std::string DayKey(int year, int month, int day) {
  char text[48];
  std::snprintf(text, sizeof text, "%04i%02i%02i", year, month, day);
  return text;
}

std::optional<std::string> SelectedDayKey(std::string_view dateText, int yearShown) {
  const std::size_t first = dateText.find('/');
  if (first == std::string_view::npos) return std::nullopt;
  const std::size_t second = dateText.find('/', first + 1);
  if (second == std::string_view::npos) return std::nullopt;
  const std::optional<int> month = WholeNumber(dateText.substr(0, first));
  const std::optional<int> day = WholeNumber(dateText.substr(first + 1, second - first - 1));
  // Only month and day are read and checked (1..12 and 1..31). Anything after the second slash is
  // ignored and yearShown is used instead.
  if (!month || !day || *month < 1 || *month > 12 || *day < 1 || *day > 31) return std::nullopt;
  return DayKey(yearShown, *month, *day);
}

DayFiles DayFileNames(std::string_view dayKey) {
  using namespace std::chrono;
  // Anything but eight digits forming a real date gives three empty names.
  if (dayKey.size() != 8) return {};
  const std::optional<int> y = WholeNumber(dayKey.substr(0, 4));
  const std::optional<int> m = WholeNumber(dayKey.substr(4, 2));
  const std::optional<int> d = WholeNumber(dayKey.substr(6, 2));
  // Negative parts are refused before the unsigned casts below.
  if (!y || !m || !d || *y < 0 || *m < 0 || *d < 0) return {};
  const year_month_day date{year{*y}, month{static_cast<unsigned>(*m)}, day{static_cast<unsigned>(*d)}};
  if (!date.ok()) return {};

  DayFiles files;
  files.month = std::string(dayKey.substr(0, 6)) + "01";
  // Days since Monday: Monday 0 .. Sunday 6.
  const sys_days dayNumber{date};
  // c_encoding counts Sunday as 0, and adding 6 modulo 7 makes Monday 0: Wednesday's 3 becomes 2.
  // The week file is therefore named after that week's Monday.
  const unsigned sinceMonday = (weekday{dayNumber}.c_encoding() + 6) % 7;
  const year_month_day monday{dayNumber - days{sinceMonday}};
  files.week = DayKey(static_cast<int>(monday.year()), static_cast<int>(static_cast<unsigned>(monday.month())),
                      static_cast<int>(static_cast<unsigned>(monday.day())));
  files.day = std::string(dayKey);

  // A name equal to an earlier one is dropped, so no file is fetched twice. On a month's first day
  // that is a Monday, all three names coincide and only the month name remains.
  if (files.week == files.month) files.week.clear();
  if (files.day == files.month) files.day.clear();
  if (!files.week.empty() && !files.day.empty() && files.week == files.day) files.day.clear();
  return files;
}

std::array<int, 4> DayListWidths(int viewportWidth, int screenWidth, int timeWidth) {
  // For a viewport of 600, a screen of 1024 and a time width of 75: rest is 437, event is 305
  // (305.9 truncated), and category is 131. A screen 800 wide or less adds 24 to rest.
  int rest = viewportWidth - 88 - timeWidth;
  if (screenWidth <= 800) rest += 24;
  const int event = static_cast<int>(rest * 0.7);
  return {20, timeWidth, event, rest - event - 1};
}

int DayToSelect(int monthShown, int yearShown, std::chrono::year_month_day today) {
  const bool currentMonth = static_cast<int>(today.year()) == yearShown &&
                            static_cast<int>(static_cast<unsigned>(today.month())) == monthShown;
  return currentMonth ? static_cast<int>(static_cast<unsigned>(today.day())) : 1;
}

void EventCalendarState::BeginMonth() {
  // The bits are cleared and the day flag dropped, so the next completion counts as the month's.
  m_bits.fill(0);
  m_monthLoading = true;
  m_dayRetrieval = false;
}

std::array<std::string, 32> EventCalendarState::EndMonth(const DayBits& bits, int daysInMonth) {
  // daysInMonth is clamped to 0..31 so the 32-entry arrays are never overrun. Index 0 and the days
  // past the month keep bits 0 and empty keys.
  if (daysInMonth < 0) daysInMonth = 0;
  if (daysInMonth > 31) daysInMonth = 31;
  m_bits.fill(0);
  std::array<std::string, 32> keys;
  for (int day = 1; day <= daysInMonth; ++day) {
    const auto i = static_cast<std::size_t>(day);
    m_bits[i] = bits[i];
    keys[i] = DayStyleKey(bits[i]);
  }
  m_monthLoading = false;
  return keys;
}

bool EventCalendarState::BeginDay() {
  // Refused while the month loads or after NoLogLink. Once accepted, the state stays a day
  // retrieval until the next BeginMonth.
  if (m_monthLoading || !m_logLink) return false;
  m_dayRetrieval = true;
  return true;
}

void EventCalendarState::NoLogLink() {
  // After this no day retrieval starts and nothing counts as loading, since no later call here
  // sets m_logLink true again.
  m_logLink = false;
  m_monthLoading = false;
  m_dayRetrieval = false;
}

}  // namespace gw
