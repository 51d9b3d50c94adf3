/*
 * Reads three sections of Server.ini into out-parameters; each reader assigns its defaults first,
 * then lets keys present in the section override them.
 */
#include "setup/ServerIniReaders.h"

#include "common/TranslateText.h"
#include "platform/Paths.h"
#include "setup/SectionRead.h"

using gw::setup::LoadSection;
using gw::setup::TakeInt;
using gw::setup::TakeText;

int ReadServerIniDriver(const std::string& file, std::string& driverFile) {
  // Cleared first, so a missing file or section yields an empty name rather than the caller's
  // earlier value.
  driverFile.clear();
  CIniSection section;
  if (!LoadSection(file, "Driver", section)) return 0;
  TakeText(section, "DriverFile", driverFile);
  return 1;
}

int ReadServerIniApplication(const std::string& file, std::int32_t& listeningPort, std::string& systemId,
                             std::string& dateFormat) {
  // The language is reset before the read, so a failed read leaves TranslateText on English rather
  // than a language set by an earlier call.
  SetCurrentLanguage("EN");
  listeningPort = 63333;
  systemId.assign(1, '1');
  dateFormat = "MM/DD/YYYY";
  CIniSection section;
  if (!LoadSection(file, "Application", section)) return 0;
  // Language goes into TranslateText's state rather than an output, so it is read directly.
  if (const std::string* language = section.Value("Language")) SetCurrentLanguage(*language);
  TakeInt(section, "ListeningPort", listeningPort);
  TakeText(section, "SystemID", systemId);
  TakeText(section, "DateFormat", dateFormat);
  return 1;
}

int ReadServerIniCommunications(const std::string& file, std::string& port, std::int32_t& baud,
                                std::int32_t& pollInterval, std::int32_t& delay) {
  port = "COM1";
  baud = 2400;
  pollInterval = 1000;
  delay = 0;
  CIniSection section;
  if (!LoadSection(file, "Communications", section)) return 0;
  TakeText(section, "Port", port);
  // A BaudRate of letters still replaces 2400 with LenientInt's result.
  TakeInt(section, "BaudRate", baud);
  TakeInt(section, "PollInterval", pollInterval);
  TakeInt(section, "Delay", delay);
  return 1;
}

namespace gw::setup {

std::string ServerIniPath() { return gw::ResolvePath("Server.ini"); }

}  // namespace gw::setup
