/*
 * Implements a month calendar made of child windows: a month window holding seven day-name cells
 * and 42 day cells (six rows of seven), plus the window procedures that paint them and report
 * clicks. Each window finds its data through BindControlObject. The month window is bound to the
 * CMonthCalendar, and each cell to an element of the calendar's day-name or day arrays. Attach
 * binds the calendar and the name cells, and LayoutDays binds each day cell to the day it shows in
 * the current month, or to nothing. SetDate moves the calendar to another month and year, then
 * lays out and repaints. A click selects a day, repaints the month and notifies the owner through
 * WM_CONTROL with MCN_SELECT or MCN_DBLCLK.
 */
#include "client/framework/MonthCalendar.h"

#include "client/framework/ControlBinding.h"
#include "platform/gui/Colours.h"
#include "platform/gui/PresentationSpace.h"
#include "platform/gui/Window.h"

#include <array>
#include <cstdio>
#include <ctime>
#include <string_view>

namespace {

// Null while no calendar is attached to the window.
CMonthCalendar* CalendarOf(const QWidget* monthWindow) { return ControlObject<CMonthCalendar>(monthWindow); }

// A decimal number as the date texts write it: leading blanks and a sign taken, digits read up
// to the first other character, 0 without digits; held within the range of a 16-bit year.
int ReadDecimal(std::string_view text) {
  // For example " 12/" reads 12, "-5" reads -5 and "99999999" stops growing at 999999 and is held
  // to 32767.
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  long value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    // Digits past 100000 are read but no longer added, so the long cannot overflow on long digit
    // runs.
    if (value < 100000) value = value * 10 + (text[i] - '0');
  }
  if (negative) value = -value;
  if (value > 32767) value = 32767;
  if (value < -32767) value = -32767;
  return static_cast<int>(value);
}

void PaintDayName(QWidget* window) {
  gw::Rect update;
  gw::PresentationSpace* ps = gw::BeginPaint(window, &update);
  if (!ps) return;
  const gw::Rect cell = gw::QueryWindowRect(window);
  ps->FillRect(update, gw::SYSCLR_DIALOGBACKGROUND);
  ps->DrawBorder(cell, 1, 1, gw::ColourFromIndex(gw::CLR_NEUTRAL));
  // Attach binds each name cell to an element of m_dayNames, so the bound object is a reference to
  // the name and not the name itself.
  const auto* name = ControlObject<const CCalendarDayNameRef>(window);
  if (name && *name) {
    ps->SetColor(gw::CLR_DEFAULT);
    // When a name is wider than its cell, every cell shows its short name rather than a name
    // cut at both ends.
    std::array<std::string, 7> names{(*name)->GetName()};
    std::array<std::string, 7> shortNames{(*name)->GetShortName()};
    // Without a calendar, all seven slots hold this cell's own name and slot 0 is shown. With one,
    // the whole row is filled and this cell's index found, so ShownDayNames chooses long or short
    // names for the row as a whole.
    std::size_t shown = 0;
    if (const CMonthCalendar* calendar = CalendarOf(gw::QueryParent(window))) {
      for (int i = 0; i < 7; ++i) {
        const CCalendarDayNameRef day = calendar->GetDayName(i + 1);
        names[static_cast<size_t>(i)] = day->GetName();
        shortNames[static_cast<size_t>(i)] = day->GetShortName();
        if (day == *name) shown = static_cast<size_t>(i);
      }
    }
    const std::array<std::string, 7> texts = ShownDayNames(
        names, shortNames, cell.Width() - 4, [ps](const std::string& text) { return ps->TextWidth(text); });
    ps->DrawText(cell, texts[shown], gw::DT_CENTER | gw::DT_BOTTOM);
  }
  gw::EndPaint(ps);
}

void PaintDay(QWidget* window) {
  gw::Rect update;
  gw::PresentationSpace* ps = gw::BeginPaint(window, &update);
  if (!ps) return;
  const gw::Rect cell = gw::QueryWindowRect(window);
  const CMonthCalendar* calendar = CalendarOf(gw::QueryParent(window));
  const auto* dayRef = ControlObject<const CCalendarDayRef>(window);
  const CCalendarDay* day = dayRef ? dayRef->get() : nullptr;
  // Selection is compared by day number, so the cell showing the selected day's number is
  // highlighted.
  const bool selected = calendar && day && calendar->GetSelectedDayNumber() == day->GetDay();

  if (selected) ps->FillRect(cell, calendar->GetSelectBackColor());
  else ps->FillRect(cell, gw::SYSCLR_DIALOGBACKGROUND);
  ps->DrawBorder(cell, 1, 1, gw::ColourFromIndex(gw::CLR_NEUTRAL));
  if (day) {
    if (selected) ps->SetColor(calendar->GetSelectTextColor());
    else ps->SetColor(gw::SYSCLR_WINDOWTEXT);
    const std::string number = std::to_string(day->GetDay());
    ps->DrawText(cell, number, gw::DT_CENTER | gw::DT_BOTTOM);
    if (calendar) {
      // The day's style key picks a style from the table; a day without a matching style or bitmap
      // draws only its number.
      const CCalendarStyleRef style = calendar->GetStyleTable()->Match(day->GetStyleKey());
      if (const QPixmap* bitmap = style ? style->GetBitmap() : nullptr) {
        // The picture keeps clear of the day's number.
        ps->DrawBitmap(*bitmap, DayBitmapPosition(cell.Width(), cell.Height(), bitmap->width(), bitmap->height(),
                                                  ps->TextWidth(number), ps->QueryFontMetrics().maxBaselineExt));
      }
    }
  }
  gw::EndPaint(ps);
}

void PaintMonth(QWidget* window) {
  gw::Rect update;
  gw::PresentationSpace* ps = gw::BeginPaint(window, &update);
  if (!ps) return;
  ps->FillRect(update, gw::SYSCLR_DIALOGBACKGROUND);
  if (const CMonthCalendar* calendar = CalendarOf(window)) {
    const gw::Rect rect = gw::QueryWindowRect(window);
    // The title stands on the lower edge of the window's top eighth.
    const gw::Rect band{rect.xLeft, rect.yBottom + (rect.Height() / 8) * 7, rect.xRight, rect.yTop};
    const CCalendarMonthRef month = calendar->GetCurrentMonth();
    ps->SetColor(gw::CLR_DEFAULT);
    ps->DrawText(band, month->GetName() + " " + std::to_string(month->GetYear()), gw::DT_CENTER | gw::DT_BOTTOM);
  }
  gw::EndPaint(ps);
}

void NotifyMonthOwner(QWidget* monthWindow, std::uint16_t code) {
  const int id = gw::QueryWindowId(monthWindow);
  // The window id goes in the first short and the event code in the second; a negative id is sent
  // as 0.
  gw::SendMsg(gw::QueryOwner(monthWindow), gw::WM_CONTROL,
              gw::MpFrom2Short(static_cast<std::uint16_t>(id < 0 ? 0 : id), code), 0);
}

}  // namespace

int RegisterCalendarClasses() {
  // The static flag makes later calls return 1 without registering the classes again.
  static bool registered = false;
  if (registered) return 1;
  registered = true;
  gw::RegisterWindowClass("VLMonth", &CalendarMonthWndProc);
  gw::RegisterWindowClass("VLMonthDay", &CalendarDayWndProc);
  gw::RegisterWindowClass("VLMonthDayName", &CalendarDayNameWndProc);
  return 1;
}

// ---- the calendar object ----

CMonthCalendar::CMonthCalendar() : m_styleTable(std::make_shared<CCalendarStyleTable>()) {
  // Every slot gets an object at construction, so the in-range getters never return an empty
  // reference.
  for (auto& name : m_dayNames) name = std::make_shared<CCalendarDayName>();
  for (auto& month : m_months) month = std::make_shared<CCalendarMonth>();
  for (auto& day : m_days) day = std::make_shared<CCalendarDay>();

  const std::time_t now = std::time(nullptr);
  std::tm today{};
  localtime_r(&now, &today);
  const auto year = static_cast<std::int16_t>(today.tm_year + 1900);
  const auto month = static_cast<std::int16_t>(today.tm_mon + 1);
  char text[32];
  // The date text is written as month/day/year, zero-padded to two, two and four digits.
  std::snprintf(text, sizeof text, "%02d/%02d/%04d", month, today.tm_mday, year);
  m_currentDate = text;

  for (int m = 1; m <= 12; ++m) {
    m_months[static_cast<size_t>(m - 1)]->SetMonth(static_cast<std::int16_t>(m));
    m_months[static_cast<size_t>(m - 1)]->SetYear(year);
  }
  // All 31 days take the current month, even past its last day; LayoutDays binds only up to the
  // month's day count.
  for (int d = 1; d <= 31; ++d) m_days[static_cast<size_t>(d - 1)]->SetDate(static_cast<std::int16_t>(d), month, year);
  m_currentMonth = m_months[static_cast<size_t>(month - 1)];
  // Today starts out selected.
  m_selectedDay = m_days[static_cast<size_t>(today.tm_mday - 1)];
}

CMonthCalendar::~CMonthCalendar() {
  if (gw::IsWindow(m_window)) {
    // The binding is removed before the window is destroyed, so messages sent during the
    // destruction find no calendar.
    BindControlObject(m_window, nullptr);
    gw::DestroyWindow(m_window);
  }
  m_window = nullptr;
}

int CMonthCalendar::Attach(QWidget* monthWindow) {
  // Refuses with 0 when given no window or when already attached to a live window.
  if (!gw::IsWindow(monthWindow) || gw::IsWindow(m_window)) return 0;
  m_window = monthWindow;
  BindControlObject(monthWindow, this);
  for (int i = 0; i < 7; ++i) {
    // Missing name cells are skipped and stay unbound.
    if (QWidget* cell = gw::WindowFromId(monthWindow, kFirstDayNameCell + i)) {
      BindControlObject(cell, &m_dayNames[static_cast<size_t>(i)]);
    }
  }
  LayoutDays();
  // Repaints the month and its cells now that the day cells are bound.
  gw::InvalidateRect(monthWindow, nullptr, true);
  return 1;
}

void CMonthCalendar::SetDate(const std::string& text) {
  // Only the month before the first slash and the year after the second are read. For "4/ab/77",
  // month is 4 and year 77; without a second slash the year is 0.
  const size_t firstSlash = text.find('/');
  const size_t secondSlash = firstSlash == std::string::npos ? std::string::npos : text.find('/', firstSlash + 1);
  const int month = ReadDecimal(std::string_view(text).substr(0, firstSlash));
  const int year = secondSlash == std::string::npos ? 0 : ReadDecimal(std::string_view(text).substr(secondSlash + 1));
  // An invalid month leaves everything unchanged, including m_currentDate.
  if (month < 1 || month > 12) return;

  m_currentDate = text;
  m_currentMonth = m_months[static_cast<size_t>(month - 1)];
  // Every month gets the new year, not only the current one.
  for (const CCalendarMonthRef& m : m_months) m->SetYear(static_cast<std::int16_t>(year));
  for (int d = 1; d <= 31; ++d) {
    m_days[static_cast<size_t>(d - 1)]->SetDate(static_cast<std::int16_t>(d), static_cast<std::int16_t>(month),
                                                static_cast<std::int16_t>(year));
  }
  // The same day of the new month stays selected; past its last day, the last day is.
  const int lastDay = m_currentMonth->GetDayCount();
  // m_selectedDay is one of m_days, whose dates were just reset, so it keeps its number. For
  // example, day 31 moving to a 30-day month becomes day 30.
  if (GetSelectedDayNumber() > lastDay) m_selectedDay = m_days[static_cast<size_t>(lastDay - 1)];

  LayoutDays();
  if (gw::IsWindow(m_window)) gw::InvalidateRect(m_window, nullptr, true);
}

CCalendarDayRef CMonthCalendar::GetDay(int i) const {
  // Indexes are 1-based; anything out of range gives a null reference.
  if (i < 1 || i > 31) return nullptr;
  return m_days[static_cast<size_t>(i - 1)];
}

CCalendarMonthRef CMonthCalendar::GetMonth(int i) const {
  if (i < 1 || i > 12) return nullptr;
  return m_months[static_cast<size_t>(i - 1)];
}

CCalendarDayNameRef CMonthCalendar::GetDayName(int i) const {
  if (i < 1 || i > 7) return nullptr;
  return m_dayNames[static_cast<size_t>(i - 1)];
}

std::string CMonthCalendar::GetSelectedDateText() const { return m_selectedDay->GetDateText(); }

int CMonthCalendar::GetSelectedDayNumber() const { return m_selectedDay->GetDay(); }

void CMonthCalendar::SelectDay(const CCalendarDayRef& day) {
  // Only one of this calendar's own day objects can become selected; any other reference leaves
  // the selection as it was.
  for (const CCalendarDayRef& own : m_days) {
    if (own == day) m_selectedDay = own;
  }
}

void CMonthCalendar::LayoutDays() {
  if (!gw::IsWindow(m_window)) return;
  // first is the 1-based column of day 1.
  const int first = WeekdayOf(1, m_currentMonth->GetMonth(), m_currentMonth->GetYear());
  const int count = m_currentMonth->GetDayCount();
  for (int cell = 0; cell < kDayCellCount; ++cell) {
    QWidget* window = gw::WindowFromId(m_window, kFirstDayCell + cell);
    if (!window) continue;
    // With first 3, cells 0 and 1 show no day and cell 2 shows day 1; with 30 days, cell 31 shows
    // day 30 and the cells after it are unbound.
    const int day = cell - (first - 1) + 1;  // the day this cell shows, when in 1..count
    // The bound handle points at the m_days element itself, the form PaintDay and the click
    // handler read back.
    void* handle = day >= 1 && day <= count ? &m_days[static_cast<size_t>(day - 1)] : nullptr;
    BindControlObject(window, handle);
  }
}

// ---- window procedures ----

gw::MResult CalendarMonthWndProc(QWidget* window, gw::Msg msg, gw::MParam mp1, gw::MParam mp2) {
  switch (msg) {
    case gw::WM_CREATE: {
      const auto* create = gw::PtrFromMp<gw::CreateStruct>(mp2);
      const gw::WindowPos size = create ? create->pos : gw::QueryWindowPos(window);
      // Each cell is a seventh of the width wide, and each row an eighth of the height high. With
      // a height of 160, a is 20: names stand at y 120 and are 10 high, row 0 at y 100 and row 5
      // at y 0. The title keeps the top eighth.
      const int w = size.cx / 7;
      const int a = size.cy / 8;
      for (int i = 0; i < 7; ++i) {
        QWidget* cell = gw::CreateWindow(window, window, "VLMonthDayName", kFirstDayNameCell + i, "",
                                         {i * w, 6 * a, w, a / 2});
        if (cell) gw::SetWindowPos(cell, {}, gw::SWP_ZORDER, false);
      }
      for (int r = 0; r < 6; ++r) {
        for (int c = 0; c < 7; ++c) {
          QWidget* cell = gw::CreateWindow(window, window, "VLMonthDay", kFirstDayCell + 7 * r + c, "",
                                           {c * w, (5 - r) * a, w, a});
          if (cell) gw::SetWindowPos(cell, {}, gw::SWP_ZORDER, false);
        }
      }
      break;
    }
    // Only the name cells are moved, to height minus two eighths, which matches their created
    // position; the day cells keep their sizes from creation.
    case gw::WM_SIZE: {
      gw::InvalidateRect(window, nullptr, false);
      const int width = gw::Short1FromMp(mp2);
      const int height = gw::Short2FromMp(mp2);
      const int w = width / 7;
      const int a = height / 8;
      for (int i = 0; i < 7; ++i) {
        if (QWidget* cell = gw::WindowFromId(window, kFirstDayNameCell + i)) {
          gw::SetWindowPos(cell, {i * w, height - 2 * a, w, a / 2}, gw::SWP_MOVE | gw::SWP_SIZE);
        }
      }
      // Returns without passing the message to DefWindowProc.
      return 0;
    }
    case gw::WM_PAINT:
      PaintMonth(window);
      break;
    default:
      break;
  }
  return gw::DefWindowProc(window, msg, mp1, mp2);
}

gw::MResult CalendarDayNameWndProc(QWidget* window, gw::Msg msg, gw::MParam mp1, gw::MParam mp2) {
  if (msg == gw::WM_PAINT) PaintDayName(window);
  return gw::DefWindowProc(window, msg, mp1, mp2);
}

gw::MResult CalendarDayWndProc(QWidget* window, gw::Msg msg, gw::MParam mp1, gw::MParam mp2) {
  switch (msg) {
    case gw::WM_PAINT:
      PaintDay(window);
      break;
    case gw::WM_BUTTON1DOWN: {
      // The owner is notified even when the clicked cell holds no day; the selection then stays as
      // it was.
      gw::SetFocus(window);
      QWidget* month = gw::QueryParent(window);
      CMonthCalendar* calendar = CalendarOf(month);
      const auto* dayRef = ControlObject<const CCalendarDayRef>(window);
      if (calendar && dayRef) calendar->SelectDay(*dayRef);
      // The whole month is repainted, so the previously selected cell loses its highlight.
      gw::InvalidateRect(month, nullptr, true);
      NotifyMonthOwner(month, MCN_SELECT);
      break;
    }
    case gw::WM_BUTTON1DBLCLK:
      // A double click only notifies the owner; it does not change the selection itself.
      NotifyMonthOwner(gw::QueryParent(window), MCN_DBLCLK);
      break;
    default:
      break;
  }
  return gw::DefWindowProc(window, msg, mp1, mp2);
}
