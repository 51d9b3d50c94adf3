// Loading the LAN library (libgwlan.so, interface in GwLan.h) and asking it for the
// workstation information: the computer's name, the user's, the LAN group's. The server, the
// client and the installer all name this machine the way the library does.
//
// Each call loads the library by name and looks its entry point up afresh; when either step
// fails the call quietly reports failure, so a program runs unchanged on a machine without the
// library. The loaded library is never unloaded. Any thread may call these functions.
#pragma once

#include <optional>
#include <string>

// The name the library is loaded by: "libgwlan.so", found the way the dynamic loader finds
// libraries. Tests point it at a build's copy, or at a file that does not exist.
std::string LanLibraryName();
void SetLanLibraryName(const std::string& name);

// Loads the library and finds `entry`; null when either fails. The library stays loaded.
void* LoadLanEntry(const char* entry);

// What the library reports of this workstation.
struct LanWorkstationInfo {
  std::string rootDirectory;
  std::string computerName;
  std::string userName;
  std::string lanGroup;
};
// The workstation information; nullopt when the library, its entry point or a sound answer
// is missing.
std::optional<LanWorkstationInfo> QueryLanWorkstation();

// The computer name (the host's short name); nullopt on any failure.
std::optional<std::string> GetLanComputerName();

// The LAN group (domain) name; nullopt on any failure.
std::optional<std::string> GetLanDomainName();
