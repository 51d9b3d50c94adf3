// What the Alarms page shows: the texts of one alarm's row, and which alarm each row of the
// page holds, so that the page keeps in step with the alarm list (newest on top, threshold
// alarms only while "Show Threshold Events" is checked, never a row whose alarm left the
// list). User-interface thread.
#pragma once

#include "client/views/AlarmList.h"

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace gw {

inline constexpr int kAlarmsDialog = 111;
inline constexpr int kAlarmsContainer = 275;
inline constexpr int kShowThresholdCheck = 282;
inline constexpr int kClearAlarmsButton = 288;
inline constexpr std::int32_t kThresholdCategory = 3;

// The columns of one alarm's row.
struct AlarmRowTexts {
  std::int32_t lamp = 0;  // for CContainer::GetCategoryBitmap(lamp, 1)
  std::string date;       // the user's date layout
  std::string time;       // the user's clock
  std::string event;      // the text translated; a threshold alarm adds " = " and its detail
  std::string category;   // the category's name; a threshold alarm "Crossed Threshold" and,
                          // unless it has no value, " (%.2f)" of it
};
AlarmRowTexts AlarmRowOf(const CAlarmRecord& record);

// The alarms the page's rows show, top row first.
class AlarmPageRows {
 public:
  // What showing a record of the list as the new top row does to the page.
  struct Insert {
    int result = 0;                       // CAlarmsPage::InsertAlarm's answer
    std::vector<int> removedRows;         // 1-based rows to remove first, from the bottom up
    const CAlarmRecord* record = nullptr;  // the record for the new top row; null for none
  };
  // Index 0..count-1 of the list, or -1 (the newest) or -2 (the newest, after the list dropped
  // its oldest). Rows whose alarm has left the list go first, whichever index is given; a
  // threshold alarm gets no row while threshold alarms are hidden. The rows are updated as
  // the page is to be.
  Insert InsertAlarm(const CAlarmList& list, int index);

  void Clear() { m_rows.clear(); }
  int Count() const { return static_cast<int>(m_rows.size()); }
  // The serial of the alarm in row `row` (1-based), 0 outside the page.
  std::uint64_t SerialAt(int row) const;

  bool ShowThreshold() const { return m_showThreshold; }
  void SetShowThreshold(bool show) { m_showThreshold = show; }

 private:
  std::deque<std::uint64_t> m_rows;  // top first
  bool m_showThreshold = true;
};

}  // namespace gw
