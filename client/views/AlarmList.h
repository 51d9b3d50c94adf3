// The client's alarms since it registered with the server: every event set or cleared
// (notice 402) and every threshold crossed (notice 403), oldest first, at most 256. Adding the
// 257th deletes the oldest. Each record is stamped from the local clock when it is added.
//
// The list owns its records; a record lives until "Clear All Alarms", a new registration, or
// the limit pushes it out. One list serves the client for its whole run; the Alarms page
// shows it. Adding an alarm while the Alarms page is not the one shown raises the status
// record's new-alarms flag (ClientState.h) and refreshes the status bar; emptying the list
// lowers it. User-interface thread only.
#pragma once

#include "client/framework/PointerList.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace gw {

struct AlarmEntry;

// When an alarm reached the client.
struct AlarmStamp {
  std::int32_t secondsOfDay = 0;  // 0..86399
  std::chrono::year_month_day date{};
};
// The local clock now.
AlarmStamp LocalAlarmStamp();

class CAlarmRecord {
 public:
  virtual ~CAlarmRecord() = default;

  std::int32_t nLamp = 0;      // lamp code: 1 red, 2 yellow, 3 green, 4 blue
  AlarmStamp stamp;
  std::string strText;         // the event's text, or the variable's English name
  std::int32_t nCategory = 0;  // 0 Information, 1 Critical, 2 Power, 3 Threshold
  std::string strDetail;       // a threshold alarm's text; empty for an event
  float fValue = 0.0f;         // a threshold alarm's value
  int bNoValue = 0;            // 1: the value is not shown (an enumerated variable)
  // Counts the records the list has taken, from 1: tells a page which of its rows left the list.
  std::uint64_t serial = 0;
};

class CAlarmList {
 public:
  static constexpr int kMaxAlarms = 256;

  CAlarmList();
  ~CAlarmList();
  CAlarmList(const CAlarmList&) = delete;
  CAlarmList& operator=(const CAlarmList&) = delete;

  // Stamps and appends an alarm; `removed` becomes 1 when the oldest record had to go for it,
  // else 0. 0 when the record could not be added (nothing changed, no flag raised), else 1.
  int Add(std::int32_t nLamp, const std::string& strText, std::int32_t nCategory, int& removed,
          const std::string& strDetail, float fValue, int bNoValue);
  // The same for an alarm as the reply parsers give it.
  int Add(const AlarmEntry& alarm, int& removed);
  // Deletes every record; lowers the new-alarms flag (refreshing the status bar) when it was
  // raised. The number removed.
  int RemoveAll();

  int GetCount() const { return m_list.GetCount(); }
  // Record `index`, 0 the oldest; null outside the list.
  const CAlarmRecord* GetAt(int index) const;
  // The oldest record still held, null when the list is empty.
  const CAlarmRecord* Oldest() const;

  // Where the stamp comes from (default: LocalAlarmStamp), and whether the main dialog exists
  // with the Alarms page shown (default: never).
  void SetClock(std::function<AlarmStamp()> clock);
  void SetAlarmsShown(std::function<bool()> shown);

 private:
  CPointerList m_list;
  std::uint64_t m_nextSerial = 1;
  std::function<AlarmStamp()> m_clock;
  std::function<bool()> m_alarmsShown;
};

// The client's one alarm list, built on first use and kept until the process ends.
CAlarmList& AlarmList();

}  // namespace gw
