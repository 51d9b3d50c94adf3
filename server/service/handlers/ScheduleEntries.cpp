#include "ScheduleEntries.h"

#include "ProtocolValues.h"
#include "server/model/DriverTables.h"
#include "server/model/IniSectionReader.h"
#include "server/model/ScheduledActionRewrite.h"
#include "server/model/ScheduledActionsSection.h"

#include <chrono>
#include <cstdio>
#include <optional>

namespace {

namespace chrono = std::chrono;

struct ScheduleFields {
  std::string date;
  std::string time;
  std::int32_t frequency = 0;
  std::int32_t action = 0;
};

// Reads `count` decimal digits at `position`; false when any of them is not a digit. The
// caller has checked that the text is long enough.
bool ReadDigits(std::string_view text, std::size_t position, std::size_t count, int& value) {
  value = 0;
  for (std::size_t k = position; k < position + count; ++k) {
    if (text[k] < '0' || text[k] > '9') return false;
    value = value * 10 + (text[k] - '0');
  }
  return true;
}

std::optional<chrono::sys_seconds> ReadMoment(std::string_view date, std::string_view time) {
  if (date.size() != 10 || date[2] != '/' || date[5] != '/') return std::nullopt;
  if (time.size() != 5 || time[2] != ':') return std::nullopt;
  int month = 0, day = 0, year = 0, hour = 0, minute = 0;
  if (!ReadDigits(date, 0, 2, month) || !ReadDigits(date, 3, 2, day) || !ReadDigits(date, 6, 4, year) ||
      !ReadDigits(time, 0, 2, hour) || !ReadDigits(time, 3, 2, minute)) {
    return std::nullopt;
  }
  const chrono::year_month_day calendarDay{chrono::year(year), chrono::month(static_cast<unsigned>(month)),
                                           chrono::day(static_cast<unsigned>(day))};
  if (year < 1 || !calendarDay.ok() || hour > 23 || minute > 59) return std::nullopt;
  return chrono::sys_days(calendarDay) + chrono::hours(hour) + chrono::minutes(minute);
}

void WriteMoment(chrono::sys_seconds moment, std::string& date, std::string& time) {
  const chrono::sys_days day = chrono::floor<chrono::days>(moment);
  const chrono::year_month_day calendarDay(day);
  const chrono::hh_mm_ss<chrono::seconds> clock(moment - day);
  char text[32];
  std::snprintf(text, sizeof text, "%02u/%02u/%04d", static_cast<unsigned>(calendarDay.month()),
                static_cast<unsigned>(calendarDay.day()), static_cast<int>(calendarDay.year()));
  date = text;
  std::snprintf(text, sizeof text, "%02d:%02d", static_cast<int>(clock.hours().count()),
                static_cast<int>(clock.minutes().count()));
  time = text;
}

// Reads date, time, frequency and action, each of the first three followed by ",". False, with
// the error text in `error`, when a "," is missing or the action names no user control and no
// shutdown.
bool ReadScheduleFields(std::string_view text, ScheduleFields& out, std::string& error) {
  FieldReader reader(text);
  bool dateComma = false, timeComma = false, frequencyComma = false;
  out.date = reader.Next(dateComma);
  out.time = reader.Next(timeComma);
  out.frequency = LenientInt(reader.Next(frequencyComma));
  out.action = LenientInt(reader.Rest());
  if (!dateComma || !timeComma || !frequencyComma || out.action < SCHEDULED_SHUTDOWN_ACTION ||
      out.action >= DriverTables.UserControlCount || out.action >= MAX_USER_CONTROLS) {
    error = kScheduleIncomplete;
    return false;
  }
  return true;
}

int ScheduledActionCount() {
  const std::int32_t count = DriverTables.ScheduledActionCount;
  return count < 0 ? 0 : (count > MAX_SCHEDULED_ACTIONS ? MAX_SCHEDULED_ACTIONS : count);
}

bool Matches(const CScheduledAction& entry, const ScheduleFields& fields) {
  return entry.Date == fields.date && entry.Time == fields.time && entry.Frequency == fields.frequency &&
         entry.Action == fields.action;
}

// Reads the fields of a 702 or 703 request; false with `fields` holding the error reply's text.
bool ReadRequestFields(std::string& fields, ScheduleFields& entry) {
  std::string error;
  if (!ReadScheduleFields(fields, entry, error)) {
    fields = error;
    return false;
  }
  if (HoldsForbiddenCharacter(fields)) {
    fields = kScheduleInvalid;
    return false;
  }
  return true;
}

// {date},{time},{frequency},{action}, an entry as the list and the notices show it.
std::string ScheduleText(const std::string& date, const std::string& time, int frequency, int action) {
  return date + "," + time + "," + std::to_string(frequency) + "," + std::to_string(action);
}

}  // namespace

bool ShiftScheduleMoment(std::string& date, std::string& time, int seconds) {
  const auto moment = ReadMoment(date, time);
  if (!moment) return false;
  WriteMoment(*moment + chrono::seconds(seconds), date, time);
  return true;
}

std::string BuildScheduleEntry(int index) {
  if (index < 0 || index >= ScheduledActionCount()) return {};
  const CScheduledAction& entry = DriverTables.ScheduledActions[index];
  std::string date = entry.Date;
  std::string time = entry.Time;
  // A stored date or time not of the entry's form is shown as stored.
  if (entry.Action == SCHEDULED_SHUTDOWN_ACTION) static_cast<void>(ShiftScheduleMoment(date, time, SCHEDULED_SHUTDOWN_LEAD));
  return ScheduleText(date, time, entry.Frequency, entry.Action);
}

int AddScheduleFromRequest(std::string& fields, const std::string& configurationPath, SchedulerControl& scheduler,
                           int* rewritten) {
  if (rewritten) *rewritten = 0;
  ScheduleFields entry;
  if (!ReadRequestFields(fields, entry)) return 0;
  // Only a well-formed moment is kept: the scheduler and the list entry read it as numbers.
  if (!ReadMoment(entry.date, entry.time)) {
    fields = kScheduleInvalid;
    return 0;
  }
  const std::string shownDate = entry.date;
  const std::string shownTime = entry.time;
  // The entry was checked whole before: its date and time are of the form the shift takes.
  if (entry.action == SCHEDULED_SHUTDOWN_ACTION) {
    static_cast<void>(ShiftScheduleMoment(entry.date, entry.time, -SCHEDULED_SHUTDOWN_LEAD));
  }

  const int count = ScheduledActionCount();
  for (int i = 0; i < count; ++i) {
    if (Matches(DriverTables.ScheduledActions[i], entry)) {
      fields = kScheduleDuplicate;
      return 0;
    }
  }
  if (count >= MAX_SCHEDULED_ACTIONS) {
    fields = kScheduleInvalid;
    return 0;
  }
  // A one-time action whose moment has passed would be dropped by the restart below, with its
  // notice 703 ahead of the 702 of its addition: it is refused instead.
  if (scheduler.HasPassed(entry.date, entry.time, entry.frequency)) {
    fields = kScheduleInvalid;
    return 0;
  }

  CScheduledAction& added = DriverTables.ScheduledActions[count];
  added.Date = entry.date;
  added.Time = entry.time;
  added.Frequency = entry.frequency;
  added.Action = entry.action;
  DriverTables.ScheduledActionCount = count + 1;
  const int written = AddScheduledAction(configurationPath, entry.date, entry.time, entry.frequency, entry.action);
  if (rewritten) *rewritten = written;
  scheduler.RestartScheduler();
  // Its moment passed between the test above and the restart (the clock went on to the next
  // second meanwhile): the scheduler has dropped it from the table and the file again, so it
  // is refused, never announced as added.
  bool kept = false;
  for (int i = 0; i < ScheduledActionCount() && !kept; ++i) kept = Matches(DriverTables.ScheduledActions[i], entry);
  if (!kept) {
    fields = kScheduleInvalid;
    return 0;
  }

  fields = ScheduleText(shownDate, shownTime, entry.frequency, entry.action);
  return 1;
}

int RemoveScheduleFromRequest(std::string& fields, const std::string& configurationPath, SchedulerControl& scheduler,
                              int* rewritten) {
  if (rewritten) *rewritten = 0;
  ScheduleFields entry;
  if (!ReadRequestFields(fields, entry)) return 0;
  // A shutdown whose stored moment cannot be read is listed as stored, and is found so.
  if (entry.action == SCHEDULED_SHUTDOWN_ACTION) {
    static_cast<void>(ShiftScheduleMoment(entry.date, entry.time, -SCHEDULED_SHUTDOWN_LEAD));
  }

  const int count = ScheduledActionCount();
  int found = 0;
  while (found < count && !Matches(DriverTables.ScheduledActions[found], entry)) ++found;
  if (found == count) {
    fields = kScheduleInvalid;
    return 0;
  }
  for (int i = found; i + 1 < count; ++i) DriverTables.ScheduledActions[i] = DriverTables.ScheduledActions[i + 1];
  DriverTables.ScheduledActions[count - 1].Date.clear();
  DriverTables.ScheduledActions[count - 1].Time.clear();
  DriverTables.ScheduledActionCount = count - 1;
  const int written = RemoveScheduledAction(configurationPath, entry.date, entry.time, entry.frequency, entry.action);
  if (rewritten) *rewritten = written;
  scheduler.RestartScheduler();
  return 1;
}
