// The modem settings dialog's form: the [Modem] section of Server.ini as the dialog shows it,
// and what its OK writes. Reading follows the server's rules (a key met twice keeps its later
// value); a missing file, section or key shows what the server then uses (CModemSettings,
// server/model/ServerRecords.h): no port, 2400, parity N (None), 8 data bits, 1 stop bit, ATDT
// and ATE0Q0V0X4S7=10, and OK then writes those.
// Pure functions but the file access of ReadModemForm and WriteModemForm: any thread.
#pragma once

#include "setup/IniWrites.h"

#include <optional>
#include <string>
#include <vector>

namespace gw::setup {

inline constexpr int kDialPrefixLimit = 11;
inline constexpr int kInitStringLimit = 40;

struct ModemForm {
  std::string port;
  std::string baud;
  std::string parity;
  bool dataBits7 = false;  // "7" selected; else "8"
  bool stopBits1 = true;   // "1" selected; else "2"
  std::string dialPrefix;
  std::string initString;
};

// The form as Server.ini's [Modem] gives it: DataBits "7" selects 7, any other value 8;
// StopBits "1" selects 1, any other value 2.
ModemForm ReadModemForm(const std::string& path);

// The speeds and parities the lists offer (the parities untranslated, as Server.ini keeps them;
// the dialog shows them translated with the client's language file).
std::vector<std::string> ModemSpeeds();
std::vector<std::string> ModemParities();

// The parity as the list shows it: a name of ModemParities (any letter case), or its initial
// as the server writes it ("N"), translated with the client's language file; any other text as
// it stands.
std::string ShownParity(const std::string& stored);
// The parity as Server.ini keeps it, in the server's untranslated form: the name whose
// translation (or the name itself, in any letter case) `shown` is; any other text as it stands.
std::string StoredParity(const std::string& shown);

// nullopt when the form can be written, else what to correct.
std::optional<std::string> CheckModemForm(const ModemForm& form);

// Baud first, then DataBits, InitString, Parity, Port, DialPrefix and StopBits.
std::vector<IniWrite> ModemWrites(const ModemForm& form);

// Checks and writes the form in one rewrite. nullopt when written, else the message to show
// (the file is then unchanged).
std::optional<std::string> WriteModemForm(const std::string& path, const ModemForm& form);

}  // namespace gw::setup
