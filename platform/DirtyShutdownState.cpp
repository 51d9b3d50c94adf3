/*
 * Keeps the shutdown mark in its state file. The path is found per call: the environment first,
 * then the profile, then the fixed folder. A write is an atomic replace followed by a chmod. One
 * process-wide flag limits failure reports to one until it is reset. A read compares only the
 * trimmed first line with "1".
 */
#include "DirtyShutdownState.h"

#include "Profile.h"
#include "TextFile.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

namespace gw {
namespace {

// exchange lets exactly one failing caller, on any thread, report.
std::atomic<bool> g_failureReported{false};

std::string_view Trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(" \t\r");
  // For example, " 1\r" becomes "1"; a line of blanks becomes empty.
  return text.substr(first, last - first + 1);
}

}  // namespace

std::string StateDirectory() {
  if (const char* folder = std::getenv("GRIDWARDEN_STATE_DIR"); folder && folder[0]) return folder;
  if (auto recorded = ProfileReadString("Gridwarden", "StateDirectory"); recorded && !recorded->empty()) return *recorded;
  return "/var/lib/gridwarden";
}

std::string DirtyShutdownStatePath() { return StateDirectory() + "/DirtyShutdown"; }

bool WriteDirtyShutdownState(bool dirty, std::string* error) {
  const std::string path = DirtyShutdownStatePath();
  // errno is cleared so that a stale value is not reported; EIO stands in when nothing set it.
  errno = 0;
  bool written = ReplaceFileAtomically(path, dirty ? "1\n" : "0\n", 0644);
  // A new file got the service's umask; users' clients must read it.
  if (written && ::chmod(path.c_str(), 0644) != 0) written = false;
  if (!written && error) *error = std::strerror(errno != 0 ? errno : EIO);
  return written;
}

void MarkDirtyShutdownState(bool dirty, const std::function<void(const std::string&)>& report) {
  std::string error;
  if (WriteDirtyShutdownState(dirty, &error)) return;
  // The flag is set before `report` is checked, so a failure with an empty `report` also uses up
  // the single report.
  if (g_failureReported.exchange(true) || !report) return;
  report("The shutdown state file " + DirtyShutdownStatePath() + " cannot be written (" + error +
         "); only clients that read this server's profile see a power shutdown.");
}

void ResetDirtyShutdownStateReport() { g_failureReported = false; }

bool DirtyShutdownStateSet() {
  std::string content;
  if (!ReadTextFile(DirtyShutdownStatePath(), content)) return false;
  // Without a newline the whole content is the line; "1\r\n" counts as set, "10" does not.
  return Trimmed(std::string_view(content).substr(0, content.find('\n'))) == "1";
}

}  // namespace gw
