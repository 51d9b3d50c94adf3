// CScheduleItem: the client's copy of one scheduled action of the server, as reply 701 and the
// notices 702 and 703 give it: a date "MM/DD/YYYY", a time of day "HH:MM", a frequency and an
// action (a UPS control's index in the client's UserControlTable, or -1 for the operating-system
// shutdown). It supplies the names the Schedule Command dialog shows.
//
// MakeScheduleItem builds one or nothing: an entry whose date names no real calendar day or
// whose time is not HH:MM from 00:00 to 23:59 builds no item, so a hand-edited entry of the
// server can never mark a day that does not exist. Every attempt takes the next item number
// (from 1, one counter for the client's run, never reused). No Qt; the number counter makes
// construction GUI-thread only.
#pragma once

#include "common/UpsRecords.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace gw {

inline constexpr std::int32_t kScheduleShutdownAction = -1;

// The frequencies of a scheduled action.
inline constexpr std::uint32_t kFrequencyOneTime = 0;
inline constexpr std::uint32_t kFrequencyDaily = 1;
inline constexpr std::uint32_t kFrequencyWeekly = 2;
inline constexpr std::uint32_t kFrequencyMonthly = 3;

// A date "M/D/YYYY" read as numbers (one or two digits for month and day, leading zeros
// allowed; a year of more than two digits); false unless it names a day of the Gregorian
// calendar in the years 1 to 9999.
bool ParseScheduleDate(std::string_view text, int& month, int& day, int& year);
// A time "HH:MM", two digits each, 00:00 to 23:59.
bool ParseScheduleTime(std::string_view text, int& hours, int& minutes);

class CScheduleItem {
 public:
  virtual ~CScheduleItem() = default;
  CScheduleItem(const CScheduleItem&) = delete;
  CScheduleItem& operator=(const CScheduleItem&) = delete;

  std::int32_t GetAction() const { return m_action; }
  std::int32_t GetDay() const { return m_day; }
  std::int32_t GetItemNumber() const { return m_itemNumber; }
  std::uint32_t GetFrequency() const { return m_frequency; }
  std::int32_t GetMonth() const { return m_month; }
  std::int32_t GetYear() const { return m_year; }
  const std::string& GetTimeText() const { return m_time; }
  std::int32_t GetHours() const { return m_hours; }
  std::int32_t GetMinutes() const { return m_minutes; }

  // "MM/DD/YYYY".
  std::string GetDateText() const;
  // Translated "One-Time", "Daily", "Weekly", "Monthly"; "Unknown" for any other frequency.
  std::string GetFrequencyName() const;
  // Translated "Sunday" .. "Saturday", the weekday of the item's date.
  std::string GetWeekdayName() const;
  // The translated "Operating System Shutdown" for -1; else the control's name translated as a
  // driver text; "" for an index outside the table.
  std::string GetActionName(std::span<const CUserControl> controls) const;

 private:
  friend std::unique_ptr<CScheduleItem> MakeScheduleItem(std::string_view, std::string_view, std::uint32_t,
                                                         std::int32_t);
  CScheduleItem() = default;

  std::int32_t m_action = 0;
  std::int32_t m_day = 0;
  std::int32_t m_itemNumber = 0;
  std::uint32_t m_frequency = 0;
  std::int32_t m_month = 0;
  std::string m_time;
  std::int32_t m_year = 0;
  std::int32_t m_hours = 0;
  std::int32_t m_minutes = 0;
};

// Takes the next item number, then reads the date and time; null when either does not parse.
std::unique_ptr<CScheduleItem> MakeScheduleItem(std::string_view date, std::string_view time, std::uint32_t frequency,
                                                std::int32_t action);
// The number the next item will take (for tests that follow the counter).
std::int32_t NextScheduleItemNumber();

// The name the list shows for an action (CScheduleItem::GetActionName).
std::string ScheduleActionName(std::int32_t action, std::span<const CUserControl> controls);

// The English names behind the item's texts.
const char* FrequencyEnglishName(std::uint32_t frequency);
const char* WeekdayEnglishName(int weekday);  // 1 Sunday .. 7 Saturday; "" otherwise

}  // namespace gw
