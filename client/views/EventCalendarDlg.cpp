/*
 * Runs the Event Calendar dialog over two program-wide parsers. RetrieveMonth and RetrieveDay each
 * name this dialog the parser's owner, register the job with the application and start it.
 * OnTransferDone uses EventCalendarState to tell a month from a day: a month marks the days and
 * moves on to a day, while a day fills the list. m_running holds the one retrieval in flight and
 * gates RetrieveDay; the destructor stops it and detaches both parsers. Without a TCP link nothing
 * is fetched and a notice explains why.
 */
#include "client/views/EventCalendarDlg.h"

#include "client/app/Application.h"
#include "client/app/CalendarParsers.h"
#include "client/app/DateTime.h"
#include "client/app/ClientLocale.h"
#include "client/app/Translate.h"
#include "client/app/TransferJob.h"
#include "client/views/ClientWindows.h"
#include "client/views/LogRetrievalOutcome.h"
#include "client/views/PageContainer.h"
#include "client/views/TimeColumn.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/Resources.h"
#include "platform/gui/Window.h"
#include "platform/gui/WindowGeometry.h"

#include <cstdio>
#include <ctime>
#include <initializer_list>

using namespace gw;

namespace {

constexpr int kLegendTextIds[] = {283, 270, 218, 263, 277};

// Month and day are two digits and the year four, each padded with zeros and joined by slashes
// (month 3 becomes "03"). This is the form SetDate and the minimum and maximum dates use.
std::string DateText(int month, int day, int year) {
  char text[48];
  std::snprintf(text, sizeof text, "%02i/%02i/%04i", month, day, year);
  return text;
}

CApplication* App() { return CApplication::Instance(); }

// Log files come over TCP only.
bool LogsReachable() {
  const CApplication* app = App();
  return app && app->m_bTcpMode;
}

}  // namespace

CEventCalendarDlg::CEventCalendarDlg(QWidget* owner, TodayClock today)
    : m_today(today ? std::move(today) : TodayClock(&LocalToday)) {
  Create(kEventCalendarDialog, nullptr, owner);
}

CEventCalendarDlg::~CEventCalendarDlg() {
  StopRetrieval();
  // The parsers stay for the program's run; they must not hand anything to this dialog again.
  for (CTransferJob* parser : std::initializer_list<CTransferJob*>{m_monthParser, m_dayParser}) {
    // A parser that another dialog has since claimed is left alone.
    if (!parser || parser->m_pOwner != this) continue;
    parser->CloseProgress();
    parser->SetOwner(nullptr);
  }
}

MResult CEventCalendarDlg::OnInitDialog(QWidget*, void*) {
  DataExchange();
  CApplication::TranslateDialog(m_hWnd);
  SetClientWindowTitle(m_hWnd);
  m_calendar.Attach(WindowFromId(m_hWnd, kEventCalendarMonth));
  SetUpCalendar();
  // Log files come over TCP only: on the shared-memory link an unmarked month would look as if
  // nothing had been logged, so the calendar says why once and fetches nothing.
  const bool reachable = LogsReachable();
  if (reachable) {
    // Only the month is requested here; its completion chains on to the day.
    RetrieveCurrentMonth();
  } else {
    m_state.NoLogLink();
  }
  SetUpDayList();
  OnDaySelected();  // ignored while the month loads, and without a TCP link
  m_slot.Enter(OpenDialogs(), SLOT_EVENT_CALENDAR, this);
  // The notice comes last, after the slot is taken, and has no owner window.
  if (!reachable) ShowClientNotice(nullptr, kLogsNeedTcpText);
  return 0;
}

void CEventCalendarDlg::DataExchange() {
  // Handles only: the five legend texts in the order of kLegendTextIds, and the OK button.
  for (int i = 0; i < 5; ++i) m_legendTexts[i] = WindowFromId(m_hWnd, kLegendTextIds[i]);
  m_okButton = WindowFromId(m_hWnd, DID_OK);
}

void CEventCalendarDlg::SetUpCalendar() {
  CCalendarStyleTable& styles = *m_calendar.GetStyleTable();
  // Styles are added in table order, so style index i is table entry i; an entry with bitmap 0
  // gets an empty pixmap.
  styles.RemoveAll();
  const auto& table = EventCalendarStyles();
  for (std::size_t i = 0; i < table.size(); ++i) {
    styles.Add(table[i].pattern);
    styles.GetAt(static_cast<int>(i))->SetBitmap(table[i].bitmap ? ProgramResources().Bitmap(table[i].bitmap)
                                                                  : QPixmap());
  }
  m_calendar.SetOption1(1);
  m_calendar.SetOption2(0);
  m_calendar.SetOption3(0);
  m_calendar.SetOption4(1);
  m_calendar.SetOption5(7);
  m_calendar.SetSelectBackColor(QColor(0, 255, 255));
  m_calendar.SetSelectTextColor(QColor(0, 0, 0));
  m_calendar.SetMinDate("01/01/1990");
  m_calendar.SetMaxDate("12/31/2037");
  static const char* const kDayNames[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday",
                                          "Saturday"};
  for (int i = 1; i <= 7; ++i) {
    m_calendar.GetDayName(i)->SetName(TranslateClientText(kDayNames[i - 1]));
    // Long names are translated from English, while short names come from ClientShortDayName by
    // the same index, 1 being Sunday.
    m_calendar.GetDayName(i)->SetShortName(ClientShortDayName(i));
  }
  for (int i = 1; i <= 12; ++i) m_calendar.GetMonth(i)->SetName(TranslateClientText(MonthName(i)));

  // The calendar opens on today's month with today selected (the date of the dialog's clock).
  const std::chrono::year_month_day today = m_today();
  const int day = static_cast<int>(static_cast<unsigned>(today.day()));
  m_calendar.SetDate(DateText(static_cast<int>(static_cast<unsigned>(today.month())), day,
                              static_cast<int>(today.year())));
  // A day is selected only when the calendar returns a reference for that day number.
  if (const CCalendarDayRef selected = m_calendar.GetDay(day)) m_calendar.SelectDay(selected);
}

int CEventCalendarDlg::MonthShown() const { return m_calendar.GetCurrentMonth()->GetMonth(); }

int CEventCalendarDlg::YearShown() const { return m_calendar.GetCurrentMonth()->GetYear(); }

// MonthRetrievalText turns the shown year and month into YYYYMM.
void CEventCalendarDlg::RetrieveCurrentMonth() { RetrieveMonth(MonthRetrievalText(YearShown(), MonthShown())); }

void CEventCalendarDlg::RetrieveMonth(const std::string& yearMonth) {
  // The owner and the stored pointer are set on every retrieval, so the completion reaches this
  // dialog.
  CCalendarMonthParser& parser = CalendarMonthParser(this);
  parser.SetOwner(this);
  m_monthParser = &parser;
  // Old day pictures and the day list are cleared, and the state is marked as loading a month
  // before the start, so a day click in the meantime does nothing.
  ClearDayStyles();
  ClearDayList();
  m_state.BeginMonth();
  const DayRange range = MonthRetrievalRange(yearMonth);
  // The range runs from YYYYMM01 to YYYYMM31, whatever the month's length.
  parser.m_nFirstDate = range.first;
  parser.m_nLastDate = range.last;
  StartRetrieval(parser);
}

void CEventCalendarDlg::ClearDayStyles() {
  const int days = m_calendar.GetCurrentMonth()->GetDayCount();
  // Every day shown goes back to the cleared style (DayStyleKey(0) gives "StyleClr"), then the
  // calendar repaints.
  for (int day = 1; day <= days; ++day) m_calendar.GetDay(day)->SetStyleKey(DayStyleKey(0));
  if (QWidget* window = m_calendar.GetWindow()) InvalidateRect(window, nullptr, true);
}

void CEventCalendarDlg::SetUpDayList() {
  if (!m_dayList.Attach(WindowFromId(m_hWnd, kEventCalendarList), {})) return;
  m_dayList.SetColumns(4);
  SetupLampColumn(m_dayList, 1);
  SetupTextColumn(m_dayList, 2, true, false);
  SetupTextColumn(m_dayList, 3, true, false);
  SetupTextColumn(m_dayList, 4, true, true);
  m_dayList.SetColumnTitle(1, "");
  m_dayList.SetColumnTitle(2, TranslateClientText("Time"));
  m_dayList.SetColumnTitle(3, TranslateClientText("Event"));
  m_dayList.SetColumnTitle(4, TranslateClientText("Category"));
  Rect viewport;
  m_dayList.QueryViewportRect(viewport);
  // The lamp column is 20 wide, then comes the time width, and the rest is split about 70/30
  // between the Event and Category columns.
  const std::array<int, 4> widths = DayListWidths(viewport.Width(), ScreenWidth(), TimeColumnWidth(m_dayList, 75));
  // Passing the same first and last column sets one column's width at a time.
  for (int c = 1; c <= 4; ++c) m_dayList.SetColumnWidth(c, c, widths[static_cast<std::size_t>(c - 1)]);
}

void CEventCalendarDlg::ClearDayList() { m_dayList.SetRecordCount(0); }

MResult CEventCalendarDlg::OnControl(std::uint16_t controlId, std::uint16_t code, MParam) {
  // Only a selection in the month control matters; every message is answered 0 without being
  // passed to CDialog.
  if (controlId == kEventCalendarMonth && code == MCN_SELECT) OnDaySelected();
  return 0;
}

void CEventCalendarDlg::OnDaySelected() {
  // A date text that SelectedDayKey cannot read as month and day selects nothing; the year is that
  // of the month shown.
  if (const std::optional<std::string> key = SelectedDayKey(m_calendar.GetSelectedDateText(), YearShown())) {
    RetrieveDay(*key);
  }
}

void CEventCalendarDlg::RetrieveDay(const std::string& dayKey) {
  // One retrieval at a time; a click while the month loads changes nothing.
  if (m_running || !m_state.BeginDay()) return;
  // Redraw stays held from here until the day's rows are shown, or is released at once if the
  // start fails.
  m_dayList.HoldRedraw(1);
  const DayFiles files = DayFileNames(dayKey);
  ClearDayList();

  CCalendarDayParser& parser = CalendarDayParser(this);
  parser.SetOwner(this);
  m_dayParser = &parser;
  const CApplication* app = App();
  // Without an application, the 24-hour setting comes from TwentyFourHourClock().
  parser.SetView(CalendarDayView{app ? app->m_b24Hour : TwentyFourHourClock()});
  parser.SetFileNames(files.month, files.week, files.day);
  parser.SetDay(dayKey);
  if (!StartRetrieval(parser)) m_dayList.HoldRedraw(0);
}

bool CEventCalendarDlg::StartRetrieval(CTransferJob& job) {
  CApplication* app = App();
  // The job is registered and recorded before Start. On failure both steps are undone, so
  // m_running is null again and later calls to RetrieveDay are not blocked.
  if (app) app->SetTransferJob(&job);
  m_running = &job;
  if (job.Start() == TRANSFER_OK) return true;
  if (app) app->ClearTransferJob(&job);
  m_running = nullptr;
  return false;
}

void CEventCalendarDlg::StopRetrieval() {
  if (!m_running) return;
  CTransferJob* job = m_running;
  // m_running is cleared before Stop, so a completion delivered during the stop fails
  // OnTransferDone's check and is ignored.
  m_running = nullptr;
  job->Stop();
  job->CloseProgress();
  if (CApplication* app = App()) app->ClearTransferJob(job);
}

MResult CEventCalendarDlg::OnTransferDone(CTransferJob* job) {
  // Only the job this dialog started counts; any other completion, or one arriving after a stop,
  // is ignored.
  if (!job || job != m_running) return 0;
  m_running = nullptr;
  job->CloseProgress();
  if (CApplication* app = App()) app->ClearTransferJob(job);

  // A failed retrieval says so over whatever it brought; a cancelled or empty one says nothing.
  const std::string message = RetrievalEndMessage(job->m_nStatus);
  if (m_state.DayRetrieval()) {
    ShowDayRows();
    m_dayList.HoldRedraw(0);
    if (!message.empty()) ShowClientNotice(nullptr, message);
    return 0;
  }

  // The month has loaded: each day shows the picture of its categories.
  if (!m_monthParser) return 0;
  const int month = MonthShown();
  const int year = YearShown();
  // EndMonth keeps the bits for each day of the shown month and returns a style key per day,
  // indexed 1..days; index 0 is unused.
  const std::array<std::string, 32> keys =
      m_state.EndMonth(m_monthParser->DayBits(), m_calendar.GetCurrentMonth()->GetDayCount());
  for (int day = 1; day <= m_calendar.GetCurrentMonth()->GetDayCount(); ++day) {
    m_calendar.GetDay(day)->SetStyleKey(keys[static_cast<std::size_t>(day)]);
  }
  // Today, when the month shown is today's month; otherwise the 1st.
  const int day = DayToSelect(month, year, m_today());
  m_calendar.SetDate(DateText(month, day, year));
  if (const CCalendarDayRef selected = m_calendar.GetDay(day)) m_calendar.SelectDay(selected);
  // A month called off (Cancel, or the server was lost) is not followed by a day: with the
  // server gone that retrieval would wait for a file list that never comes. Nor is a month
  // that failed: the day's files come the same way, and the message would come twice.
  if (job->m_nStatus != TRANSFER_CANCELLED && message.empty()) RetrieveDay(DayKey(year, month, day));
  m_dayList.HoldRedraw(0);
  if (!message.empty()) ShowClientNotice(nullptr, message);
  return 0;
}

void CEventCalendarDlg::ShowDayRows() {
  if (!m_dayParser) return;
  // TakeRows hands over the parsed rows; the list is cleared and sized to them, and its rows are
  // numbered from 1.
  const LogTable rows = m_dayParser->TakeRows();
  ClearDayList();
  m_dayList.SetRecordCount(static_cast<int>(rows.RowCount()));
  for (std::size_t r = 0; r < rows.RowCount(); ++r) {
    const int row = static_cast<int>(r) + 1;
    rows.ForEachCell(r, [&](std::size_t column, const LogCell& cell) {
      const int c = static_cast<int>(column);
      // Lamp cells show the category bitmap for the cell's lamp; other cells show their text as it
      // is.
      if (cell.isLamp) {
        m_dayList.SetCellText(c, row, CellValue(m_dayList.GetCategoryBitmap(cell.lamp, 0)));
      } else {
        m_dayList.SetCellText(c, row, std::string(cell.text));
      }
    });
  }
}
