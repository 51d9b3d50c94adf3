/*
 * Implements the calendar model's date arithmetic, the choice of day-name texts for the name
 * cells, where a style bitmap sits in a day cell, and the day, month and style-table records.
 * Weekdays come from std::chrono civil dates, and month lengths come from gw::DaysInMonth. Styles
 * are tried in table order through MatchStylePattern, so the earliest added pattern that matches a
 * key wins. A month's year and number may be set in either order, because only February's length
 * depends on the year.
 */
#include "client/framework/MonthCalendarModel.h"

#include "client/framework/MonthCalendarPattern.h"
#include "common/CivilDate.h"

#include <chrono>
#include <cstdio>

// gw::DaysInMonth takes the year first, so the arguments are swapped here.
int DaysInMonth(int month, int year) { return gw::DaysInMonth(year, month); }

int WeekdayOf(int day, int month, int year) {
  if (month < 1 || month > 12 || day < 1 || day > 31) return 0;
  const std::chrono::year_month_day date{std::chrono::year{year}, std::chrono::month{static_cast<unsigned>(month)},
                                         std::chrono::day{static_cast<unsigned>(day)}};
  // A day past the month's end (the 31st of a 30-day month) counts on into the next month.
  const std::chrono::sys_days days =
      std::chrono::sys_days{date.year() / date.month() / std::chrono::day{1}} + std::chrono::days{day - 1};
  // c_encoding gives 0 for Sunday to 6 for Saturday, and adding 1 gives the documented 1 to 7.
  return static_cast<int>(std::chrono::weekday{days}.c_encoding()) + 1;
}

namespace {

// The first n characters (not bytes) of a UTF-8 text.
std::string FirstCharacters(const std::string& text, int n) {
  size_t end = 0;
  // Each pass takes one lead byte and skips its continuation bytes (10xxxxxx). For example,
  // "Mittwoch" with n = 2 ends at byte 2 and gives "Mi". An n of 0 or less gives "".
  for (int taken = 0; end < text.size() && taken < n; ++taken) {
    ++end;
    while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
  }
  return text.substr(0, end);
}

}  // namespace

std::array<std::string, 7> ShownDayNames(const std::array<std::string, 7>& names,
                                         const std::array<std::string, 7>& shortNames, int room,
                                         const std::function<int(const std::string&)>& width) {
  const auto allFit = [&](const std::array<std::string, 7>& texts) {
    for (const std::string& text : texts) {
      if (width(text) > room) return false;
    }
    return true;
  };
  if (allFit(names)) return names;
  std::array<std::string, 7> abbreviations;
  for (std::size_t i = 0; i < names.size(); ++i) {
    abbreviations[i] = shortNames[i].empty() ? ShownDayName(names[i], 3) : shortNames[i];
  }
  if (allFit(abbreviations)) return abbreviations;
  std::array<std::string, 7> cut;
  // When even one character does not fit, the loop still ends with cut holding the one-character
  // row, and that row is returned.
  for (const int characters : {2, 1}) {
    for (std::size_t i = 0; i < abbreviations.size(); ++i) {
      std::string abbreviation = abbreviations[i];
      // A short name such as "M." would otherwise keep its dot at two characters.
      if (!abbreviation.empty() && abbreviation.back() == '.') abbreviation.pop_back();
      cut[i] = ShownDayName(abbreviation, characters);
    }
    if (allFit(cut)) break;
  }
  return cut;
}

std::string ShownDayName(const std::string& name, int characters) {
  return characters > 0 ? FirstCharacters(name, characters) : name;
}

gw::Point DayBitmapPosition(int cellWidth, int cellHeight, int bitmapWidth, int bitmapHeight, int numberWidth,
                            int numberHeight) {
  const gw::Point centred{(cellWidth - bitmapWidth) / 2, (cellHeight - bitmapHeight) / 2};
  // With no number size, the centre is used without any overlap test.
  if (numberWidth <= 0 || numberHeight <= 0) return centred;
  const gw::Rect number{(cellWidth - numberWidth) / 2, 0, (cellWidth - numberWidth) / 2 + numberWidth, numberHeight};
  auto clear = [&](gw::Point at) {
    const gw::Rect bitmap{at.x, at.y, at.x + bitmapWidth, at.y + bitmapHeight};
    return bitmap.xRight <= number.xLeft || bitmap.xLeft >= number.xRight || bitmap.yTop <= number.yBottom ||
           bitmap.yBottom >= number.yTop;
  };
  // Example: a 40x30 cell, a 16x16 bitmap and a 12x10 number give centred (12, 7). That overlaps
  // the number's x 14 to 26 and y 0 to 10, so the next test runs: 10 + 16 <= 29, which gives (12,
  // 10).
  if (clear(centred)) return centred;
  const int inside = cellHeight - 1;  // below the top border
  if (number.yTop + bitmapHeight <= inside) return {centred.x, number.yTop};
  const int beside = number.xRight + 1;
  // The bitmap is centred vertically, but it is kept at least 1 above the cell's bottom edge.
  if (beside + bitmapWidth <= cellWidth - 1) return {beside, std::max(1, (cellHeight - bitmapHeight) / 2)};
  return {centred.x, number.yTop};
}

// ---- days ----

void CCalendarDay::SetDate(std::int16_t day, std::int16_t month, std::int16_t year) {
  // Nothing is range-checked here, so GetWeekday returns 0 for a stored month or day out of range.
  m_day = day;
  m_month = month;
  m_year = year;
}

std::string CCalendarDay::GetDateText() const {
  char text[32];
  // For example, 7 March 2024 gives "03/07/2024".
  std::snprintf(text, sizeof text, "%02d/%02d/%04d", m_month, m_day, m_year);
  return text;
}

int CCalendarDay::GetWeekday() const { return WeekdayOf(m_day, m_month, m_year); }

// ---- months ----

void CCalendarMonth::SetMonth(std::int16_t month) {
  m_month = month;
  m_dayCount = static_cast<std::int16_t>(DaysInMonth(month, m_year));
}

void CCalendarMonth::SetYear(std::int16_t year) {
  m_year = year;
  if (m_month == 2) m_dayCount = static_cast<std::int16_t>(DaysInMonth(2, year));
}

// ---- styles ----

CCalendarStyleTable::CCalendarStyleTable() {
  // Every slot has a record from the start, so GetAt is never null for 0 to 19.
  for (CCalendarStyleRef& style : m_styles) style = std::make_shared<CCalendarStyle>();
}

void CCalendarStyleTable::Add(const std::string& pattern) {
  if (m_count >= kMaxStyles) return;
  // Add reuses the slot's record, so a bitmap left on it from before RemoveAll stays with the new
  // pattern.
  m_styles[static_cast<size_t>(m_count)]->SetPattern(pattern);
  ++m_count;
}

CCalendarStyleRef CCalendarStyleTable::GetAt(int i) const {
  if (i < 0 || i >= kMaxStyles) return nullptr;
  return m_styles[static_cast<size_t>(i)];
}

CCalendarStyleRef CCalendarStyleTable::Match(const std::string& key) const {
  // Only the styles in use are tried.
  for (int i = 0; i < m_count; ++i) {
    const CCalendarStyleRef& style = m_styles[static_cast<size_t>(i)];
    if (MatchStylePattern(style->GetPattern(), key)) return style;
  }
  return nullptr;
}
