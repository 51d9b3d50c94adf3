/*
 * Turns alarm records into row texts, and keeps for each page row the serial of the alarm it
 * shows. InsertAlarm first drops rows whose serial is below that of the list's oldest record. It
 * then pushes the chosen record's serial to the front, unless the record is a hidden threshold
 * alarm.
 */
#include "client/views/AlarmsModel.h"

#include "client/app/ClientTexts.h"
#include "client/app/DateTime.h"
#include "client/app/Translate.h"

#include <cstdio>

namespace gw {

AlarmRowTexts AlarmRowOf(const CAlarmRecord& record) {
  AlarmRowTexts row;
  row.lamp = record.nLamp;
  row.date = FormatDateText(record.stamp.date, -1);
  row.time = FormatTimeText(std::chrono::seconds(record.stamp.secondsOfDay));
  if (record.nCategory == kThresholdCategory) {
    row.event = TranslateClientText(record.strText) + " = " + record.strDetail;
    row.category = TranslateClientText("Crossed Threshold");
    if (!record.bNoValue) {
      char value[64];
      // For example, a value of 12.345 adds " (12.35)" to the category; a record with bNoValue set
      // adds nothing.
      std::snprintf(value, sizeof value, " (%.2f)", static_cast<double>(record.fValue));
      row.category += value;
    }
  } else {
    row.event = TranslateClientText(record.strText);
    row.category = GetCategoryName(record.nCategory);
  }
  return row;
}

AlarmPageRows::Insert AlarmPageRows::InsertAlarm(const CAlarmList& list, int index) {
  Insert insert;
  const int count = list.GetCount();
  if (index < -2 || index >= count) return insert;
  // -1 and -2 both resolve to the newest record. On an empty list this leaves -1, and the call
  // returns result 0.
  if (index < 0) index = count - 1;
  if (index < 0) return insert;

  // A row whose alarm the list has deleted is removed by its alarm: with threshold alarms
  // hidden the bottom row may be an alarm the list still holds.
  const CAlarmRecord* oldest = list.Oldest();
  const std::uint64_t oldestSerial = oldest ? oldest->serial : 0;
  for (std::size_t row = m_rows.size(); row > 0; --row) {
    // Serials only grow, so a serial below the oldest one held belongs to an alarm the list has
    // deleted.
    if (m_rows[row - 1] >= oldestSerial) continue;
    // The walk runs from the bottom, so each recorded row number is still correct when the page
    // removes rows in this order.
    insert.removedRows.push_back(static_cast<int>(row));
    m_rows.erase(m_rows.begin() + static_cast<std::ptrdiff_t>(row - 1));
  }

  const CAlarmRecord* record = list.GetAt(index);
  insert.result = 1;
  // The result is 1 whenever the record exists, even when a hidden threshold alarm gets no row.
  if (!record || (record->nCategory == kThresholdCategory && !m_showThreshold)) return insert;
  m_rows.push_front(record->serial);
  insert.record = record;
  return insert;
}

std::uint64_t AlarmPageRows::SerialAt(int row) const {
  if (row < 1 || row > static_cast<int>(m_rows.size())) return 0;
  return m_rows[static_cast<std::size_t>(row - 1)];
}

}  // namespace gw
