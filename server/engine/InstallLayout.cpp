/*
 * Derives install-layout paths from the profile's install-directory entry; the two builders append
 * a fixed subfolder and pass the result through ResolvePath.
 */
#include "InstallLayout.h"

#include "platform/Paths.h"
#include "platform/Profile.h"

std::string InstallDirectory() {
  return gw::ProfileReadString("Gridwarden", "InstallDirectory").value_or(std::string());
}

std::string NetworkAlertDirectory(const std::string& installDirectory) {
  if (installDirectory.empty()) return {};
  return gw::ResolvePath(installDirectory + "/NETCHIME");
}

std::string InstalledProgramPath(const std::string& installDirectory, const std::string& program) {
  return gw::ResolvePath(installDirectory + "/Server/" + program);
}
