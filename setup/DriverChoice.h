// Loading a chosen driver into the main dialog: its type and [Communications] section, the
// baud list it offers with the speed to preselect, and where its variables come from (the
// driver configuration when it can be read, else the driver file). Only a plain driver name
// (server/model/DriverRefresh.h: IsPlainDriverName) is ever loaded, so a driver file's [UPS]
// Driver can never lead the program outside the server's folders. Pure functions of the file
// system: any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gw::setup {

// A driver file's [Communications] keys with the defaults of a missing key.
struct DriverCommunications {
  std::string baudRates = "1200";
  std::string dataBits = "8";
  std::string parity = "None";
  std::string stopBits = "1";
  std::int32_t timeout = 10;
  std::int32_t pollInterval = 2000;
  std::int32_t delay = 0;
};

// The baud list of a driver: its speeds in order and the one to select (-1: none, an empty list).
struct BaudList {
  std::vector<std::string> items;
  int selected = -1;
};
// The speeds of a BaudRates text (split at ","; a leading "*" marks the driver's preferred speed
// and is dropped; empty items are left out, and a list without any item offers "1200"). The
// selection: the last item that equals `currentSpeed` (as decimal text, letter case aside); with
// `currentSpeed` 0, the preferred speed; else the first item.
BaudList MakeBaudList(std::string_view baudRates, std::int32_t currentSpeed);

// Whether a UPS type reads the modem-control lines (contact closure) and so has no speed.
bool IsContactClosure(int type);

struct DriverLoad {
  std::string stem;
  std::string driverPath;     // "../Drivers/<stem>.drv" as found
  std::string variablesPath;  // the driver configuration when readable, else the driver file
  int type = 0;
  DriverCommunications communications;
};
// What loading `stem` gives; nullopt for a stem that is not a plain driver name. A driver file
// that cannot be read gives the defaults (Smart, "1200", 2000 ms, delay 0).
std::optional<DriverLoad> PrepareDriverLoad(const std::string& stem);

// What Server.ini held when the dialog started: the driver and, when it has a [Communications]
// section, the poll interval and delay chosen with it.
struct StoredPolling {
  std::string driverFile;
  bool found = false;  // Server.ini has [Communications]
  std::int32_t pollInterval = 1000;
  std::int32_t delay = 0;
};
struct Polling {
  std::int32_t pollInterval = 2000;
  std::int32_t delay = 0;
};
// The poll interval and delay a driver load shows. The first load, of the driver Server.ini
// names, keeps what Server.ini holds, so the user's choice comes back; any other load (another
// driver chosen, or the stored one chosen again) takes the driver file's.
Polling PollingOfLoad(const DriverLoad& load, const StoredPolling& stored, bool firstLoad);

}  // namespace gw::setup

// [Communications] of a driver file into `communications` (defaults first). 1 when found.
int ReadDrvCommunications(const std::string& path, gw::setup::DriverCommunications& communications);
