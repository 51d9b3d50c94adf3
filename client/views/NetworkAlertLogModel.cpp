/*
 * Works out the Network Alert Log viewer's decisions as plain values: column widths from the
 * viewport, the newest-first row order, and a model that keeps the typed fields apart from the
 * range last accepted. ReadFields stores the controls' texts, and Apply checks them before moving
 * them into the range, caption and filter that ParserView passes to a retrieval.
 */
#include "client/views/NetworkAlertLogModel.h"

#include "client/app/DateRange.h"
#include "client/app/DateTime.h"
#include "client/app/TransferJob.h"
#include "platform/gui/Message.h"

#include <algorithm>

namespace gw {

std::array<int, kAlertLogColumns> NetworkAlertLogColumnWidths(int screenWidth, int viewportWidth) {
  const bool small = screenWidth <= 800;
  // Example: a 1024-pixel screen and an 800-pixel viewport give W 698, D 70, E (698 - 70 - 170) x
  // 3/4 = 343 and C 698 - 343 - 70 - 188 = 97.
  const int w = viewportWidth - 102 - (small ? 36 : 0);
  const int d = small ? 60 : 70;
  // Cut toward zero as the integer division does; a tiny viewport gives narrow columns, never
  // a fault.
  const int e = (w - d - 170) * 3 / 4;
  const int c = w - e - d - 188;
  return {20, d, 50, 100, e, c, d};
}

std::array<int, kAlertLogColumns> NetworkAlertLogFittedWidths(const std::array<int, kAlertLogColumns>& base,
                                                              int dateWidth, int timeWidth, int systemWidth) {
  // The columns are numbered from 1, as in AlertLogColumn, but the array is indexed from 0.
  const auto at = [](int column) { return static_cast<std::size_t>(column - 1); };
  std::array<int, kAlertLogColumns> widths = base;
  widths[at(kAlertDateColumn)] = std::max(0, dateWidth);
  widths[at(kAlertTimeColumn)] = std::max(0, timeWidth);
  widths[at(kAlertSystemColumn)] = std::max(base[at(kAlertSystemColumn)], systemWidth);
  int taken = 0;
  for (const int column : {kAlertDateColumn, kAlertTimeColumn, kAlertSystemColumn}) {
    // Taken adds what each fitted column grew by, and is negative when it shrank. With the base
    // above and cells 80, 60 and 90 wide, the system column stays 100, taken is 20, and events
    // drop from 343 to 323, never below 171.
    taken += widths[at(column)] - base[at(column)];
  }
  const int events = base[at(kAlertEventColumn)];
  widths[at(kAlertEventColumn)] = std::max(events - taken, events / 2);
  return widths;
}

int CompareAlertRows(std::string_view keyA, std::string_view timeA, std::string_view keyB, std::string_view timeB) {
  // Comparing B against A reverses the order, so the larger key (the newer row) gives a negative
  // result and goes first.
  if (const int byKey = keyB.compare(keyA); byKey != 0) return byKey;
  return timeB.compare(timeA);
}

// These initializers copy m_beginText and m_allText into later members, so they depend on the
// header declaring those two first.
NetworkAlertLogModel::NetworkAlertLogModel(std::int32_t dateFormat, std::chrono::year_month_day today,
                                           std::string allText)
    : m_dateFormat(dateFormat),
      m_beginText(FormatDateText(today, dateFormat)),
      m_endText(m_beginText),
      m_rangeBegin(m_beginText),
      m_rangeEnd(m_beginText),
      m_caption(DateRangeCaption(today, today)),
      m_allText(std::move(allText)),
      m_filter(m_allText),
      m_filterText(m_allText) {}

void NetworkAlertLogModel::ReadFields(std::string beginText, std::string endText, std::string filterText) {
  m_beginText = std::move(beginText);
  m_endText = std::move(endText);
  m_filterText = std::move(filterText);
}

void NetworkAlertLogModel::FilterListFilled(const std::string& listText) {
  m_filterText = listText;
  // Only an empty list text resets the filter at once; a typed system name waits for Apply.
  if (listText.empty()) m_filter = m_allText;
}

NetworkAlertLogModel::ApplyResult NetworkAlertLogModel::Apply() {
  const DateRangeCheck check = CheckDateRange(m_beginText, m_endText, m_dateFormat);
  ApplyResult result;
  if (!check.Good()) {
    result.message = check.message;
    // Any field other than the end sends focus to the first day.
    result.focus = check.focus == DateRangeField::End ? kAlertLogEnd : kAlertLogBegin;
    return result;
  }
  result.accepted = true;
  // Only a range that reads becomes the one retrieved: a later retrieval started by the
  // server's logging settings keeps the last good range.
  m_rangeBegin = m_beginText;
  m_rangeEnd = m_endText;
  m_caption = DateRangeCaption(check.begin, check.end);
  m_filter = m_filterText.empty() ? m_allText : m_filterText;
  return result;
}

bool NetworkAlertLogModel::EnablesApply(int controlId, int code) {
  switch (controlId) {
    case kAlertLogSystems:
      return code == CBN_LBSELECT;
    case kAlertLogBegin:
    case kAlertLogEnd:
      return code == EN_CHANGE;
    default:
      return false;
  }
}

NetworkAlertLogView NetworkAlertLogModel::ParserView(const std::vector<std::string>& listEntries,
                                                     const std::array<std::string, 4>& categoryNames) const {
  NetworkAlertLogView view;
  view.dateFormat = m_dateFormat;
  view.informationName = categoryNames[0];
  view.criticalName = categoryNames[1];
  view.powerName = categoryNames[2];
  view.thresholdName = categoryNames[3];
  view.allSystems = m_allText;
  view.filter = m_filter;
  view.systems = listEntries;
  return view;
}

}  // namespace gw
