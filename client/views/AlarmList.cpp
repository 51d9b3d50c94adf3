/*
 * Keeps the client's alarms as heap records in a pointer list, oldest at the head. Add stamps each
 * record from the set clock, gives it the next serial and appends it. It then drops the head
 * beyond kMaxAlarms and raises the new-alarms flag unless the Alarms page is shown. RemoveAll
 * deletes every record and lowers the flag.
 */
#include "client/views/AlarmList.h"

#include "client/app/ReplyParsers.h"
#include "client/framework/ClientState.h"

#include <ctime>
#include <memory>
#include <new>

namespace gw {

AlarmStamp LocalAlarmStamp() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  AlarmStamp stamp;
  // For example, 13:05:09 gives 13*3600 + 5*60 + 9 = 47109.
  stamp.secondsOfDay = local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
  // A leap second still names a time of this day.
  if (stamp.secondsOfDay > 86399) stamp.secondsOfDay = 86399;
  // tm_year counts from 1900 and tm_mon from 0, hence the offsets.
  stamp.date = std::chrono::year_month_day{std::chrono::year(local.tm_year + 1900),
                                           std::chrono::month(static_cast<unsigned>(local.tm_mon + 1)),
                                           std::chrono::day(static_cast<unsigned>(local.tm_mday))};
  return stamp;
}

CAlarmList::CAlarmList() : m_clock(LocalAlarmStamp) {}

CAlarmList::~CAlarmList() {
  while (void* data = m_list.RemoveHead()) delete static_cast<CAlarmRecord*>(data);
}

int CAlarmList::Add(std::int32_t nLamp, const std::string& strText, std::int32_t nCategory, int& removed,
                    const std::string& strDetail, float fValue, int bNoValue) {
  removed = 0;
  // With nothrow, a failed allocation returns 0 with `removed` already 0. The unique_ptr frees the
  // record if AddTail fails.
  auto record = std::unique_ptr<CAlarmRecord>(new (std::nothrow) CAlarmRecord);
  if (!record) return 0;
  record->nLamp = nLamp;
  record->stamp = m_clock ? m_clock() : LocalAlarmStamp();
  record->strText = strText;
  record->nCategory = nCategory;
  record->strDetail = strDetail;
  record->fValue = fValue;
  record->bNoValue = bNoValue;
  record->serial = m_nextSerial;
  if (m_list.AddTail(record.get()).IsEnd()) return 0;
  // The list owns the record only after AddTail has succeeded. The serial advances only for
  // records actually taken, so the serials held stay consecutive.
  record.release();
  ++m_nextSerial;

  // The count is checked after appending, so the 257th add drops the head and the count stays at
  // 256.
  if (m_list.GetCount() > kMaxAlarms) {
    removed = 1;
    delete static_cast<CAlarmRecord*>(m_list.RemoveHead());
  }
  // While the page is shown, the flag is left as it is and the status bar is not refreshed.
  if (m_alarmsShown && m_alarmsShown()) return 1;
  StatusRecord().bNewAlarms = 1;
  RefreshStatusBar(0);
  return 1;
}

int CAlarmList::Add(const AlarmEntry& alarm, int& removed) {
  return Add(alarm.colour, alarm.text, alarm.category, removed, alarm.detail, alarm.value, alarm.showValue ? 0 : 1);
}

int CAlarmList::RemoveAll() {
  int count = 0;
  while (void* data = m_list.RemoveHead()) {
    delete static_cast<CAlarmRecord*>(data);
    ++count;
  }
  CStatusInfo& status = StatusRecord();
  if (status.bNewAlarms) {
    status.bNewAlarms = 0;
    RefreshStatusBar(0);
  }
  return count;
}

const CAlarmRecord* CAlarmList::GetAt(int index) const {
  return static_cast<const CAlarmRecord*>(m_list.FindIndex(index).Data());
}

const CAlarmRecord* CAlarmList::Oldest() const {
  return static_cast<const CAlarmRecord*>(m_list.GetHeadPosition().Data());
}

void CAlarmList::SetClock(std::function<AlarmStamp()> clock) { m_clock = std::move(clock); }

void CAlarmList::SetAlarmsShown(std::function<bool()> shown) { m_alarmsShown = std::move(shown); }

CAlarmList& AlarmList() {
  static CAlarmList list;
  return list;
}

}  // namespace gw
