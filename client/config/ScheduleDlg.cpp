/*
 * Runs the schedule dialog: a calendar beside a list of the scheduled actions on the selected day.
 * Items enter m_items only in OnScheduleReply for replies 701 and 702 and leave it for 703 or when
 * the dialog goes. Delete therefore only sends a request, and Add hands the choice to the Add
 * Action dialog. m_items owns its CScheduleItem objects, and the day marks in m_marks are rebuilt
 * from it whenever the month changes or an item goes. g_open remembers the first open dialog, so
 * that the menu brings it forward rather than opening another.
 */
#include "ScheduleDlg.h"

#include "client/app/Application.h"
#include "client/app/LoginPromptTexts.h"
#include "client/app/DateTime.h"
#include "client/app/ClientLocale.h"
#include "client/app/Translate.h"
#include "client/config/AddActionDlg.h"
#include "client/config/AddActionModel.h"
#include "client/config/ScheduleItem.h"
#include "client/views/ClientWindows.h"
#include "client/views/LoginDlg.h"
#include "client/views/TimeColumn.h"
#include "platform/gui/Container.h"
#include "platform/gui/Controls.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/Resources.h"
#include "platform/gui/Window.h"
#include "platform/gui/WindowGeometry.h"

#include <QColor>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <span>

using namespace gw;

namespace {

constexpr int kDialogId = 139;
constexpr int kPrevious = 302;
constexpr int kNext = 306;
constexpr int kLegend = 204;
constexpr int kShutdownPicture = 219;
constexpr int kUpsPicture = 211;
constexpr int kShutdownText = 231;
constexpr int kUpsText = 224;
constexpr int kDelete = 197;
constexpr int kAdd = 249;
constexpr int kCalendar = 187;
constexpr int kList = 430;
constexpr int kShutdownBitmap = 160;
constexpr int kUpsBitmap = 158;
constexpr int kBothBitmap = 162;

// The list's columns: the hidden item number, then action, time and frequency.
constexpr int kNumberColumn = 1;
constexpr int kActionColumn = 2;
constexpr int kTimeColumn = 3;
constexpr int kFrequencyColumn = 4;

const char* const kDayNames[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
const char* const kMonthNames[] = {"January", "February", "March",     "April",   "May",      "June",
                                   "July",    "August",   "September", "October", "November", "December"};

// Casts a node's data back to the CScheduleItem that OnScheduleReply added.
CScheduleItem* ItemAt(const CPointerList::Position& position) { return static_cast<CScheduleItem*>(position.Data()); }

// The dialog from its start-up (the login prompt included) until it goes: the one a second
// choice of the menu brings forward.
CScheduleDlg* g_open = nullptr;

}  // namespace

CScheduleDlg::CScheduleDlg(QWidget* owner) { Create(kDialogId, nullptr, owner); }

CScheduleDlg::~CScheduleDlg() {
  // g_open is cleared only when it names this dialog, so a second instance never clears the first
  // one's entry.
  if (g_open == this) g_open = nullptr;
  // After leaving its slot, the dialog deletes every item it owns, head first.
  m_slot.Leave();
  while (!m_items.IsEmpty()) delete static_cast<CScheduleItem*>(m_items.RemoveHead());
}

bool CScheduleDlg::LoggedIn() const {
  CApplication* app = CApplication::Instance();
  return app && app->m_bLoggedIn;
}

// The argument is ignored: the control handles are looked up either way, and the methods that use
// them need this first.
void CScheduleDlg::DataExchange(int) {
  m_hwndOk = WindowFromId(m_hWnd, DID_OK);
  m_hwndPrevious = WindowFromId(m_hWnd, kPrevious);
  m_hwndNext = WindowFromId(m_hWnd, kNext);
  m_hwndLegend = WindowFromId(m_hWnd, kLegend);
  m_hwndShutdownPicture = WindowFromId(m_hWnd, kShutdownPicture);
  m_hwndUpsPicture = WindowFromId(m_hWnd, kUpsPicture);
  m_hwndShutdownText = WindowFromId(m_hWnd, kShutdownText);
  m_hwndUpsText = WindowFromId(m_hWnd, kUpsText);
  m_hwndDelete = WindowFromId(m_hWnd, kDelete);
  m_hwndAdd = WindowFromId(m_hWnd, kAdd);
  m_hwndCalendar = WindowFromId(m_hWnd, kCalendar);
}

void CScheduleDlg::OpenFromMenu() {
  // An open dialog is brought forward; another is run only when that fails.
  if (g_open && BringForward(g_open->m_hWnd)) return;
  // The window belongs to the desktop: the main window's menu stays usable beside it.
  CScheduleDlg dialog(nullptr);
  dialog.Process();
}

MResult CScheduleDlg::OnInitDialog(QWidget*, void*) {
  // Set before the login prompt, so the menu finds this dialog while the prompt is up.
  if (!g_open) g_open = this;
  DataExchange(1);
  if (!LoggedIn()) {
    CLoginPromptDlg prompt(TranslateClientText(kScheduleLoginPrompt), m_hWnd);
    // The prompt's result is not checked: the dialog opens either way, and EnableControls(0) below
    // keeps Add and Delete off without a login.
    prompt.Process();
  }
  CApplication::TranslateDialog(m_hWnd);
  // Translating the texts replaces the legend's pictures with their resource names.
  SetControlImage(m_hwndShutdownPicture, ProgramResources().Bitmap(kShutdownBitmap));
  SetControlImage(m_hwndUpsPicture, ProgramResources().Bitmap(kUpsBitmap));
  SetClientWindowTitle(m_hWnd);
  EnableWindow(m_hwndDelete, false);
  SetupList();
  // While m_bCalendarReady is false, ChangeMonth moves the calendar but does not refresh the marks
  // or the list.
  m_bCalendarReady = false;
  m_calendar.Attach(m_hwndCalendar);
  SetupCalendar();
  m_bCalendarReady = true;
  // m_items is still empty here, so the list stays empty and Delete stays disabled.
  RebuildList();
  m_slot.Enter(OpenDialogs(), SLOT_SCHEDULE, this);
  if (CApplication* app = CApplication::Instance()) app->SendRequest("700");
  if (!LoggedIn()) EnableControls(0);
  return 0;
}

void CScheduleDlg::SetupList() {
  m_list.Attach(WindowFromId(m_hWnd, kList), {});
  // Four columns, counted from 1: the hidden number, then action, time and frequency.
  m_list.SetColumns(4);
  m_list.SetColumnTitle(kActionColumn, TranslateClientText("Action"));
  m_list.SetColumnTitle(kTimeColumn, TranslateClientText("Time"));
  m_list.SetColumnTitle(kFrequencyColumn, TranslateClientText("Frequency"));
  for (int column = 1; column <= 4; ++column) {
    m_list.SetColumnDataAttributes(column, CFA_FIREADONLY, 1);
    m_list.SetColumnTitleAttributes(column, CFA_LEFT | CFA_BOTTOM, 0);
    m_list.SetColumnTitleAttributes(column, CFA_CENTER | CFA_FITITLEREADONLY, 1);
  }
  // The item number stays hidden; DeleteAction reads it to find the item behind a row.
  m_list.SetColumnDataAttributes(kNumberColumn, CFA_INVISIBLE, 1);
  m_list.SetColumnDataAttributes(kTimeColumn, CFA_LEFT, 0);
  m_list.SetColumnDataAttributes(kTimeColumn, CFA_CENTER, 1);
  FitColumns();
}

void CScheduleDlg::FitColumns() {
  // Every action the list can show: the shutdown and each of the server's controls.
  int actionNeeds = m_list.TextCellWidth(TranslateClientText("Action"));
  const std::span<const CUserControl> controls = CurrentUserControls();
  // Every action name is measured, not only the listed ones, so the action column's need does not
  // depend on which items are shown.
  for (int action = kScheduleShutdownAction; action < static_cast<int>(controls.size()); ++action) {
    actionNeeds = std::max(actionNeeds, m_list.TextCellWidth(ScheduleActionName(action, controls)));
  }
  int frequencyNeeds = m_list.TextCellWidth(TranslateClientText("Frequency"));
  // Frequency is measured over its title and the rows listed now.
  for (int row = 1; row <= m_list.GetRecordCount(); ++row) {
    frequencyNeeds = std::max(frequencyNeeds, m_list.TextCellWidth(m_list.GetCellText(row, kFrequencyColumn)));
  }
  Rect viewport;
  m_list.QueryViewportRect(viewport);
  // ScheduleColumns splits the width using the viewport, the screen width, the time column's width
  // and the two measured needs.
  const ScheduleColumnWidths widths = ScheduleColumns(viewport.Width(), ScreenWidth(),
                                                      TimeColumnWidth(m_list, kScheduleTimeWidth), actionNeeds,
                                                      frequencyNeeds);
  m_list.SetColumnWidth(kActionColumn, kActionColumn, widths.action);
  m_list.SetColumnWidth(kTimeColumn, kTimeColumn, widths.time);
  m_list.SetColumnWidth(kFrequencyColumn, kFrequencyColumn, widths.frequency);
}

void CScheduleDlg::SetupCalendar() {
  m_calendar.SetOption1(1);
  m_calendar.SetOption2(0);
  m_calendar.SetOption3(0);
  m_calendar.SetOption4(0);
  m_calendar.SetSelectBackColor(QColor(0, 255, 255));
  m_calendar.SetSelectTextColor(QColor(0, 0, 0));
  m_calendar.SetOption5(7);
  // Dates are written month first as MM/DD/YYYY, the same form SetDate gets for today below.
  m_calendar.SetMinDate("01/01/1990");
  m_calendar.SetMaxDate("12/31/2037");
  for (int i = 1; i <= 7; ++i) {
    // Day names run 1 to 7 from Sunday, matching kDayNames.
    m_calendar.GetDayName(i)->SetName(TranslateClientText(kDayNames[i - 1]));
    m_calendar.GetDayName(i)->SetShortName(ClientShortDayName(i));
  }
  for (int i = 1; i <= 12; ++i) m_calendar.GetMonth(i)->SetName(TranslateClientText(kMonthNames[i - 1]));
  const CCalendarStyleTableRef styles = m_calendar.GetStyleTable();
  styles->RemoveAll();
  const ResourceSet& resources = ProgramResources();
  const struct {
    const char* key;
    int bitmap;
  } kStyles[] = {{"Style1", kShutdownBitmap}, {"Style2", kUpsBitmap}, {"Style3", kBothBitmap}, {"StyleClr", 0}};
  // Four styles in order: Style1 to Style3 carry the legend bitmaps, and StyleClr carries an empty
  // pixmap that ClearMarks gives to an unmarked day.
  for (int i = 0; i < 4; ++i) {
    styles->Add(kStyles[i].key);
    styles->GetAt(i)->SetBitmap(kStyles[i].bitmap ? resources.Bitmap(kStyles[i].bitmap) : QPixmap());
  }
  // The calendar opens on today by the schedule's clock, the one the Add Action dialog checks with.
  const std::chrono::year_month_day today(std::chrono::floor<std::chrono::days>(ScheduleNow()));
  char text[32];
  // Month and day are written with two digits and the year with four, month first.
  std::snprintf(text, sizeof text, "%02u/%02u/%04d", static_cast<unsigned>(today.month()),
                static_cast<unsigned>(today.day()), static_cast<int>(today.year()));
  m_calendar.SetDate(text);
  // Selects today's day number in the month that SetDate has just shown.
  m_calendar.SelectDay(m_calendar.GetDay(static_cast<int>(static_cast<unsigned>(today.day()))));
  ClearMarks();
}

ShownMonth CScheduleDlg::Shown() const {
  const CCalendarMonthRef month = m_calendar.GetCurrentMonth();
  return {month->GetMonth(), month->GetYear()};
}

void CScheduleDlg::ClearMarks() {
  // Only the days of the shown month are restyled, while m_marks is zeroed whole.
  const int days = m_calendar.GetCurrentMonth()->GetDayCount();
  for (int d = 1; d <= days; ++d) m_calendar.GetDay(d)->SetStyleKey("StyleClr");
  m_marks.fill(0);
  InvalidateRect(m_hwndCalendar, nullptr, true);
}

void CScheduleDlg::MarkItem(const CScheduleItem& item) {
  const ShownMonth shown = Shown();
  // Marks accumulate in m_marks across calls until ClearMarks; every day is then restyled from the
  // combined marks.
  MarkItemDays(item, shown.month, shown.year, m_marks);
  const int days = m_calendar.GetCurrentMonth()->GetDayCount();
  for (int d = 1; d <= days; ++d) {
    // m_marks is indexed by day number from 1, so index 0 is not read here.
    m_calendar.GetDay(d)->SetStyleKey(StyleKeyOfMark(m_marks[static_cast<std::size_t>(d)]));
  }
  InvalidateRect(m_hwndCalendar, nullptr, true);
}

void CScheduleDlg::RefreshMarks() {
  ClearMarks();
  // Clearing first and then marking each remaining item again is how a removed item's marks
  // disappear.
  for (auto position = m_items.GetHeadPosition(); !position.IsEnd(); position = position.Next()) {
    MarkItem(*ItemAt(position));
  }
}

void CScheduleDlg::RebuildList() {
  m_list.SetRecordCount(0);
  // Delete starts disabled and is enabled once a row is listed with a login.
  EnableWindow(m_hwndDelete, false);
  const ShownMonth shown = Shown();
  const int day = m_calendar.GetSelectedDayNumber();
  const std::span<const CUserControl> controls = CurrentUserControls();
  for (auto position = m_items.GetHeadPosition(); !position.IsEnd(); position = position.Next()) {
    const CScheduleItem& item = *ItemAt(position);
    // Only items that fall on the selected day of the shown month are listed.
    if (!ListsOnDay(item, day, shown.month, shown.year)) continue;
    // Rows are counted from 1 and added one at a time.
    const int row = m_list.GetRecordCount() + 1;
    m_list.SetRecordCount(row);
    // The hidden column keeps the item number as text for DeleteAction.
    m_list.SetCellText(kNumberColumn, row, std::to_string(item.GetItemNumber()));
    m_list.SetCellText(kActionColumn, row, item.GetActionName(controls));
    m_list.SetCellText(kTimeColumn, row, FormatTimestamp(item.GetHours(), item.GetMinutes(), 0));
    m_list.SetCellText(kFrequencyColumn, row,
                       FrequencyColumnText(item, FormatDate(item.GetYear(), item.GetMonth(), item.GetDay(), -1)));
    if (LoggedIn()) EnableWindow(m_hwndDelete, true);
  }
  FitColumns();
}

void CScheduleDlg::OnScheduleReply(int add, std::string_view fields) {
  if (fields.empty()) return;
  const std::optional<ScheduleFields> reply = ReadScheduleReply(fields);
  if (!reply) return;
  if (add) {
    // An added item needs both a date and a time.
    if (reply->date.empty() || reply->time.empty()) return;
    for (auto position = m_items.GetHeadPosition(); !position.IsEnd(); position = position.Next()) {
      // A reply matching an item already held is ignored, so a repeated 701 or 702 adds nothing.
      if (IsSameAction(*ItemAt(position), *reply)) return;
    }
    std::unique_ptr<CScheduleItem> item =
        MakeScheduleItem(reply->date, reply->time, static_cast<std::uint32_t>(reply->frequency), reply->action);
    if (!item) return;
    // When AddTail yields an end position, returning leaves the item to unique_ptr, which deletes
    // it.
    if (m_items.AddTail(item.get()).IsEnd()) return;
    // m_items owns the item only once it is added; marking just this item spares a full refresh.
    MarkItem(*item.release());
    RebuildList();
    return;
  }
  // The server drops a one-time shutdown with the moment it stored, five minutes before the
  // one listed.
  const std::optional<ScheduleFields> listed = ListedShutdownOf(*reply);
  CPointerList::Position found;
  // The reply itself is tried first, then the listed moment of a one-time shutdown when
  // ListedShutdownOf gives one; the first match wins.
  for (const ScheduleFields* wanted : {&*reply, listed ? &*listed : nullptr}) {
    if (!wanted) continue;
    for (auto position = m_items.GetHeadPosition(); !position.IsEnd(); position = position.Next()) {
      if (IsSameAction(*ItemAt(position), *wanted)) {
        found = position;
        break;
      }
    }
    if (!found.IsEnd()) break;
  }
  if (found.IsEnd()) return;
  // The item is deleted and its node removed. All marks are then rebuilt, because the removed
  // item's days may share marks with other items.
  delete ItemAt(found);
  m_items.RemoveAt(found);
  RefreshMarks();
  RebuildList();
}

bool CScheduleDlg::OnReply(int code, std::string_view body) {
  switch (code) {
    case 701:
    case 702:
      // Replies 701 and 702 both add; an argument of 1 selects adding.
      OnScheduleReply(1, body);
      return true;
    case 703:
      OnScheduleReply(0, body);
      return true;
    default:
      return false;
  }
}

void CScheduleDlg::EnableControls(int enable) {
  // Add and Delete both follow the flag; later, RebuildList enables Delete only when a row is
  // listed and the user is logged in.
  EnableWindow(m_hwndAdd, enable != 0);
  EnableWindow(m_hwndDelete, enable != 0);
}

MResult CScheduleDlg::OnCommand(std::uint16_t command, std::uint16_t, std::uint16_t) {
  switch (command) {
    case DID_OK:
      EndDialog(DID_OK);
      break;
    case DID_CANCEL:
      // Escape and the window's close (Alt+F4, the title bar): every change has gone to the
      // server already.
      EndDialog(DID_CANCEL);
      break;
    case kDelete:
      DeleteAction();
      break;
    case kAdd:
      AddAction();
      break;
    case kPrevious:
      ChangeMonth(-1);
      break;
    case kNext:
      ChangeMonth(1);
      break;
    default:
      break;
  }
  // Every command returns 0, the unhandled ones included, so none reach CDialog.
  return 0;
}

MResult CScheduleDlg::OnControl(std::uint16_t controlId, std::uint16_t code, MParam mp2) {
  if (controlId == kCalendar) {
    // Selecting a day lists its actions again; a double click opens Add Action for that day.
    if (code == MCN_SELECT) RebuildList();
    if (code == MCN_DBLCLK) AddAction();
    // Calendar notices are not passed on to CDialog.
    return 0;
  }
  return CDialog::OnControl(controlId, code, mp2);
}

void CScheduleDlg::ChangeMonth(int step) {
  // The calendar shows 1990 to 2037 and goes no further.
  if (const std::optional<ShownMonth> month = PageMonth(Shown(), step)) {
    m_calendar.SetDate(FirstDayText(*month));
    // Until setup has finished, the marks and the list are left alone.
    if (m_bCalendarReady) {
      RefreshMarks();
      RebuildList();
    }
  }
  // Focus returns to the list whether or not the month moved.
  SetFocus(m_list.Window());
}

void CScheduleDlg::AddAction() {
  const ShownMonth shown = Shown();
  const int day = m_calendar.GetSelectedDayNumber();
  char dayText[16], monthText[16], yearText[16];
  // The day gets two digits, the month none and the year four, so day 5 of month 3 gives "05" and
  // "3".
  std::snprintf(dayText, sizeof dayText, "%02i", day);
  std::snprintf(monthText, sizeof monthText, "%i", shown.month);
  std::snprintf(yearText, sizeof yearText, "%04i", shown.year);
  // The weekday picks its translated name; when there is none, an empty string is passed.
  const CCalendarDayNameRef weekday = m_calendar.GetDayName(WeekdayOf(day, shown.month, shown.year));
  {
    // The block closes the Add Action dialog before focus returns to the list; the new action
    // reaches m_items only through a server reply.
    CAddActionDlg add(m_hWnd);
    add.Run(dayText, weekday ? weekday->GetName() : std::string(), monthText,
            m_calendar.GetCurrentMonth()->GetName(), yearText);
  }
  SetFocus(m_list.Window());
}

CScheduleItem* CScheduleDlg::FindItem(int number) const {
  for (auto position = m_items.GetHeadPosition(); !position.IsEnd(); position = position.Next()) {
    // Items are matched by number in a linear search; null when none matches, as when the item
    // went while its row was shown.
    if (ItemAt(position)->GetItemNumber() == number) return ItemAt(position);
  }
  return nullptr;
}

void CScheduleDlg::DeleteAction() {
  int row = 0;
  // Without a selected row, the first row is used.
  if (!m_list.GetSelectedRow(row)) row = 1;
  if (m_list.GetRecordCount() < 1) {
    EnableWindow(m_hwndDelete, false);
    return;
  }
  // The hidden number finds the row's item; when none matches, nothing is asked or sent.
  if (const CScheduleItem* item = FindItem(std::atoi(m_list.GetCellText(row, kNumberColumn).c_str()))) {
    // Taken now: a notice may remove the item while the question is open.
    const std::string request = DeleteRequest(*item);
    // The row stays emphasised while the question is open.
    m_list.SetRowSourceEmphasis(row, 1);
    const int answer = ShowClientMessage(nullptr, "Delete selected scheduled action?",
                                         MB_YESNO | MB_ICONQUESTION | MB_MOVEABLE);
    // The row count is checked again, because the list may have been rebuilt while the question
    // was open.
    if (row <= m_list.GetRecordCount()) m_list.SetRowSourceEmphasis(row, 0);
    // The item goes when the server's notice 703 says so.
    if (answer == MBID_YES) {
      if (CApplication* app = CApplication::Instance()) app->SendRequest(request);
    }
  }
  SetFocus(m_list.Window());
}
