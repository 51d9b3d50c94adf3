/*
 * Formats three comma-separated reply texts: the display settings read from the driver
 * configuration, the user controls from DriverTables, and the names of connected shutdown clients.
 * Each builder appends fields through Join, which puts commas only between items, so an empty
 * source gives an empty text.
 */
#include "ListBuilders.h"

#include "server/model/DriverTables.h"
#include "server/model/ServerSettings.h"
#include "server/service/ClientConnection.h"
#include "server/interfaces/ClientNotifier.h"
#include "server/service/ClientService.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace {

// Precision 15 prints a float widened to double with its binary error: 100 gives "100", 0.5 gives
// "0.5", 0.1f gives "0.100000001490116".
std::string Bound(float value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*g", 15, static_cast<double>(value));
  return text;
}

// An item's own commas are not escaped and stay in the list.
void Join(std::string& list, const std::string& item, bool& first) {
  if (!first) list += ',';
  list += item;
  first = false;
}

}  // namespace

std::string BuildDisplaySettings(const std::string& driverConfiguration) {
  // Both arrays start at 0, so any slot ReadDisplaySettings leaves untouched is sent as 0; the
  // list always has 4 + 7 = 11 fields.
  std::array<std::int32_t, 4> meters{};
  std::array<std::int32_t, 7> texts{};
  ReadDisplaySettings(driverConfiguration, meters, texts);
  std::string list;
  bool first = true;
  for (const std::int32_t meter : meters) Join(list, std::to_string(meter), first);
  for (const std::int32_t text : texts) Join(list, std::to_string(text), first);
  return list;
}

std::string BuildUserControlList() {
  std::string list;
  bool first = true;
  // A count outside 0..MAX_USER_CONTROLS is clamped, so a negative count gives no controls.
  const int count = std::clamp<int>(DriverTables.UserControlCount, 0, MAX_USER_CONTROLS);
  for (int i = 0; i < count; ++i) {
    const CUserControl& control = DriverTables.UserControls[static_cast<std::size_t>(i)];
    Join(list, control.Name, first);
    Join(list, std::to_string(control.CommandCount), first);
    Join(list, std::to_string(control.Schedule), first);
    // The CommandCount field is sent as stored, but the parameter groups are clamped to
    // 0..MAX_CONTROL_PARAMETERS.
    const int parameters = std::clamp<int>(control.CommandCount, 0, MAX_CONTROL_PARAMETERS);
    for (std::size_t slot = 0; slot < static_cast<std::size_t>(parameters); ++slot) {
      Join(list, control.Data[slot], first);
      Join(list, std::to_string(control.DataType[slot]), first);
      Join(list, control.DataDesc[slot], first);
      Join(list, std::to_string(control.Interval[slot]), first);
      Join(list, Bound(control.Minimum[slot]), first);
      Join(list, Bound(control.Maximum[slot]), first);
      Join(list, control.EnumValues[slot], first);
    }
  }
  return list;
}

std::string BuildShutdownClientList(const CClientService& service) {
  std::string list;
  // Without TCP mode there is no client list, so the text stays empty.
  if (!service.TcpMode()) return list;
  bool first = true;
  for (const CClientConnection* connection : service.Clients()) {
    if (connection->ClientClass() == CLIENT_CLASS_SHUTDOWN) Join(list, connection->ClientName(), first);
  }
  return list;
}
