/*
 * Handles the start steps that deal with how the last run ended and with the LAN share.
 * ShowShutdownLogAndShare first marks the shutdown state, then reads the profile's DirtyShutdown
 * flag. When the flag is not 1 it hands over to ReportLanAndShare. When it is 1 it loads the
 * notice through LoadAppLog, clears the flag and shares with a null log.
 */
#include "ServerStartup.h"

#include "platform/DirtyShutdownState.h"
#include "platform/Profile.h"
#include "server/engine/LanFunctions.h"
#include "server/engine/OsShutdown.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

std::int32_t LoadAppLog(CLogWindow& log, const std::string& path) {
  if (path.empty()) return ENOENT;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return errno;
  // The whole file, however long: the process list of a busy machine runs to many lines.
  std::string text;
  char buffer[8192];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    // On a read error the descriptor is closed and nothing read so far reaches the log.
    if (n < 0) {
      const int error = errno;
      ::close(fd);
      return error;
    }
    if (n == 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  // The whole text goes in one call, so the log splits it into lines.
  log.AppendLogText(text);
  return 0;
}

void ShowShutdownLogAndShare(CLogWindow& log, CMessageDisplay& messages,
                             const std::string& networkAlertDirectory) {
  gw::MarkDirtyShutdownState(false, [&log](const std::string& line) { log.AppendLogText(line); });
  // Any value other than 1 counts as a clean last run, including a missing key, which reads as 0.
  if (gw::ProfileReadInt("Gridwarden", "DirtyShutdown", 0) != 1) {
    ReportLanAndShare(log, networkAlertDirectory);
    return;
  }
  if (!networkAlertDirectory.empty()) {
    LoadAppLog(log, networkAlertDirectory + "/" + kShutdownLogFile);  // a missing notice is no error
  }
  if (!gw::ProfileWriteString("Gridwarden", "DirtyShutdown", "0")) {
    messages.DisplayMessage(ProfileWriteErrorText(), MESSAGE_STYLE_ERROR);
  }
  if (ReportLanRequester(nullptr, 0) == 1 && !networkAlertDirectory.empty()) {
    ShareAlertDirectory(nullptr, kAlertShareName, networkAlertDirectory, kAlertShareRemark);
  }
}

void ReportLanAndShare(CLogWindow& log, const std::string& networkAlertDirectory) {
  if (ReportLanRequester(&log, 1) == 1 && !networkAlertDirectory.empty()) {
    ShareAlertDirectory(&log, kAlertShareName, networkAlertDirectory, kAlertShareRemark);
  }
}
