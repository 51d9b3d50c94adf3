// Requests 700, 702 and 703: the list entries of the scheduled actions, and adding and removing
// one. Each change is mirrored in the [ScheduledActions] section of the driver configuration
// and followed by a restart of the scheduler, which computes the due actions anew.
//
// A scheduled operating-system shutdown (action -1) is kept SCHEDULED_SHUTDOWN_LEAD seconds
// before the moment the client gives and sees, so that the shutdown countdown the scheduler
// starts ends at that moment; the handlers subtract the lead, the list entry adds it back, on
// the calendar (the date may move by a day, a month or a year).
//
// A schedule entry is date "MM/DD/YYYY" and time "HH:MM" (two, two and four digits; two and
// two), frequency and action as decimal integers. A new entry must name a real calendar day and
// a time of day from 00:00 to 23:59.
//
// Change DriverTables and the driver configuration: call under the server lock.
#pragma once

#include <string>
#include <string_view>

#include "server/interfaces/SchedulerControl.h"


// Seconds between a scheduled shutdown's stored moment and the moment the client sees.
constexpr int SCHEDULED_SHUTDOWN_LEAD = 300;

// The error texts of reply 903.
inline constexpr char kScheduleIncomplete[] = "Not enough information provided";
inline constexpr char kScheduleDuplicate[] = "Duplicate schedule information";
inline constexpr char kScheduleInvalid[] = "Invalid schedule information";

// {date},{time},{frequency},{action} of scheduled action `index`, a shutdown shown at its
// client-side moment (a stored date or time that is not of the form above is shown as stored);
// empty for an index outside the table.
std::string BuildScheduleEntry(int index);

// Adds the entry that `fields` describe. 1 when added: `fields` is then the entry as added (date
// and time as the client sent them, frequency and action as read). 0 when refused: `fields` is
// then the error text, and nothing changed. A full table refuses with kScheduleInvalid, and so
// does a one-time action whose stored moment the scheduler finds passed (it would drop it at
// once): an added action is still in the table when the notice 702 goes out.
// `rewritten` tells whether the driver configuration could be rewritten.
[[nodiscard]] int AddScheduleFromRequest(std::string& fields, const std::string& configurationPath, SchedulerControl& scheduler,
                           int* rewritten = nullptr);

// Removes the first entry that `fields` describe. 1 when removed (`fields` unchanged), 0 when
// refused (`fields` is the error text; nothing changed).
[[nodiscard]] int RemoveScheduleFromRequest(std::string& fields, const std::string& configurationPath, SchedulerControl& scheduler,
                              int* rewritten = nullptr);

// Moves a date and time of the form above by `seconds` on the calendar. False, leaving both
// unchanged, when either text is not of that form or names no real day or time of day.
[[nodiscard]] bool ShiftScheduleMoment(std::string& date, std::string& time, int seconds);
