// What the main dialog's OK stores in Server.ini: the nine keys in their order ([Driver]
// DriverFile; [Communications] Port, BaudRate, PollInterval, Delay; [Application] Language,
// ListeningPort, DateFormat, SystemID), after the checks that keep the server able to start on
// them and read them as they were typed. Pure functions but WriteServerSettings: any thread.
#pragma once

#include "setup/IniWrites.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace gw::setup {

// The dialog's fields and members as OK finds them.
struct ServerSettingsForm {
  std::string driverFile;     // the loaded driver's stem (or Server.ini's, with no driver to load)
  std::string port;           // the port field as typed or chosen
  std::string baudRate;       // the baud field
  std::int32_t storedBaud = 2400;  // the speed read from Server.ini, written when the field is empty
  long pollSteps = 4;         // the spin button's value
  std::int32_t delay = 0;
  std::string language;       // the current language code
  std::string listeningPort;  // the Network Port field as typed
  std::string dateFormat;     // the date-format field
  std::string systemId;       // the System ID field
};

// nullopt when the form can be written; otherwise what the user must correct (translated with
// the client's language file).
std::optional<std::string> CheckServerSettings(const ServerSettingsForm& form);

// The nine writes, in order.
std::vector<IniWrite> ServerSettingsWrites(const ServerSettingsForm& form);

// Checks the form and writes it to `path` in one rewrite. nullopt when written; otherwise the
// message to show (the check's text, or the file and the system's reason); the file is then
// unchanged.
std::optional<std::string> WriteServerSettings(const std::string& path, const ServerSettingsForm& form);

}  // namespace gw::setup
