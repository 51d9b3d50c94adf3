/*
 * Turns Server.ini's [Modem] section into the modem dialog's form and back. ReadModemForm starts
 * every field from the server's own defaults and lets each key present in the section replace its
 * field. ShownParity and StoredParity map between the stored parity and its translated list entry.
 * WriteModemForm refuses a form through CheckModemForm, then writes the seven keys ModemWrites
 * lists in a single rewrite.
 */
#include "setup/ModemSettings.h"

#include "common/AsciiText.h"
#include "server/model/ServerRecords.h"
#include "common/TranslateText.h"
#include "setup/DialogChoices.h"
#include "setup/SectionRead.h"
#include "setup/SetupTexts.h"

namespace gw::setup {

ModemForm ReadModemForm(const std::string& path) {
  const CModemSettings server;  // what the server uses for a key the file lacks
  ModemForm form;
  form.port = server.Port;
  form.baud = server.Baud;
  form.parity = server.Parity;
  form.dialPrefix = server.DialPrefix;
  form.initString = server.InitString;
  // The bit counts stay text until the end, so only the exact text "7" selects 7 data bits and
  // only "1" selects 1 stop bit; "07" or "7 " selects 8.
  std::string dataBits = std::to_string(server.DataBits);
  std::string stopBits = std::to_string(server.StopBits);
  CIniSection section;
  static_cast<void>(LoadSection(path, "Modem", section));  // none: every key missing
  TakeText(section, "DataBits", dataBits);
  TakeText(section, "StopBits", stopBits);
  TakeText(section, "Parity", form.parity);
  TakeText(section, "Port", form.port);
  TakeText(section, "Baud", form.baud);
  TakeText(section, "DialPrefix", form.dialPrefix);
  TakeText(section, "InitString", form.initString);
  form.dataBits7 = dataBits == "7";
  form.stopBits1 = stopBits == "1";
  return form;
}

std::vector<std::string> ModemSpeeds() { return {"1200", "2400", "4800", "9600", "19200"}; }

std::vector<std::string> ModemParities() { return {"None", "Odd", "Even", "Mark", "Space"}; }

std::string ShownParity(const std::string& stored) {
  for (const std::string& name : ModemParities()) {
    // A one-letter value matches a name by its initial, so a stored "n" shows as the translated
    // "None"; longer text must equal a whole name in any letter case, as "EVEN" does.
    const bool initial = stored.size() == 1 && SameKey(name.substr(0, 1), stored);
    if (initial || SameKey(name, stored)) return TranslateText(name, TRANSLATE_CLIENT);
  }
  // Text matching no name is shown as it stands; for example, "X" stays "X".
  return stored;
}

// Translations are tried before untranslated names, so a list entry maps back exactly; the second
// pass returns the canonical spelling ("odd" gives "Odd"). A lone initial such as "N" matches
// neither pass and is stored unchanged.
std::string StoredParity(const std::string& shown) {
  for (const std::string& name : ModemParities()) {
    if (shown == TranslateText(name, TRANSLATE_CLIENT)) return name;
  }
  for (const std::string& name : ModemParities()) {
    if (SameKey(name, shown)) return name;
  }
  return shown;
}

std::optional<std::string> CheckModemForm(const ModemForm& form) {
  // Only the port is checked; baud, parity, dial prefix and init string go out as they are.
  if (!IsPortText(form.port)) return TranslateText(kEmptyModemPortText, TRANSLATE_CLIENT);
  return std::nullopt;
}

std::vector<IniWrite> ModemWrites(const ModemForm& form) {
  // The flags become "7"/"8" and "1"/"2", the only values ReadModemForm tells apart, so reading
  // and then writing turns any other DataBits into "8".
  return {
      {"Modem", "Baud", form.baud},
      {"Modem", "DataBits", form.dataBits7 ? "7" : "8"},
      {"Modem", "InitString", form.initString},
      {"Modem", "Parity", form.parity},
      {"Modem", "Port", form.port},
      {"Modem", "DialPrefix", form.dialPrefix},
      {"Modem", "StopBits", form.stopBits1 ? "1" : "2"},
  };
}

std::optional<std::string> WriteModemForm(const std::string& path, const ModemForm& form) {
  // The check runs before any file access, so a refused form never touches the file.
  if (auto refusal = CheckModemForm(form)) return refusal;
  const IniWriteResult result = WriteIniKeys(path, ModemWrites(form));
  if (!result.written) return result.Describe();
  return std::nullopt;
}

}  // namespace gw::setup
