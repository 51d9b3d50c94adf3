// What the Network Alert Log viewer (dialog 175) decides, without windows: the date range it
// retrieves and its caption, the system filter, what Apply accepts or refuses, which
// notifications enable Apply, the column widths, the order of the rows and what a retrieval's
// end has to say. The dialog (NetworkAlertLogDlg.h) only maps its controls onto this.
//
// A plain value; texts are English until the dialog translates them. Any thread.
#pragma once

#include "client/app/NetworkAlertLogParser.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace gw {

inline constexpr int kNetworkAlertLogDialog = 175;

// The controls of dialog 175.
enum NetworkAlertLogControl : int {
  kAlertLogList = 484,      // the container of the events
  kAlertLogSystems = 445,   // the drop-down list of systems (the filter)
  kAlertLogBegin = 475,     // the first day
  kAlertLogEnd = 476,       // the last day
  kAlertLogCaption = 469,   // the range in long form
  kAlertLogApply = 448,
  kAlertLogPrint = 276,
  kAlertLogClose = 273,
};

// The container's columns; the parser's rows hold their cells in this order.
enum AlertLogColumn : int {
  kAlertLampColumn = 1,
  kAlertDateColumn,
  kAlertTimeColumn,
  kAlertSystemColumn,
  kAlertEventColumn,
  kAlertCategoryColumn,
  kAlertKeyColumn,  // hidden: YYYYMMDDHHMMSS
};
inline constexpr int kAlertLogColumns = 7;

// The untranslated texts of the viewer.
inline constexpr const char* kAllSystemsText = "(All)";
inline constexpr const char* kLoadingText = "Loading...";

// The widths in pixels of the seven columns: lamp 20, date D, time 50, system 100, event E,
// category C and the hidden key D, with W = the viewport less 102 (and 36 more on a screen of
// 800 pixels or less), D = 70 (60 on such a screen), E = (W - D - 170) x 3/4 and
// C = W - E - D - 188.
std::array<int, kAlertLogColumns> NetworkAlertLogColumnWidths(int screenWidth, int viewportWidth);

// The widths once rows are shown, from the viewport's `base` widths: the date and time columns
// as wide as their cells need, the system column as wide as its longest name needs (never
// narrower than in `base`), and the events column narrower (or wider) by what those three took
// (or gave up), so that the list keeps its width; it keeps at least half its `base` width, and
// beyond that the list scrolls sideways. The lamp, category and key columns keep theirs.
std::array<int, kAlertLogColumns> NetworkAlertLogFittedWidths(const std::array<int, kAlertLogColumns>& base,
                                                              int dateWidth, int timeWidth, int systemWidth);

// The rows' order: newest first by the sort key, rows with equal keys by their time text, also
// the later first. Negative when row A goes first, positive when row B does, 0 when equal.
int CompareAlertRows(std::string_view keyA, std::string_view timeA, std::string_view keyB, std::string_view timeB);

class NetworkAlertLogModel {
 public:
  // Both dates and the caption are `today`, in `dateFormat` (0..5) and in long form; the
  // filter is `allText` (the translated "(All)"), every system.
  NetworkAlertLogModel(std::int32_t dateFormat, std::chrono::year_month_day today, std::string allText);

  std::int32_t DateFormat() const { return m_dateFormat; }
  // What the controls show.
  const std::string& BeginText() const { return m_beginText; }
  const std::string& EndText() const { return m_endText; }
  const std::string& Caption() const { return m_caption; }
  // The entry of the filter list that stands for every system.
  const std::string& AllText() const { return m_allText; }
  // The filter of the last retrieval: a system's name, or AllText for every system.
  const std::string& Filter() const { return m_filter; }
  // The range of the retrievals: the last one Apply accepted (today at first), as typed.
  const std::string& RangeBegin() const { return m_rangeBegin; }
  const std::string& RangeEnd() const { return m_rangeEnd; }

  // The controls' texts, as the user left them.
  void ReadFields(std::string beginText, std::string endText, std::string filterText);
  // The filter list has been filled afresh with "(All)": a list that shows no text filters on
  // every system.
  void FilterListFilled(const std::string& listText);

  // Apply on the fields last read: accepted, the range, the caption and the filter change and a
  // retrieval follows; refused, `message` (untranslated) says why and `focus` is the control
  // to go to, and nothing changes.
  struct ApplyResult {
    bool accepted = false;
    std::string message;
    int focus = 0;
  };
  ApplyResult Apply();

  // Whether notification `code` of control `controlId` enables Apply: a selection in the
  // system list, a change of either date field.
  static bool EnablesApply(int controlId, int code);

  // What the retrieval's parser reads of the viewer: the date format, the filter, the entries
  // the filter list holds, and the translated names of categories 0 to 3 (Information,
  // Critical, Power, Threshold).
  NetworkAlertLogView ParserView(const std::vector<std::string>& listEntries,
                                 const std::array<std::string, 4>& categoryNames) const;

 private:
  std::int32_t m_dateFormat;
  std::string m_beginText, m_endText;
  std::string m_rangeBegin, m_rangeEnd;
  std::string m_caption;
  std::string m_allText;
  std::string m_filter;
  std::string m_filterText;
};

}  // namespace gw
