// The server's data log and event log, and the network copy of the event log.
//
// Files lie below the driver's folder: "<driver>/Data/<name>.DAT" and "<driver>/Event/<name>.EVT",
// named by the archive period of each log (LogLines.h); folders and files are found in any letter
// case. Each line is appended with one write to a file opened for that line alone. An event line
// is synced to the disk before the writer returns, since the power may fail in the next second;
// a data line is written through to the system but not synced.
//
// A write that fails (disk full, folder gone) loses its line, never leaving part of it in the
// file, and is reported once in the log window; the next write of that log that succeeds is
// followed by a report of how many lines were lost. The writers return 1 all the same: the
// caller (the poll, a timer) goes on.
//
// The network copy goes to the machine named by NetworkServerName, through CNetworkCopy; a name
// that is not a plain host name is refused and reported once.
//
// Threads: call with the server lock held (it guards the settings and the report state). The
// settings, the clock, the log window and the network copy must outlive this object.
#pragma once

#include "CalendarClock.h"
#include "EventLogWriter.h"
#include "LanFunctions.h"
#include "LogWindow.h"
#include "NetworkCopy.h"
#include "server/interfaces/EventLogSink.h"
#include "server/model/ServerRecords.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class CLogFiles final : public CEventLogWriter, public EventLogSink {
 public:
  using ComputerNameSource = std::function<std::optional<std::string>()>;

  // `workingDirectory`: where the driver's folder lies ("" for the current directory).
  // `driverFile`: the driver's name, which names its folder. `networkCopy` and `log` may be null.
  CLogFiles(std::string workingDirectory, std::string driverFile, const CNetworkLogSettings& settings,
            std::shared_ptr<CCalendarClock> clock, CLogWindow* log, CNetworkCopy* networkCopy,
            ComputerNameSource computerName = GetLanComputerName);
  CLogFiles(const CLogFiles&) = delete;
  CLogFiles& operator=(const CLogFiles&) = delete;

  // One data-log line with `record`. Returns 1.
  std::int32_t WriteDataLog(const std::string& record);
  // One event-log line (no network copy: what a threshold crossing writes). Returns 1.
  std::int32_t WriteEventLog(const std::string& text, std::int32_t category, float value,
                             std::int32_t colour) override;
  // One line of the network copy. 1 when it was handed to the copy writer; 0 when no copy is
  // made: no computer name (no LAN software), no NetworkServerName, a name that is not a plain
  // host name, or no copy writer.
  std::int32_t WriteNetworkEventLog(const std::string& text, std::int32_t category, float value, std::int32_t colour);
  // The event log, then its network copy: what an event, a user control, the server's start
  // and the shutdown write.
  void WriteEventAndNetworkCopy(const std::string& text, std::int32_t category, float value,
                                std::int32_t colour) override;

  // The files a line written at `now` goes to ("" when the archive period is not valid).
  std::string DataLogPath(const CDateTime& now) const;
  std::string EventLogPath(const CDateTime& now) const;

 private:
  std::string LogPath(const char* folder, const CDateTime& now, int period, std::string_view extension) const;
  void Append(const std::string& path, const std::string& line, bool sync, long& lost, const char* what);

  std::string m_workingDirectory;
  std::string m_driverFile;
  const CNetworkLogSettings& m_settings;
  std::shared_ptr<CCalendarClock> m_clock;
  CLogWindow* m_log;
  CNetworkCopy* m_networkCopy;
  ComputerNameSource m_computerName;
  long m_dataLost = 0;   // lines lost since the last data-log line written
  long m_eventLost = 0;
  std::string m_refusedServerName;  // the last name refused, so it is reported once
};
