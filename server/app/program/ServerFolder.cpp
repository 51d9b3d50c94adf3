/*
 * Chooses the folder the server works in and the profile it uses, then moves the process there.
 * EnterServerFolder finds the program's folder through /proc/self/exe and lets ServerFolderFor
 * choose between it and the current folder. It changes into that folder and then, when
 * GRIDWARDEN_PROFILE is unset or empty, sets it from InstallationProfileFor. ServerFolderFor gets
 * its settings test as a function and touches no file itself.
 */
#include "ServerFolder.h"

#include "server/model/ServerSettings.h"

#include "platform/Paths.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <strings.h>
#include <unistd.h>

namespace fs = std::filesystem;

std::string ServerFolderFor(const std::string& programFolder, const std::string& currentFolder,
                            const std::function<bool(const std::string&)>& holdsSettings) {
  // When the program's link could not be read, the current folder is used, and that may itself be
  // empty.
  if (programFolder.empty()) return currentFolder;
  if (holdsSettings(programFolder)) return programFolder;
  const std::string name = fs::path(programFolder).filename().string();
  // Example: "/opt/gw/SERVER" is chosen without Server.ini, while "/opt/gw/bin" falls back to the
  // current folder.
  if (::strcasecmp(name.c_str(), "Server") == 0) return programFolder;
  return currentFolder;
}

std::string InstallationProfileFor(const std::string& serverFolder) {
  const fs::path installation = fs::path(serverFolder).parent_path();
  // A bare relative name such as "Server" has no parent to look in.
  if (installation.empty()) return {};
  const std::string profile = (installation / "profile.ini").string();
  std::ifstream in(profile);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Only an exact line matches, with no spaces around "=".
    if (line == "InstallDirectory=" + installation.string()) return profile;
  }
  return {};
}

void EnterServerFolder() {
  std::error_code error;
  const fs::path program = fs::read_symlink("/proc/self/exe", error);
  const std::string programFolder = error ? std::string() : program.parent_path().string();
  const fs::path current = fs::current_path(error);
  const std::string folder =
      ServerFolderFor(programFolder, error ? std::string() : current.string(), [](const std::string& candidate) {
        return ::access(gw::ResolvePath(std::string(SERVER_SETTINGS_FILE), candidate).c_str(), F_OK) == 0;
      });
  // When chdir fails, the process stays where it was and the profile is left unset.
  if (folder.empty() || ::chdir(folder.c_str()) != 0) return;
  const char* given = std::getenv("GRIDWARDEN_PROFILE");
  if (given != nullptr && *given != '\0') return;
  if (const std::string profile = InstallationProfileFor(folder); !profile.empty())
    ::setenv("GRIDWARDEN_PROFILE", profile.c_str(), 1);
}
