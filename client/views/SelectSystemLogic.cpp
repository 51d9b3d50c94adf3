/*
 * Makes the Select System decisions without touching a window. PortOfField validates the port
 * text, and PlanConnect uses it together with the trimmed system name to choose one step.
 * AfterConnect and PlanCancel map a connection state to an outcome. SelectableSystems records the
 * system in use and the computer name in client.ini, then returns the sorted list.
 */
#include "SelectSystemLogic.h"

#include "client/config/ClientSettings.h"
#include "client/config/IniFile.h"

#include <algorithm>

namespace gw {
namespace {

// For example, "  host \n" becomes "host", and text made only of white space becomes an empty
// string.
std::string TrimWhiteSpace(std::string_view text) {
  constexpr std::string_view kWhite = " \t\r\n\v\f";
  const std::size_t first = text.find_first_not_of(kWhite);
  if (first == std::string_view::npos) return {};
  return std::string(text.substr(first, text.find_last_not_of(kWhite) - first + 1));
}

}  // namespace

std::optional<std::int32_t> PortOfField(std::string_view text) {
  const std::int32_t port = LeadingInteger(text);
  // Rejects values outside the TCP port range, such as -1 or 70000.
  if (port < 0 || port > 65535) return std::nullopt;
  return port;
}

ConnectPlan PlanConnect(std::string_view systemText, std::string_view portText, std::string_view systemInUse,
                        const std::string& iniFile) {
  ConnectPlan plan;
  const std::optional<std::int32_t> port = PortOfField(portText);
  // An invalid port leaves the default plan: FocusCancel, with an empty system.
  if (!port) return plan;
  plan.port = *port;
  plan.system = TrimWhiteSpace(systemText);
  if (plan.system.empty()) {
    plan.step = ConnectPlan::Step::AskForSystem;
    return plan;
  }
  // The typed port belongs only to the system in use, and the comparison is exact, case included.
  // Typing "beta" while "alpha" is in use takes beta's port from the ini file instead.
  if (plan.system != systemInUse) plan.port = ReadConnectPort(iniFile, plan.system);
  plan.step = ConnectPlan::Step::Connect;
  return plan;
}

ConnectOutcome AfterConnect(bool connected) { return connected ? ConnectOutcome::Close : ConnectOutcome::ChooseAgain; }

CancelPlan PlanCancel(bool connected) { return connected ? CancelPlan::Close : CancelPlan::AskToExit; }

std::vector<std::string> SelectableSystems(const std::string& iniFile, const std::string& systemInUse,
                                           const std::string& computerName) {
  // An empty system in use is skipped, while the computer name is always passed. Results of both
  // calls are discarded.
  if (!systemInUse.empty()) static_cast<void>(AddSystemToList(iniFile, systemInUse, ""));
  static_cast<void>(AddSystemToList(iniFile, computerName, ""));
  std::vector<std::string> names;
  for (SystemListEntry& entry : ReadSystemList(iniFile)) names.push_back(std::move(entry.system));
  // A plain byte-order sort, so upper case comes first: "Zeta" sorts before "alpha".
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace gw
