/*
 * Checks the main dialog's form, turns it into nine ordered IniWrites and applies them in one
 * WriteIniKeys rewrite. CheckServerSettings runs first; when it returns a translated message,
 * nothing is written.
 */
#include "setup/ServerSettingsWrite.h"

#include "common/TranslateText.h"
#include "setup/DialogChoices.h"
#include "setup/PollRate.h"
#include "setup/SetupTexts.h"

namespace gw::setup {

std::optional<std::string> CheckServerSettings(const ServerSettingsForm& form) {
  // The checks run in the order port, listening port, System ID, and only the first failing one is
  // reported.
  if (!IsPortText(form.port)) return TranslateText(kEmptyPortText, TRANSLATE_CLIENT);
  // Letters made the server listen on port 0, so only a real port number is written.
  if (!IsListeningPortText(form.listeningPort)) return TranslateText(kListeningPortText, TRANSLATE_CLIENT);
  // Letters made the server report System ID 0.
  if (!IsSystemIdText(form.systemId)) return TranslateText(kSystemIdText, TRANSLATE_CLIENT);
  return std::nullopt;
}

std::vector<IniWrite> ServerSettingsWrites(const ServerSettingsForm& form) {
  // An empty baud field writes the speed read earlier (storedBaud 2400 gives "2400"), so BaudRate
  // is written with a number rather than empty.
  const std::string baud = form.baudRate.empty() ? std::to_string(form.storedBaud) : form.baudRate;
  // PollInterval is clamped again on the way out: pollSteps 1 writes 500, 4 writes 1000 and 50
  // writes 10000.
  return {
      {"Driver", "DriverFile", form.driverFile},
      {"Communications", "Port", form.port},
      {"Communications", "BaudRate", baud},
      {"Communications", "PollInterval", std::to_string(PollIntervalFromSteps(form.pollSteps))},
      {"Communications", "Delay", std::to_string(form.delay)},
      {"Application", "Language", form.language},
      {"Application", "ListeningPort", form.listeningPort},
      {"Application", "DateFormat", form.dateFormat},
      {"Application", "SystemID", form.systemId},
  };
}

std::optional<std::string> WriteServerSettings(const std::string& path, const ServerSettingsForm& form) {
  if (auto refusal = CheckServerSettings(form)) return refusal;
  const IniWriteResult result = WriteIniKeys(path, ServerSettingsWrites(form));
  if (!result.written) return result.Describe();
  return std::nullopt;
}

}  // namespace gw::setup
