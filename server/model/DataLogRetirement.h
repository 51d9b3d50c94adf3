// Sets the data logs of a driver aside when a newer driver file replaces its configuration:
// every data log "<stem>/Data/*.dat" is renamed to the same name with ".odt" in place of
// ".dat", replacing an older retired log of that name. Retired logs stay in the folder; the
// log listing and the data-log writer deal in ".dat" files only.
// Called by the server's start before any other thread runs; relative to the current directory.
#pragma once

#include <string>

// Returns 1 when at least one data log was found (whether or not each could be renamed), 0 when
// the folder is missing, empty or holds no data log. A log that cannot be renamed stays ".dat";
// the others are still retired.
int RetireDataLogs(const std::string& driverFile);
