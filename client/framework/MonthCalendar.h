// The month calendar control: a title (month name and year), a row of seven day names and six
// weeks of day cells. A day may carry a style key; its cell shows the bitmap of the first style
// whose pattern matches the key (MonthCalendarPattern.h). A click on a day cell selects the day
// and notifies the owner (MCN_SELECT); a double click notifies it too (MCN_DBLCLK).
//
// The month window comes from a dialog template (class "VLMonth") and makes its own name cells
// (ids 100 to 106, "VLMonthDayName") and day cells (ids 200 to 241, row by row from the top
// left, "VLMonthDay") when it is created. CMonthCalendar holds the model and is bound to the
// window by Attach (window word 0); name cells point at the calendar's day-name handles and
// day cells at its day handles, or at nothing. Destroying the calendar destroys the window.
// Until a calendar is attached the cells paint without days and a click only notifies.
// GUI thread only.
#pragma once

#include "client/framework/MonthCalendarModel.h"
#include "platform/gui/Message.h"

#include <QColor>

#include <array>
#include <cstdint>
#include <string>

class QWidget;

// Notification codes of WM_CONTROL from the month window (mp1: window id, code; mp2: 0).
inline constexpr std::uint16_t MCN_SELECT = 100;  // a day cell was clicked with button 1
inline constexpr std::uint16_t MCN_DBLCLK = 101;  // a day cell was double-clicked with button 1

inline constexpr int kFirstDayNameCell = 100;  // 100 Sunday .. 106 Saturday
inline constexpr int kFirstDayCell = 200;      // 200 .. 241
inline constexpr int kDayCellCount = 42;

// Registers "VLMonth", "VLMonthDay" and "VLMonthDayName" once per process. Returns 1.
int RegisterCalendarClasses();

gw::MResult CalendarMonthWndProc(QWidget* window, gw::Msg msg, gw::MParam mp1, gw::MParam mp2);
gw::MResult CalendarDayWndProc(QWidget* window, gw::Msg msg, gw::MParam mp1, gw::MParam mp2);
gw::MResult CalendarDayNameWndProc(QWidget* window, gw::Msg msg, gw::MParam mp1, gw::MParam mp2);

class CMonthCalendar {
 public:
  // The model for today's month, today selected; no window.
  CMonthCalendar();
  ~CMonthCalendar();
  CMonthCalendar(const CMonthCalendar&) = delete;
  CMonthCalendar& operator=(const CMonthCalendar&) = delete;

  // Binds the calendar to a "VLMonth" window, points the name cells at the day names, lays the
  // days out and repaints. 0 for a window that does not exist or when already bound to one.
  int Attach(QWidget* monthWindow);
  QWidget* GetWindow() const { return m_window; }

  // Shows the month of a "MM/DD/YYYY" text (the day is not read). The selected day keeps its
  // number, but never beyond the new month's last day. A month outside 1 to 12 changes nothing.
  void SetDate(const std::string& text);

  // Handles to the model records; null outside the ranges given.
  CCalendarDayRef GetDay(int i) const;             // 1 to 31
  CCalendarMonthRef GetMonth(int i) const;         // 1 to 12
  CCalendarDayNameRef GetDayName(int i) const;     // 1 (Sunday) to 7
  CCalendarMonthRef GetCurrentMonth() const { return m_currentMonth; }
  CCalendarStyleTableRef GetStyleTable() const { return m_styleTable; }

  // The selected day's "MM/DD/YYYY", and its day of the month.
  std::string GetSelectedDateText() const;
  int GetSelectedDayNumber() const;
  // Selects a day of the calendar's own day table (a handle from a day cell).
  void SelectDay(const CCalendarDayRef& day);

  // Kept for the owner; the control itself reads only the two colours.
  void SetMinDate(const std::string& text) { m_minDate = text; }
  void SetMaxDate(const std::string& text) { m_maxDate = text; }
  void SetSelectBackColor(const QColor& rgb) { m_selectBackColor = rgb; }
  void SetSelectTextColor(const QColor& rgb) { m_selectTextColor = rgb; }
  const QColor& GetSelectBackColor() const { return m_selectBackColor; }
  const QColor& GetSelectTextColor() const { return m_selectTextColor; }
  void SetOption1(int value) { m_options[0] = value; }
  void SetOption2(int value) { m_options[1] = value; }
  void SetOption3(int value) { m_options[2] = value; }
  void SetOption4(int value) { m_options[3] = value; }
  void SetOption5(int value) { m_options[4] = value; }

  // Binds the day cells to the current month's days: empty cells before day 1 (none when the
  // month starts on a Sunday), days 1 to n, then empty cells. Does not repaint.
  void LayoutDays();

 private:
  QWidget* m_window = nullptr;
  std::array<int, 5> m_options{};
  QColor m_selectBackColor{255, 255, 255};
  QColor m_selectTextColor{0, 0, 0};
  std::string m_maxDate;
  std::string m_minDate;
  std::string m_currentDate;  // "MM/DD/YYYY"
  CCalendarStyleTableRef m_styleTable;
  std::array<CCalendarDayNameRef, 7> m_dayNames;
  std::array<CCalendarMonthRef, 12> m_months;
  CCalendarMonthRef m_currentMonth;
  std::array<CCalendarDayRef, 31> m_days;
  CCalendarDayRef m_selectedDay;
};
