/*
 * Finds the per-user client.ini and creates it on first start. The path comes from an environment
 * variable, else from the user's config folder. A first copy comes from a client.ini beside the
 * running program, else from built-in defaults, and it is written with owner-only permissions.
 */
#include "ClientIni.h"

#include "ClientSettings.h"
#include "platform/Paths.h"
#include "platform/PrivateFolder.h"
#include "platform/Profile.h"
#include "platform/TextFile.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace gw {

std::string GetIniPath() {
  // The variable counts only when it is set and not empty, and it then wins over the config
  // folder.
  if (const char* explicitPath = std::getenv("GRIDWARDEN_CLIENT_INI"); explicitPath && explicitPath[0]) {
    return explicitPath;
  }
  return UserConfigFile("client.ini");
}

std::string ProgramFolder() {
  std::error_code ec;
  // /proc/self/exe is a link to the running binary, and reading it gives its real path.
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec || program.empty()) return {};
  return program.parent_path().string();
}

std::string DefaultClientIniText() {
  return std::string("\n[Display]\nSummary=1\n"
                     "\n[Application]\nLanguage=EN\nLanguage List=") +
         kDefaultLanguageList +
         "\n24 Hr=1\nDate Format=0\nPopup System Events=0\nPopup Threshold Events=0\n"
         "\n[System List]\n";
}

bool PrepareClientIni(const std::string& programFolder) {
  const std::string path = GetIniPath();
  if (path.empty()) return false;
  struct stat st;
  // lstat does not follow links, so any existing entry at the path, including a symbolic link, is
  // left untouched and counts as ready.
  if (::lstat(path.c_str(), &st) == 0) return true;
  std::string content;
  if (programFolder.empty() || !ReadTextFile(programFolder + "/client.ini", content)) {
    content = DefaultClientIniText();
  }
  // Creates the missing parent folders first; any nonzero result stops before the file is written.
  if (MakePrivateFolders(SplitDirectory(path).directory) != 0) return false;
  return ReplaceFileAtomically(path, content, 0600);
}

}  // namespace gw
