// Keeps the [ScheduledActions] section of the driver configuration in step with the server's
// table of scheduled actions. A scheduled action is written as four key lines and an empty line:
//   Date=MM/DD/YYYY
//   Time=HH:MM
//   Frequency=<code>
//   Action=<user control index>
// Both operations go through the line-copy rewrite (SettingsRewrite.h) and find the section
// header as a whole line in any letter case. They change nothing in the driver tables; the
// caller holds the server lock.
#pragma once

#include <cstdint>
#include <string>

// Writes the record right after the section header, so the newest stands first; without the
// section, appends an empty line, the header "[ScheduledActions]" and the record. Returns 1 when
// the configuration was rewritten, 0 when it was left as it was (missing or unwritable file, or a
// date or time text holding a line break).
[[nodiscard]] int AddScheduledAction(const std::string& configurationPath, const std::string& date,
                       const std::string& time, std::int32_t frequency, std::int32_t action);

// Removes every record below the section header whose Date and Time equal `date` and `time`
// exactly and whose Frequency and Action read as `frequency` and `action`; the record's empty
// line and every other line stay. Returns 1 when the configuration was rewritten (also when no
// record matched), 0 when it was left as it was (missing or unwritable file, no section).
[[nodiscard]] int RemoveScheduledAction(const std::string& configurationPath, const std::string& date,
                          const std::string& time, std::int32_t frequency, std::int32_t action);
