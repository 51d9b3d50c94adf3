// What the Event Calendar decides, without a window: the pictures of its day styles, the style
// key of a day from the categories logged on it, the texts and ranges of its month and day
// retrievals, the files that can hold a day's events, the widths of the day list's columns,
// and the state that keeps a day click from starting while the month still loads (or at all
// on a link without log files).
// Pure functions and a plain value; any thread.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace gw {

inline constexpr int kEventCalendarDialog = 137;
inline constexpr int kEventCalendarMonth = 210;
inline constexpr int kEventCalendarList = 257;
inline constexpr int kEventCalendarLegend = 218;

// Category bits of a day, as the month's event logs mark them.
inline constexpr std::uint8_t kCategoryInformation = 1;
inline constexpr std::uint8_t kCategoryCritical = 2;
inline constexpr std::uint8_t kCategoryPower = 4;
inline constexpr std::uint8_t kCategoryThreshold = 8;

struct CalendarStyle {
  const char* pattern;
  int bitmap;  // 0: no picture
};

// The calendar's sixteen styles in the order the calendar tries them: "Style1" to "Style15"
// (style n shows the categories of bits n) and "StyleClr" without a picture.
const std::array<CalendarStyle, 16>& EventCalendarStyles();

// "Style" and the bits in decimal for bits 1 to 15; "StyleClr" for anything else.
std::string DayStyleKey(int bits);

// The month retrieval's text "YYYYMM" and its range: the month's first to its 31st day as
// YYYYMMDD numbers (the 31st whatever the month's length: the files are picked by name).
std::string MonthRetrievalText(int year, int month);
struct DayRange {
  std::int32_t first = 0;
  std::int32_t last = 0;
};
DayRange MonthRetrievalRange(const std::string& yearMonth);

// "YYYYMMDD".
std::string DayKey(int year, int month, int day);
// The key of the calendar's selected date "MM/DD/YYYY" in the year shown: the month before
// the first "/", the day between the first and the second. Nothing when either is missing or
// not a number, the month outside 1..12 or the day outside 1..31.
std::optional<std::string> SelectedDayKey(std::string_view dateText, int yearShown);

// The log files that can hold the events of day `dayKey` ("YYYYMMDD"): the month's ("YYYYMM01"),
// the week's (the Monday on or before the day) and the day's own. A name that repeats an
// earlier one is emptied, so that no file is listed twice: the week's when it is the month's,
// the day's when it is the month's or the week's. All empty for a key that is no valid date.
struct DayFiles {
  std::string month;
  std::string week;
  std::string day;
};
DayFiles DayFileNames(std::string_view dayKey);

// The widths of the day list's four columns: the picture 20, the time `timeWidth` (75, more
// for a wider time text), then the rest R (the viewport less 88 less the time, 24 more on a
// screen of at most 800 pixels) shared by the event (70 % of R, cut to a whole number) and the
// category (R less that, less 1).
std::array<int, 4> DayListWidths(int viewportWidth, int screenWidth, int timeWidth = 75);

// The day the calendar selects once the month has loaded: today in the current month, else
// the 1st.
int DayToSelect(int monthShown, int yearShown, std::chrono::year_month_day today);

// The dialog's retrieval state. A month retrieval marks the days when it ends; until then a
// click on a day is ignored. The category bits are kept per day, indexed 1..31 (index 0 unused).
class EventCalendarState {
 public:
  using DayBits = std::array<std::uint8_t, 32>;

  // Built: the month is loading (the first retrieval is the month's), no marks.
  EventCalendarState() = default;

  // A month retrieval starts: marks cleared, the month loading, the day list not in use.
  void BeginMonth();
  // It ended with the parser's bits (days past `daysInMonth` are dropped); the month no longer
  // loads. Returns the style key of each day 1..daysInMonth (index 0 unused).
  std::array<std::string, 32> EndMonth(const DayBits& bits, int daysInMonth);
  // Whether a day retrieval may start now (not while the month loads, nor without a link that
  // carries log files); when it may, the next end is a day's.
  bool BeginDay();
  // The link carries no log files (the shared-memory link): nothing loads, no day is fetched.
  void NoLogLink();

  bool MonthLoading() const { return m_monthLoading; }
  bool HasLogLink() const { return m_logLink; }
  bool DayRetrieval() const { return m_dayRetrieval; }
  const DayBits& Bits() const { return m_bits; }

 private:
  bool m_monthLoading = true;
  DayBits m_bits{};
  bool m_dayRetrieval = false;
  bool m_logLink = true;
};

}  // namespace gw
