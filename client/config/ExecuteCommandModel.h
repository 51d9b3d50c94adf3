// What the execute command dialog decides: the entries of its command list, the rows of its
// parameter grid for a command, the checks of "Execute" and its request 600.
//
// Entries: -2 "Cancel Operating System Shutdown", -1 "Initiate Operating System Shutdown" (both
// only on a TCP link: the server does not take them from the local client), then each UPS
// command of the table by its index. A row of the grid is one parameter of the command (a slot
// 0..4 with a description); command -1 has the one row "Shutdown Delay (minutes)".
// Values are checked as the server checks them (common/ControlParameters.h), and never hold ","
// or "|", which would split the request. Texts are English; the dialog translates them (the
// commands' names, descriptions and choices with the driver's language file). Pure; any thread.
#pragma once

#include "common/UpsRecords.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace gw {

inline constexpr int kCancelShutdownCommand = -2;
inline constexpr int kInitiateShutdownCommand = -1;

struct CommandEntry {
  int number = 0;
  std::string name;
  bool driverText = false;  // a UPS command's name, translated with the driver's texts
  bool operator==(const CommandEntry&) const = default;
};
std::vector<CommandEntry> CommandEntries(std::span<const CUserControl> controls, bool offerShutdown);

// The shutdown types, by index: 0 operating system only, 1 UPS only, 2 both.
inline constexpr const char* kShutdownTypes[] = {"Operating System Only", "UPS Only", "Operating System and UPS"};

struct ParameterRow {
  std::string description;
  bool driverText = false;           // the description and choices are the driver's texts
  std::vector<std::string> choices;  // a choice parameter's names, value 0 first
  std::string value;
  std::string minimum;
  std::string maximum;
  int slot = 0;
  std::string dataType;  // the data type as a number; empty for the shutdown delay
  bool operator==(const ParameterRow&) const = default;
};

// The rows of command `number`; nullopt for a number that is neither a shutdown entry nor a
// command of the table.
std::optional<std::vector<ParameterRow>> ParameterRows(int number, std::span<const CUserControl> controls);

// A choice parameter's description with its values: "Mode (0 = Off, 1 = On)".
std::string DescriptionWithChoices(const std::string& description, const std::vector<std::string>& choices);

// The first value "Execute" cannot send: its row (0-based) and an English message in which the
// dialog replaces "%1" with the parameter's description, "%2" and "%3" with its limits.
struct CommandRefusal {
  int row = 0;
  std::string message;
  std::string minimum;
  std::string maximum;
};

// The values typed, by row, with their slots.
struct RowValue {
  int slot = 0;
  std::string value;
};

// The check of every value of command `number`; nullopt when all may be sent.
std::optional<CommandRefusal> CheckCommandValues(int number, const std::vector<RowValue>& rows,
                                                 std::span<const CUserControl> controls);
// "600,<number>", for -1 ",0,<shutdown type>", then ",<slot>,<value>" per row.
std::string CommandRequest(int number, int shutdownType, const std::vector<RowValue>& rows);

// Replaces "%1", "%2" and "%3" in `text`.
std::string FillPlaceholders(std::string text, const std::string& first, const std::string& second,
                             const std::string& third);

}  // namespace gw
