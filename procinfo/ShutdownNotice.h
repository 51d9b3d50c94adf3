// The shutdown notice APPLOG.TXT: a heading with the date and time of the shutdown in the
// country's formats, then one line per running process. Lines end in CR LF; the heading's
// last line is a lone CR followed by CR LF, as readers of older notices expect.
// The file is replaced atomically and synced: the machine may lose power right after.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <ctime>
#include <string>

#include "CountryFormat.h"

namespace gw {

class ProcessSnapshot;

// The heading: the rule, the attention line, the column titles and the extra line.
std::string ShutdownNoticeHeading(const std::tm& when, const CountryFormat& format);
// "0ABC - /usr/bin/prog\r\n": the process ID in at least four upper-case hex digits.
std::string ShutdownNoticeLine(pid_t pid, const char* programPath);
// The heading followed by one line per process of `snapshot`, in its order.
std::string ShutdownNoticeText(const std::tm& when, const CountryFormat& format, const ProcessSnapshot& snapshot);

// Where the notice named `fileName` goes: "<InstallDirectory>/NETCHIME/<fileName>", with
// the install directory from the user profile ("Gridwarden", "InstallDirectory").
// Empty when the profile has no install directory.
std::string ShutdownNoticePath(const std::string& fileName);

// Writes the notice to `path` with the processes of `procRoot`. `diagnostics` receives the
// walk's diagnostic lines. Returns 0 when the complete notice was written; the errno value of
// a failed process listing (the file then holds the heading alone); or the errno value (EIO
// when none is known) when the file could not be written (there is then no new file).
int WriteShutdownNotice(const std::string& path, const std::string& procRoot, const std::tm& when,
                        const CountryFormat& format, std::FILE* diagnostics);

}  // namespace gw
