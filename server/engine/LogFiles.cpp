/*
 * Turns log records into lines appended to files named from the clock and the archive periods, and
 * hands event lines for the network copy to CNetworkCopy. Each log keeps its own count of lines
 * lost since its last successful write, which decides when the log window hears about a failure
 * and a recovery. A refused network server name is remembered so that the same refusal is logged
 * once.
 */
#include "LogFiles.h"

#include "LogLines.h"
#include "platform/Paths.h"
#include "platform/TextFile.h"

#include <cerrno>
#include <cstring>

namespace {

// A settings value as the log shows it: control characters become "?".
std::string Printable(const std::string& text) {
  std::string shown = text;
  for (char& c : shown) {
    // Bytes below 0x20 and DEL become "?"; bytes from 0x80 up are kept as they are.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
  }
  return shown;
}

}  // namespace

CLogFiles::CLogFiles(std::string workingDirectory, std::string driverFile, const CNetworkLogSettings& settings,
                     std::shared_ptr<CCalendarClock> clock, CLogWindow* log, CNetworkCopy* networkCopy,
                     ComputerNameSource computerName)
    : m_workingDirectory(std::move(workingDirectory)),
      m_driverFile(std::move(driverFile)),
      m_settings(settings),
      m_clock(std::move(clock)),
      m_log(log),
      m_networkCopy(networkCopy),
      m_computerName(std::move(computerName)) {}

std::string CLogFiles::LogPath(const char* folder, const CDateTime& now, int period,
                               std::string_view extension) const {
  const std::string name = ArchiveFileName(now, period, extension);
  // An invalid archive period gives no name, and the empty path makes Append write nothing.
  if (name.empty()) return {};
  return gw::ResolvePath(m_driverFile + "/" + folder + "/" + name, m_workingDirectory);
}

std::string CLogFiles::DataLogPath(const CDateTime& now) const {
  return LogPath("Data", now, m_settings.DataArchivePeriod, DATA_LOG_EXTENSION);
}

std::string CLogFiles::EventLogPath(const CDateTime& now) const {
  return LogPath("Event", now, m_settings.EventArchivePeriod, EVENT_LOG_EXTENSION);
}

void CLogFiles::Append(const std::string& path, const std::string& line, bool sync, long& lost, const char* what) {
  if (path.empty()) return;  // an archive period that names no file: nothing is written
  // Cleared so that a failure that sets no errno shows "write failed" instead of an earlier
  // error's text.
  errno = 0;
  if (gw::AppendTextLine(path, line, gw::LineEnd::CRLF, sync)) {
    if (lost > 0 && m_log) {
      m_log->AppendLogText(std::string("The ") + what + " " + path + " can be written again; " + std::to_string(lost) +
                           " line(s) were lost.");
    }
    lost = 0;
    return;
  }
  // Saved before anything else can change errno.
  const int error = errno;
  // Only the first failure of a run is reported, yet every failed line is counted: three failures
  // then a success report "3 line(s) were lost".
  if (lost++ > 0) return;
  if (m_log) {
    m_log->AppendLogText(std::string("Cannot write the ") + what + " " + path + " (" +
                         (error ? std::strerror(error) : "write failed") + "); its lines are lost until it can be written.");
  }
}

std::int32_t CLogFiles::WriteDataLog(const std::string& record) {
  const CDateTime now = m_clock->LocalNow();
  Append(DataLogPath(now), DataLogLine(now, record), false, m_dataLost, "data log");
  // The result is 1 even when the line was lost.
  return 1;
}

std::int32_t CLogFiles::WriteEventLog(const std::string& text, std::int32_t category, float value,
                                      std::int32_t colour) {
  const CDateTime now = m_clock->LocalNow();
  Append(EventLogPath(now), EventLogLine(now, text, category, value, colour), true, m_eventLost, "event log");
  return 1;
}

std::int32_t CLogFiles::WriteNetworkEventLog(const std::string& text, std::int32_t category, float value,
                                             std::int32_t colour) {
  // No name source, or a source that returns no name, means no copy.
  const std::optional<std::string> computer = m_computerName ? m_computerName() : std::nullopt;
  if (!computer) return 0;
  const std::string& machine = m_settings.NetworkServerName;
  if (machine.empty() || !m_networkCopy) return 0;
  const CDateTime now = m_clock->LocalNow();
  std::string path = m_networkCopy->TargetPath(machine, *computer, NetworkCopyFileName(now));
  if (path.empty()) {
    // Reported once per refused name; another refused name is reported again, and a success clears
    // the memory so a later refusal of the same name is reported anew.
    if (machine != m_refusedServerName) {
      m_refusedServerName = machine;
      if (m_log) {
        m_log->AppendLogText("The network copy of the event log is off: NetworkServerName \"" + Printable(machine) +
                             "\" is not a plain host name.");
      }
    }
    return 0;
  }
  m_refusedServerName.clear();
  m_networkCopy->Append(std::move(path), NetworkEventLogLine(now, *computer, text, category, value, colour));
  return 1;
}

void CLogFiles::WriteEventAndNetworkCopy(const std::string& text, std::int32_t category, float value,
                                         std::int32_t colour) {
  // The event log's own outcome does not stop the network copy.
  WriteEventLog(text, category, value, colour);
  WriteNetworkEventLog(text, category, value, colour);
}
