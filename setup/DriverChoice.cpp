/*
 * Reads a driver file's [Communications] keys and turns a chosen driver stem into what the dialog
 * loads: its type, its communication settings, its baud list and the file its variables come from.
 * PrepareDriverLoad checks the stem first, then reads [UPS] and [Communications] from the driver
 * file, and takes the configuration file as the variables' source only when that file reads.
 * PollingOfLoad then decides whether Server.ini's stored polling or the driver's own applies. A
 * file that cannot be read leaves the defaults of DriverLoad instead of stopping the load.
 */
#include "setup/DriverChoice.h"

#include "common/AsciiText.h"
#include "server/model/DriverRefresh.h"
#include "server/model/UpsSection.h"
#include "setup/DriverCatalog.h"
#include "setup/SectionRead.h"
#include "setup/SettingsLines.h"

int ReadDrvCommunications(const std::string& path, gw::setup::DriverCommunications& communications) {
  // Reset first, so a missing section or key yields the struct's defaults rather than values left
  // from an earlier call.
  communications = gw::setup::DriverCommunications();
  CIniSection section;
  if (!gw::setup::LoadSection(path, "Communications", section)) return 0;
  using gw::setup::TakeInt;
  using gw::setup::TakeText;
  TakeText(section, "BaudRates", communications.baudRates);
  TakeText(section, "DataBits", communications.dataBits);
  TakeText(section, "Parity", communications.parity);
  TakeText(section, "StopBits", communications.stopBits);
  TakeInt(section, "Timeout", communications.timeout);
  TakeInt(section, "PollInterval", communications.pollInterval);
  TakeInt(section, "Delay", communications.delay);
  return 1;
}

namespace gw::setup {

BaudList MakeBaudList(std::string_view baudRates, std::int32_t currentSpeed) {
  // Speed 0 means no stored speed; 2400 becomes "2400", which is then compared with each item.
  const std::string wanted = currentSpeed != 0 ? std::to_string(currentSpeed) : std::string();
  BaudList list;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = baudRates.find(',', start);
    // The item runs from `start` up to the next comma, or to the end for the last item.
    std::string_view item = baudRates.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
    const bool preferred = !item.empty() && item.front() == '*';
    if (preferred) item.remove_prefix(1);
    if (!item.empty()) {
      list.items.emplace_back(item);
      const int index = static_cast<int>(list.items.size()) - 1;
      // A star counts only when no speed is stored, and a later star overrides an earlier one:
      // "*1200,2400" with speed 0 selects index 0.
      if (preferred && wanted.empty()) list.selected = index;
      // A stored speed beats any star: "*1200,2400,9600" with 9600 selects index 2.
      if (!wanted.empty() && gw::SameKey(item, wanted)) list.selected = index;
    }
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  // Texts such as ",," or "*" give no items.
  if (list.items.empty()) list.items.emplace_back("1200");
  if (list.selected < 0) list.selected = 0;
  return list;
}

bool IsContactClosure(int type) { return type >= UPS_MODE_NONO && type <= UPS_MODE_NCNC; }

std::optional<DriverLoad> PrepareDriverLoad(const std::string& stem) {
  if (!IsPlainDriverName(stem)) return std::nullopt;
  DriverLoad load;
  load.stem = stem;
  load.driverPath = DriverFilePath(stem);
  std::string manufacturer, model, driver, version, date;
  // The result is ignored: without [UPS] the type keeps its default of 0.
  static_cast<void>(ReadDrvUpsSection(load.driverPath, manufacturer, model, driver, version, date, load.type));
  static_cast<void>(ReadDrvCommunications(load.driverPath, load.communications));
  const std::string configuration = DriverConfigurationPath(stem);
  std::vector<std::string> lines;
  // The lines are read only to test whether the configuration reads.
  load.variablesPath =
      ReadSettingsLines(configuration, lines) == LinesRead::Read ? configuration : load.driverPath;
  return load;
}

Polling PollingOfLoad(const DriverLoad& load, const StoredPolling& stored, bool firstLoad) {
  // Only the first load, of exactly the stem Server.ini names and with a stored [Communications]
  // section, keeps the stored values.
  if (firstLoad && stored.found && load.stem == stored.driverFile) return {stored.pollInterval, stored.delay};
  return {load.communications.pollInterval, load.communications.delay};
}

}  // namespace gw::setup
