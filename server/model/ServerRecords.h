// Small records the server object embeds: the status summary, the logging settings and the
// modem settings. Plain values; the server object owns them and guards them with its server
// lock, so whoever reads or changes a field holds that lock.
#pragma once

#include <cstdint>
#include <string>

// What the status summary reports.
class CUpsStatus {
 public:
  CUpsStatus() = default;
  CUpsStatus(const CUpsStatus&) = default;
  CUpsStatus& operator=(const CUpsStatus&) = default;
  virtual ~CUpsStatus() = default;

  std::int32_t CommunicationsLost = 0;    // 1 after the UPS stopped answering
  std::string PowerSource;                // text of the power-source variable; "0" = utility
  std::string Battery;                    // text of the battery variable
  std::int32_t ShutdownSecondsLeft = -1;  // seconds of the shutdown countdown, -1 while none runs
};

// The [Logging] settings of Server.ini, as ReadLoggingSettings fills them.
class CNetworkLogSettings {
 public:
  CNetworkLogSettings() = default;
  CNetworkLogSettings(const CNetworkLogSettings&) = default;
  CNetworkLogSettings& operator=(const CNetworkLogSettings&) = default;
  virtual ~CNetworkLogSettings() = default;

  // Set while the data-log timer has yet to take DataInterval as its interval.
  std::int32_t IntervalChanged = 1;
  std::string NetworkServerName;           // machine that receives the event-log copy; "" = none
  std::int32_t DataLogEnabled = 1;         // data logging runs only when exactly 1
  std::int32_t DataInterval = 120;         // seconds between data-log records
  std::int32_t DataArchivePeriod = 0;      // 0 daily, 1 weekly, 2 monthly data-log files
  std::int32_t EventArchivePeriod = 2;     // the same for the event-log files
};

// The [Modem] settings of Server.ini, as ReadModemSettings fills them. Kept for paging, which
// places no call.
class CModemSettings {
 public:
  CModemSettings() = default;
  CModemSettings(const CModemSettings&) = default;
  CModemSettings& operator=(const CModemSettings&) = default;
  virtual ~CModemSettings() = default;

  std::string Port;
  std::string Baud = "2400";
  std::string Parity = "N";
  std::int32_t DataBits = 8;
  std::int32_t StopBits = 1;
  std::string InitString = "ATE0Q0V0X4S7=10";
  std::string DialPrefix = "ATDT";
};
