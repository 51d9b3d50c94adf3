/*
 * Builds the data-log record from DriverTables and writes it through CLogFiles. The timer callback
 * also resets the timer's interval when the settings mark it changed.
 */
#include "DataLog.h"

#include "TimerInterval.h"
#include "common/ProtocolCodes.h"
#include "server/model/DriverTables.h"
#include "server/model/IniSectionReader.h"

#include <algorithm>

std::string BuildDataRecord() {
  std::string record;
  bool first = true;
  const int count = std::clamp<int>(DriverTables.VariableCount, 0, MAX_VARIABLES);
  for (int i = 0; i < count; ++i) {
    const CUpsVariable& variable = DriverTables.Variables[static_cast<std::size_t>(i)];
    // An unlisted variable gets no field at all, not an empty one, so the record has one field per
    // listed variable.
    if (variable.ListIndex == -1) continue;
    if (!first) record += ',';
    first = false;
    switch (variable.Type) {
      case VALUE_TYPE_INTEGER:
      case VALUE_TYPE_FLOAT:
        record += variable.NewValue;
        break;
      case VALUE_TYPE_ENUM:
        // A reading the UPS does not give is written as it is shown, never as value 0.
        if (variable.Value == gw::protocol::kValueNotAvailable) {
          record += variable.Value;
        } else if (!variable.Value.empty()) {
          // An enumerated value is written as its number; an empty value leaves an empty field.
          record += std::to_string(LenientInt(variable.Value));
        }
        break;
      default:
        record += variable.Value;
        break;
    }
  }
  return record;
}

CDataLogger::CDataLogger(CNetworkLogSettings& settings, CLogFiles& logs) : m_settings(settings), m_logs(logs) {}

void CDataLogger::WriteDataRecord() { m_logs.WriteDataLog(BuildDataRecord()); }

std::int32_t CDataLogger::OnDataLogTimer(CThreadTimer& timer) {
  WriteDataRecord();
  // The flag is cleared only after the new interval is set. A DataInterval under MIN_DATA_INTERVAL
  // is raised to it.
  if (m_settings.IntervalChanged) {
    timer.SetInterval(SecondsToTimerInterval(std::max(m_settings.DataInterval, MIN_DATA_INTERVAL)));
    m_settings.IntervalChanged = 0;
  }
  return 0;
}
