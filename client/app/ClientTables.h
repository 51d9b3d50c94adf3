// The client's copies of what the server knows: the UPS variables with their current values,
// the events with their state, the UPS commands a user may run, the status record the status
// bar shows, the summary page's meters and reading variables, and a few settings of the server.
//
// One ClientTables object serves the whole client. Only the reply parsers (ReplyParsers.h) and
// the reset at a new registration write it; the pages and dialogs read it. The tables are
// refilled whole by replies 204, 401 and 351 at every registration; nothing empties them when
// the link is lost. User-interface thread; the log retrievals on worker threads read only the
// variables' names, types and units, which change only with reply 204.
#pragma once

#include "client/config/ClientSettings.h"
#include "client/framework/ClientState.h"
#include "common/UpsRecords.h"
#include "common/VariableRecord.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace gw {

class VariableTable {
 public:
  std::array<CVariable, MAX_VARIABLES> Variables;
  std::int32_t Count = 0;        // variables given by reply 204, 0..40
  std::int32_t ListedCount = 0;  // the highest display position given out

  bool IsVariable(std::int32_t index) const { return index >= 0 && index < Count; }
  // The names in table order, as the client.ini settings take them.
  std::vector<std::string> Names() const;
};

// One event.
class CEventRecord {
 public:
  virtual ~CEventRecord() = default;

  std::int16_t Type = 0;
  std::int32_t State = 0;         // 1 set, 0 cleared
  std::int16_t Category = 0;      // 0 information, 1 critical, 2 power, 3 threshold
  std::int32_t SetColour = 0;     // lamp code while set
  std::int32_t ClearColour = 0;   // lamp code while cleared
  std::string SetName;
  std::string ClearName;
  std::string ActionMask;         // one flag character per action
};

class EventTable {
 public:
  std::array<CEventRecord, MAX_EVENTS> Events;
  std::int32_t Count = 0;  // events given by reply 401, 0..20

  bool IsEvent(std::int32_t index) const { return index >= 0 && index < Count; }
};

// The UPS commands a user may run; the record is the server's own (common/UpsRecords.h).
class UserControlTable {
 public:
  std::array<CUserControl, MAX_USER_CONTROLS> Controls;
  std::int32_t Count = 0;  // commands given by reply 351, 0..20

  // The commands given, a count out of range taken to the table's bounds.
  std::span<const CUserControl> Given() const {
    const auto count = static_cast<std::size_t>(std::clamp(Count, 0, MAX_USER_CONTROLS));
    return std::span<const CUserControl>(Controls.data(), count);
  }
};

// A meter's range as the server gives it (reply 203). It is kept apart from the meter's own
// limits of client.ini (CMeterSettings), which win while they are set; so going back to the
// default limits returns to the server's range.
struct ServerMeterRange {
  bool minimumKnown = false;
  bool maximumKnown = false;
  std::int32_t minimum = 0;
  std::int32_t maximum = 0;
};

// What reply 311 and reply 151 tell about the server.
struct ServerIdentity {
  std::int32_t mode = 0;  // m_nServerMode: 0 a UPS with a command protocol, else contact closure
  std::string date;
  std::string version;
  std::string driverFile;
  std::string networkServer;  // the network-alert server of the logging settings
  // The server's system identifier and its UPS's manufacturer and model (311's later fields;
  // empty from a server that does not send them).
  std::string systemId;
  std::string manufacturer;
  std::string model;
};

class ClientTables {
 public:
  ClientTables() = default;
  ClientTables(const ClientTables&) = delete;
  ClientTables& operator=(const ClientTables&) = delete;

  VariableTable variables;
  EventTable events;
  UserControlTable controls;
  CStatusInfo status;  // the StatusInfo record; named to the status bar with SetStatusRecord

  MeterSettingsArray meters;                    // the four summary meters and their own limits
  std::array<ServerMeterRange, 4> serverRanges;  // the server's range of each meter
  TextVariableArray textVariables{-1, -1, -1, -1, -1, -1, -1};  // m_nTextVariable, -1 = none

  ServerIdentity server;

  // client.ini and the system whose section holds the meter and reading settings.
  std::string settingsFile;

  // The range meter `meter` (0..3) shows: its own limit where set, else the server's, else 0.
  std::int32_t MeterMinimum(int meter) const;
  std::int32_t MeterMaximum(int meter) const;
  // "Default" of the minimum-and-maximum dialog: the meter drops its own limits and shows the
  // server's range again (the caller writes the settings back).
  void RestoreServerRange(int meter);
};

}  // namespace gw
