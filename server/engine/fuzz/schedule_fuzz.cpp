// libFuzzer target of the scheduler's date arithmetic: a scheduled action's date and time texts
// (as the driver configuration or a client gives them) and a frequency, worked out against a
// reference moment. Input: one byte of frequency (modulo 5), then the date and the time
// separated by a NUL byte.
//
// Checks what every due time keeps: it is never earlier than the reference for a recurring
// action; a daily one is due within a day, a weekly one within a week at the written time of
// day and weekday, a monthly one within six weeks on the written weekday; a one-time action is
// due at its written moment. And it comes back quickly, however far back the date lies.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "server/engine/DateTime.h"
#include "server/engine/Scheduler.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::int32_t frequency = data[0] % 5;
  const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::size_t separator = rest.find('\0');
  const std::string_view date = rest.substr(0, separator);
  const std::string_view time = separator == std::string_view::npos ? std::string_view() : rest.substr(separator + 1);

  const CDateTime reference(1998, 4, 8, 14, 3, 9);
  const CDateTime written = ScheduledMoment(date, time);
  const CDateTime due = ScheduledActionDueTime(reference, date, time, frequency);
  const std::int64_t ahead = due.SecondsSince(reference);
  switch (frequency) {
    case SCHEDULE_DAILY:
      if (due < reference || (written < reference && ahead >= 86400)) std::abort();
      if (due.TimeOfDay() != written.TimeOfDay()) std::abort();
      break;
    case SCHEDULE_WEEKLY:
      if (due < reference || (written < reference && ahead >= 7 * 86400)) std::abort();
      if (due.Weekday() != written.Weekday() || due.TimeOfDay() != written.TimeOfDay()) std::abort();
      break;
    case SCHEDULE_MONTHLY:
      if (due < reference || (written < reference && ahead >= 42 * 86400)) std::abort();
      if (due.Weekday() != written.Weekday()) std::abort();
      break;
    default:
      if (!(due == written)) std::abort();
      break;
  }
  return 0;
}
