#include "client/framework/MonthCalendarModel.h"

#include "client/framework/MonthCalendarPattern.h"
#include "common/CivilDate.h"

#include <chrono>
#include <cstdio>

int DaysInMonth(int month, int year) { return gw::DaysInMonth(year, month); }

int WeekdayOf(int day, int month, int year) {
  if (month < 1 || month > 12 || day < 1 || day > 31) return 0;
  const std::chrono::year_month_day date{std::chrono::year{year}, std::chrono::month{static_cast<unsigned>(month)},
                                         std::chrono::day{static_cast<unsigned>(day)}};
  // A day past the month's end (the 31st of a 30-day month) counts on into the next month.
  const std::chrono::sys_days days =
      std::chrono::sys_days{date.year() / date.month() / std::chrono::day{1}} + std::chrono::days{day - 1};
  return static_cast<int>(std::chrono::weekday{days}.c_encoding()) + 1;
}

// ---- days ----

void CCalendarDay::SetDate(std::int16_t day, std::int16_t month, std::int16_t year) {
  m_day = day;
  m_month = month;
  m_year = year;
}

std::string CCalendarDay::GetDateText() const {
  char text[32];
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
  for (CCalendarStyleRef& style : m_styles) style = std::make_shared<CCalendarStyle>();
}

void CCalendarStyleTable::Add(const std::string& pattern) {
  if (m_count >= kMaxStyles) return;
  m_styles[static_cast<size_t>(m_count)]->SetPattern(pattern);
  ++m_count;
}

CCalendarStyleRef CCalendarStyleTable::GetAt(int i) const {
  if (i < 0 || i >= kMaxStyles) return nullptr;
  return m_styles[static_cast<size_t>(i)];
}

CCalendarStyleRef CCalendarStyleTable::Match(const std::string& key) const {
  for (int i = 0; i < m_count; ++i) {
    const CCalendarStyleRef& style = m_styles[static_cast<size_t>(i)];
    if (MatchStylePattern(style->GetPattern(), key)) return style;
  }
  return nullptr;
}
