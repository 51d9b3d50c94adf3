// The data log's record and its timer. A record holds one field per listed variable (ListIndex
// not -1), in table order: the display text of a number, the index of an enumerated value, the
// text of any other value. The data-log timer writes one record per interval and applies a new
// DataInterval (never less than 15 seconds) at the tick after a change of the logging settings.
//
// Threads: BuildDataRecord and WriteDataRecord read the tables under the server lock;
// OnDataLogTimer gets the lock as its timer's guard. The settings and the log files must
// outlive the logger.
#pragma once

#include "LogFiles.h"
#include "ThreadTimer.h"
#include "server/model/ServerRecords.h"

#include <cstdint>
#include <string>

// The shortest interval of the data-log timer, in seconds.
constexpr std::int32_t MIN_DATA_INTERVAL = 15;

std::string BuildDataRecord();

class CDataLogger {
 public:
  CDataLogger(CNetworkLogSettings& settings, CLogFiles& logs);
  CDataLogger(const CDataLogger&) = delete;
  CDataLogger& operator=(const CDataLogger&) = delete;

  // One record now (the timer's tick, or a variable that changed its threshold band).
  void WriteDataRecord();
  // The data-log timer's callback. Returns 0: the timer runs as long as the server.
  std::int32_t OnDataLogTimer(CThreadTimer& timer);

 private:
  CNetworkLogSettings& m_settings;
  CLogFiles& m_logs;
};
