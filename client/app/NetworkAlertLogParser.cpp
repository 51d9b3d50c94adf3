/*
 * Reads a fetched network alert log file line by line into rows of seven cells for the viewer, and
 * collects the system names it meets. SetView copies the viewer's names and filter and seeds the
 * set of known systems. Analyze then adds rows to m_rows and unseen names to m_newSystems, and the
 * viewer takes both while the worker waits.
 */
#include "NetworkAlertLogParser.h"

#include "client/app/DateTime.h"
#include "client/app/LogLineFields.h"
#include "client/config/IniFile.h"
#include "common/LenientNumbers.h"

#include <cstdio>
#include <fstream>

namespace {

// The lamp bitmaps of the categories whose lamp is not the line's own.
constexpr std::int32_t kThresholdLamp = 4;
// Threshold lines (category 3) show lamp 4 and every category other than 1–3 shows lamp 5,
// whatever lamp the line itself names.
constexpr std::int32_t kInformationLamp = 5;

// The value is rounded to one decimal: name "Threshold" and value 12.34 give "Threshold (12.3)".
std::string ThresholdText(const std::string& name, double value) {
  char text[64];
  std::snprintf(text, sizeof text, " (%.1f)", value);
  return name + text;
}

}  // namespace

CNetworkAlertLogParser::CNetworkAlertLogParser(std::int32_t logKind, CDialog* viewer)
    : CTransferJob(logKind, viewer), m_pDlg(viewer) {
  // Starts from the default names and an empty filter list until the viewer sets its own view.
  SetView({});
}

void CNetworkAlertLogParser::SetView(NetworkAlertLogView view) {
  m_view = std::move(view);
  // Rebuilt from the new list alone, so a system reported earlier but absent from that list can be
  // reported again.
  m_known.clear();
  m_known.insert(m_view.systems.begin(), m_view.systems.end());
}

std::vector<std::string> CNetworkAlertLogParser::TakeNewSystems() {
  // A moved-from vector is left valid but unspecified, so clear() makes sure the next lines start
  // an empty list.
  std::vector<std::string> systems = std::move(m_newSystems);
  m_newSystems.clear();
  return systems;
}

std::int32_t CNetworkAlertLogParser::Analyze(const std::string& localFile) {
  std::ifstream in(localFile, std::ios::binary);
  if (!in.is_open()) return 0;
  std::string line;
  std::string previousSystem;
  bool havePrevious = false;
  // Abandoned is checked before each line, so a cancelled retrieval stops mid-file yet still
  // returns 1.
  while (!Abandoned() && gw::ReadLine(in, line)) {
    if (line.empty()) continue;
    gw::LogFields fields(line);
    std::string_view timeText;
    const gw::LogTime time = gw::ReadLogTime(fields, &timeText);
    const std::string system(fields.Next());
    const std::int32_t category = LenientInt(fields.Next());
    const double value = LenientDouble(fields.Next());
    const std::int32_t lamp = LenientInt(fields.Next());
    const std::string_view text = fields.Rest();

    // Every system met enters the filter list, also from lines that are not shown; a damaged
    // line without one adds no empty entry.
    if (!havePrevious || system != previousSystem) {
      // The set is consulted only when the system changes from the previous line; a run of lines
      // from one system costs one lookup.
      if (!system.empty() && m_known.insert(system).second) m_newSystems.push_back(system);
      previousSystem = system;
      havePrevious = true;
    }
    const std::int64_t date = time.DateKey();
    // The date check comes after the system is recorded, so systems seen only outside the range
    // still reach the filter list.
    if (date < m_nFirstDate || date > m_nLastDate) continue;
    if (m_view.filter != m_view.allSystems && m_view.filter != system) continue;

    m_rows.AddRow();
    // Critical (1) and power (2) lines keep the lamp the line gives.
    switch (category) {
      case 1:
      case 2:
        m_rows.AddLamp(lamp);
        break;
      case 3:
        m_rows.AddLamp(kThresholdLamp);
        break;
      default:
        m_rows.AddLamp(kInformationLamp);
        break;
    }
    m_rows.AddText(gw::FormatDate(time.year, time.month, time.day, m_view.dateFormat));
    m_rows.AddText(timeText);
    m_rows.AddText(system);
    m_rows.AddText(text);
    switch (category) {
      case 1: m_rows.AddText(m_view.criticalName); break;
      case 2: m_rows.AddText(m_view.powerName); break;
      case 3: m_rows.AddText(ThresholdText(m_view.thresholdName, value)); break;
      default: m_rows.AddText(m_view.informationName); break;
    }
    m_rows.AddText(gw::LogSortKey(time));
  }
  return 1;
}
