// The Event Calendar (dialog 137): the month shown with a picture on each day that has events
// (the picture tells which categories), and below it the list of one day's events. Opening it
// fetches the month's event logs (the month parser marks the days), then today's; a click on a
// day fetches that day's (the day parser lists them). What it decides lives in
// EventCalendarModel.h; this dialog maps the controls onto it.
//
// The two parsers are the program's (CalendarMonthParser, CalendarDayParser): this dialog
// names itself their owner before each retrieval and leaves them behind when it goes. A
// retrieval stands in slot 30 while it runs and the dialog in slot 20 while it is open.
// Closing it while a retrieval runs stops the retrieval (its worker has ended before the
// calendar and the list go).
//
// As the other log viewers, it says "Unable to retrieve the log files" when a retrieval fails
// (a failed month is not followed by the day), nothing for a cancelled or empty one, and on the
// shared-memory link, which carries no log files, that log files need a TCP/IP connection: once,
// when it opens, fetching nothing.
//
// Modal: the menu makes one on its stack and runs Process. `today` gives the date the calendar
// opens on (the local date unless a test gives its own). GUI thread only.
#pragma once

#include "client/app/OpenDialogTable.h"
#include "client/framework/Container.h"
#include "client/framework/Dialog.h"
#include "client/framework/MonthCalendar.h"
#include "client/views/EventCalendarModel.h"

#include <chrono>
#include <functional>
#include <string>

class CCalendarDayParser;
class CCalendarMonthParser;
class CTransferJob;

class CEventCalendarDlg : public CDialog, public gw::OpenDialog {
 public:
  using TodayClock = std::function<std::chrono::year_month_day()>;

  explicit CEventCalendarDlg(QWidget* owner, TodayClock today = {});
  ~CEventCalendarDlg() override;

  gw::MResult OnInitDialog(QWidget* focusWindow, void* creationData) override;
  gw::MResult OnControl(std::uint16_t controlId, std::uint16_t code, gw::MParam mp2) override;
  gw::MResult OnTransferDone(CTransferJob* job) override;
  // Takes the handles of the controls (the dialog keeps no values of its own).
  virtual void DataExchange();

  void CloseOpenDialog(int result) override { EndDialog(result); }

  // For tests: what the dialog shows and holds.
  const CMonthCalendar& Calendar() const { return m_calendar; }
  const CContainer& DayList() const { return m_dayList; }
  const gw::EventCalendarState& State() const { return m_state; }
  // The retrieval that runs now, null when none does.
  const CTransferJob* RunningJob() const { return m_running; }

  // Lists the events of day `dayKey` ("YYYYMMDD"); ignored while the month loads.
  void RetrieveDay(const std::string& dayKey);

 private:
  void SetUpCalendar();
  void RetrieveCurrentMonth();
  void RetrieveMonth(const std::string& yearMonth);
  void SetUpDayList();
  void ClearDayStyles();
  void ClearDayList();
  void OnDaySelected();
  // Hands `job` to the application as its running retrieval and starts it; false (and the
  // slot freed again) when it does not start.
  bool StartRetrieval(CTransferJob& job);
  // Ends a running retrieval before the dialog goes.
  void StopRetrieval();
  void ShowDayRows();
  int MonthShown() const;
  int YearShown() const;

  TodayClock m_today;
  gw::EventCalendarState m_state;
  QWidget* m_legendTexts[5] = {};  // 283, 270, 218, 263, 277
  QWidget* m_okButton = nullptr;
  CMonthCalendar m_calendar;
  CContainer m_dayList;
  CTransferJob* m_running = nullptr;
  // The program's calendar parsers, once this dialog has used them.
  CCalendarMonthParser* m_monthParser = nullptr;
  CCalendarDayParser* m_dayParser = nullptr;
  gw::SlotMembership m_slot;
};
