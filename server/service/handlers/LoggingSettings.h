// The logging settings as clients read and change them (reply 151, request 152, notice 152):
//
//   {DataLogEnabled},{DataArchivePeriod},{DataInterval},{EventArchivePeriod},{NetworkServerName}
//
// A change is checked whole before anything is stored: DataLogEnabled 0 or 1, each archive
// period 0 (daily), 1 (weekly) or 2 (monthly), a DataInterval whose milliseconds fit the timer
// (at most 2147483 seconds; below 15 it is raised to 15, the fastest the data log runs), and a
// NetworkServerName that is empty or a plain host name (it names a machine and a folder of the
// network copy, and it is written into Server.ini: IsPlainHostName of the network copy).
// Numbers are read leniently.
//
// The settings live in the server object; these functions run under the server lock.
#pragma once

#include "server/model/ServerRecords.h"

#include <string>
#include <string_view>

// The five fields of reply 151 and notice 152.
std::string BuildLoggingSettings(const CNetworkLogSettings& settings);

// Takes the fields of request 152 into `settings` and rewrites the [Logging] section of
// `settingsFile`. 1 when the record was valid and taken (also when the file could not be
// rewritten: the new settings then hold until the server stops); 0 when it was refused and
// nothing changed. `rewritten` (when given) tells whether the file was rewritten.
[[nodiscard]] int SetLoggingSettings(std::string_view fields, CNetworkLogSettings& settings,
                                     const std::string& settingsFile, int* rewritten = nullptr);

// Rewrites the [Logging] section of `settingsFile` from `settings`: the old section (from the
// first line that contains "[Logging]" up to the next line that begins with "[") is replaced in
// place, or a new one is appended. 1 when the file was rewritten, 0 when it stayed as it was.
[[nodiscard]] int WriteLoggingSection(const CNetworkLogSettings& settings, const std::string& settingsFile);
