// What the Select System dialog decides, without a window: reading its hidden port field, what
// Connect does with the typed system, what Cancel does with and without a connection, and the
// names its combination box lists. CSelectSystemDlg (SelectSystemDlg.h) carries them out.
// Pure functions, except SelectableSystems, which adds to client.ini; GUI thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gw {

// The port field's text as a port: its leading decimal number; nullopt outside 0..65535.
std::optional<std::int32_t> PortOfField(std::string_view text);

struct ConnectPlan {
  enum class Step {
    FocusCancel,    // the port is invalid: the focus moves to Cancel, nothing else
    AskForSystem,   // no system typed: "Please specify a system with which to connect"
    Connect,        // log out, connect to `system` at `port`, set the main window's title
  };
  Step step = Step::FocusCancel;
  std::string system;  // without white space at either end
  std::int32_t port = 0;
};
// `portText` is the hidden field's port: the port of `systemInUse`. Each other system is
// reached at its own Connect Port of `iniFile` (63333 when it has none), so that one system's
// port never reaches another's server; the connection writes it back only when it succeeds.
ConnectPlan PlanConnect(std::string_view systemText, std::string_view portText, std::string_view systemInUse,
                        const std::string& iniFile);

// After a connection attempt: connected, the dialog closes with 1; not connected (the
// connection has said why in a box), the user chooses again: the focus goes back to the System
// field with its text selected, so that typing replaces it and Enter tries again.
enum class ConnectOutcome { Close, ChooseAgain };
ConnectOutcome AfterConnect(bool connected);

inline constexpr const char* kSpecifySystemText = "Please specify a system with which to connect";
inline constexpr const char* kExitQuestionText =
    "You are not connected with any systems.  Do you wish to exit Gridwarden?";

// Asked before another system is connected while an open dialog holds what the user typed and
// has not sent: Yes connects and closes the dialogs, No goes back to choosing.
inline constexpr const char* kLoseTypingQuestionText =
    "What you have typed in the open windows has not been sent and will be lost.  Do you wish to connect to "
    "another system?";

// Cancel: with a connection the dialog closes with 2; without one the user is asked whether to
// end the client (Yes ends it, No keeps the dialog open and the user chooses again, as after a
// failed connection).
enum class CancelPlan { Close, AskToExit };
CancelPlan PlanCancel(bool connected);

// The names for the combination box: the system in use and this computer's name are first added
// to [System List] (AddSystemToList, empty descriptions), then every listed System, in ascending
// order.
std::vector<std::string> SelectableSystems(const std::string& iniFile, const std::string& systemInUse,
                                           const std::string& computerName);

}  // namespace gw
