// The Event Calendar's two retrieval jobs on the event log (log kind 1). Event-log line:
//   1998,04,07,13:05:09,<category>,<value %.1f>,<icon>,<text, which may hold ",">
//
// CCalendarMonthParser reads the files of the month shown (the job's date range is that month)
// and marks, for each day 1..31, the categories of its events: bit 1 Information, 2 Critical,
// 4 Power, 8 Threshold. Lines of other months (a week file reaches into its neighbours) and other
// categories mark nothing.
//
// CCalendarDayParser fetches only the files named by SetFileNames (the month, week and day file
// that can hold the chosen day) and lists that day's events: the category picture, the time,
// the event text (translated through the driver's language file) and the category's name.
//
// The calendar keeps one object of each for the program's whole run (DestroyCalendarParsers at
// the end); before each retrieval it names itself the owner (SetOwner), gives its view and, for
// the day parser, the names and the day. Start forgets the marks or rows of an earlier run.
//
// Threads: as CTransferJob. Setters before Start; results on the GUI thread while the worker
// waits.
#pragma once

#include "client/app/LogTable.h"
#include "client/app/TransferJob.h"
#include "client/app/TranslationMemo.h"

#include <array>
#include <cstdint>
#include <string>

class CCalendarMonthParser : public CTransferJob {
 public:
  CCalendarMonthParser(std::int32_t logKind, CDialog* owner);
  // Stops a running worker before the marks go.
  ~CCalendarMonthParser() override { Stop(); }

  // 0 when the file cannot be opened, else 1.
  std::int32_t Analyze(const std::string& localFile) override;

  // The category bits of each day, indexed by the day 1..31 (index 0 stays 0).
  const std::array<std::uint8_t, 32>& DayBits() const { return m_dayBits; }

 protected:
  void OnRetrievalStart() override;

 private:
  std::array<std::uint8_t, 32> m_dayBits{};
};

// What the day parser reads of the calendar, copied when it starts the retrieval.
struct CalendarDayView {
  bool twentyFourHour = true;  // the 24 Hr display option
};

class CCalendarDayParser : public CTransferJob {
 public:
  CCalendarDayParser(std::int32_t logKind, CDialog* owner);
  // Stops a running worker before the rows go.
  ~CCalendarDayParser() override { Stop(); }

  void SetView(CalendarDayView view) { m_view = view; }
  // The stems (names without extension) of the month, week and day file; any may be empty.
  void SetFileNames(const std::string& monthFile, const std::string& weekFile, const std::string& dayFile);
  // The day listed, "YYYYMMDD".
  void SetDay(const std::string& dayKey) { m_strDay = dayKey; }

  // 1 when `stem` equals one of the three names (an empty name equals no stem).
  std::int32_t AcceptFile(const std::string& stem) override;
  // 0 without an owner or when the file cannot be opened, else 1.
  std::int32_t Analyze(const std::string& localFile) override;

  // The day list's rows: picture code, time, event text, category name.
  const gw::LogTable& Rows() const { return m_rows; }
  gw::LogTable TakeRows() { return m_rows.Take(); }

  std::string m_strMonthFile;
  std::string m_strWeekFile;
  std::string m_strDayFile;
  std::string m_strDay;

 protected:
  void OnRetrievalStart() override;

 private:
  CalendarDayView m_view;
  gw::TranslationMemo m_driverTexts;
  gw::TranslationMemo m_clientTexts;
  gw::LogTable m_rows;
};

// The program's two calendar parsers: made on first use with `owner`, kept for the run.
CCalendarMonthParser& CalendarMonthParser(CDialog* owner);
CCalendarDayParser& CalendarDayParser(CDialog* owner);
// At the program's end: stops each one that was made (waiting for a running worker) and
// destroys it. GUI thread.
void DestroyCalendarParsers();

namespace gw {

// A threshold event's text in the day list: split at its first " = ", each side translated
// and joined again by " = " (a text without " = " translated whole).
std::string TranslateThresholdText(const std::string& text, TranslationMemo& driverTexts);

}  // namespace gw
