/*
 * Reads the command folder and network root for the event actions, setting the defaults before
 * reading so that an unreadable file still leaves usable values.
 */
#include "EventSettings.h"

#include "CommandFiles.h"
#include "platform/Paths.h"
#include "server/model/IniSectionReader.h"

#include <vector>

int ReadEventActionSettings(const std::string& settingsFile, CEventActionSettings& settings) {
  const std::string folder = gw::SplitDirectory(settingsFile).directory;
  // A name starting with '/' is kept; any other goes beside the settings file, so "Cmd" with
  // "conf/Server.ini" becomes "conf/Cmd".
  const auto besideSettings = [&](const std::string& name) {
    if (!name.empty() && name.front() == '/') return name;
    return folder.empty() ? name : folder + "/" + name;
  };
  settings.commandFolder = besideSettings(DEFAULT_COMMAND_FOLDER);
  settings.networkRoot = DEFAULT_NETWORK_ROOT;

  std::vector<std::string> lines;
  if (!ReadIniLines(gw::ResolvePath(settingsFile), lines)) return 0;
  CIniSection application;
  application.Load(lines, "Application");
  // An empty value keeps the default.
  if (const std::string* value = application.Value("COMMANDFOLDER"); value && !value->empty()) {
    settings.commandFolder = besideSettings(*value);
  }
  CIniSection logging;
  logging.Load(lines, "Logging");
  if (const std::string* value = logging.Value("NETWORKROOT"); value && !value->empty()) settings.networkRoot = *value;
  return 1;
}
