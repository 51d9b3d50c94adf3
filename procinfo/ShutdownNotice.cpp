/*
 * Builds the notice text from a fixed heading plus one line per snapshot process, finds the file's
 * place under the profile's install directory, and writes it with ReplaceFileAtomically.
 * WriteShutdownNotice builds the heading before taking the snapshot, so a failed listing still
 * leaves a notice holding the heading alone.
 */
#include "ShutdownNotice.h"

#include <cerrno>

#include "ProcessSnapshot.h"
#include "SnapshotWalk.h"
#include "platform/Paths.h"
#include "platform/Profile.h"
#include "platform/TextFile.h"

namespace gw {

std::string ShutdownNoticeHeading(const std::tm& when, const CountryFormat& format) {
  std::string text;
  // A rule of 71 dashes.
  text += std::string(71, '-') + "\r\n";
  text += "ATTENTION:  A UPS SHUTDOWN WAS DETECTED on " + FormatCountryDate(when, format) + " at " +
          FormatCountryTime(when, format) + "\r\n\r\n";
  text +=
      "Here is a list of all of the processes that were running at the time\r\n"
      "of the shutdown.\r\n"
      "\r\n"
      "PID    PROCESS NAME\r\n"
      "----   -----------------------------------------------------------------\r\n";
  // A CR LF that went through a text-mode stream: the CR stays, the LF gains a CR.
  text += "\r\r\n";
  return text;
}

std::string ShutdownNoticeLine(pid_t pid, const char* programPath) {
  // Process IDs above 0xFFFF are common on Linux: print every digit, never a truncated ID.
  char id[24];
  // With %X, a precision of 4 is a minimum digit count: pid 2748 gives "0ABC" and pid 74565 gives
  // "12345". The 24 bytes hold any unsigned value in hex.
  std::snprintf(id, sizeof id, "%4.4X", static_cast<unsigned>(pid));
  return std::string(id) + " - " + programPath + "\r\n";
}

std::string ShutdownNoticeText(const std::tm& when, const CountryFormat& format, const ProcessSnapshot& snapshot) {
  std::string text = ShutdownNoticeHeading(when, format);
  for (const auto& process : snapshot.Processes())
    text += ShutdownNoticeLine(process.pid, snapshot.ModuleName(process.module));
  return text;
}

std::string ShutdownNoticePath(const std::string& fileName) {
  const auto installDirectory = ProfileReadString("Gridwarden", "InstallDirectory");
  // A missing or empty profile value yields "".
  if (!installDirectory || installDirectory->empty()) return {};
  return ResolvePath(ToNativePath(*installDirectory) + "/NETCHIME/" + ToNativePath(fileName));
}

int WriteShutdownNotice(const std::string& path, const std::string& procRoot, const std::tm& when,
                        const CountryFormat& format, std::FILE* diagnostics) {
  std::string text = ShutdownNoticeHeading(when, format);
  ProcessSnapshot snapshot;
  const int snapshotError = TakeSnapshotForWalk(snapshot, procRoot, ProcessSnapshot::Detail::Programs, diagnostics);
  if (snapshotError == 0) text = ShutdownNoticeText(when, format, snapshot);
  // Cleared so that a failure which sets no errno is reported as EIO rather than a stale value.
  errno = 0;
  if (!ReplaceFileAtomically(path, text, 0644)) return errno != 0 ? errno : EIO;
  // A write failure takes precedence over a failed listing; otherwise this returns the listing's
  // error, or 0.
  return snapshotError;
}

}  // namespace gw
