// The settings of the event actions that Server.ini keeps beside the Parts' own: the folder of
// the command files ([Application] CommandFolder, default "Commands" beside Server.ini) and
// where other machines' network-alert folders are mounted ([Logging] NetworkRoot, default
// "/net", the automounter's convention). Read by the section rules of IniSectionReader.h.
// Pure: any thread.
#pragma once

#include <string>

inline constexpr const char* DEFAULT_NETWORK_ROOT = "/net";

struct CEventActionSettings {
  std::string commandFolder;  // absolute, or relative to the current directory
  std::string networkRoot = DEFAULT_NETWORK_ROOT;
};

// Reads both from `settingsFile`. A relative CommandFolder is taken from the folder that holds
// the settings file. Missing keys (or an unreadable file) keep the defaults. Returns 1 when the
// file could be read, else 0.
int ReadEventActionSettings(const std::string& settingsFile, CEventActionSettings& settings);
