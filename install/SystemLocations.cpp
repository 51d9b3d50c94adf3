/*
 * Works out where an installation's objects outside its folder go, from the environment alone.
 * Root's paths are fixed system folders below an optional GRIDWARDEN_SYSTEM_ROOT prefix. A user's
 * come from the XDG base variables, or from folders below the home when those are unset. A
 * location that cannot be found stays empty.
 */
#include "install/SystemLocations.h"

#include "install/FileCopy.h"
#include "platform/PrivateFolder.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace gw::install {
namespace {

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// HOME counts only when it is an absolute path; otherwise the effective user's password entry
// gives it. A failed lookup, such as an entry too large for the 4096-byte buffer, gives an empty
// home.
std::string HomeFolder() {
  const std::string home = Environment("HOME");
  if (!home.empty() && home.front() == '/') return home;
  passwd entry;
  passwd* found = nullptr;
  char buffer[4096];
  if (::getpwuid_r(::geteuid(), &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_dir)
    return found->pw_dir;
  return {};
}

// An XDG base folder: the variable when it holds an absolute path, else <home>/<fallback>.
std::string BaseFolder(const char* variable, const char* fallback) {
  const std::string value = Environment(variable);
  if (!value.empty() && value.front() == '/') return value;
  const std::string home = HomeFolder();
  return home.empty() ? std::string() : home + "/" + fallback;
}

}  // namespace

SystemLocations CurrentSystemLocations(bool asRoot) {
  SystemLocations locations;
  locations.forEveryUser = asRoot;
  if (asRoot) {
    // Trailing slashes are dropped so that "/tmp/r/" gives "/tmp/r/run", not "/tmp/r//run"; an
    // unset or empty prefix leaves the plain system paths.
    std::string root = Environment("GRIDWARDEN_SYSTEM_ROOT");
    while (!root.empty() && root.back() == '/') root.pop_back();
    locations.applications = root + "/usr/local/share/applications";
    locations.desktopDirectories = root + "/usr/local/share/desktop-directories";
    locations.mergedMenus = root + "/etc/xdg/menus/applications-merged";
    locations.systemdUnits = root + "/etc/systemd/system";
    locations.runtimeFolder = root + "/run";
    // Root's locations set no autostart and no stateDirectory; a user's set no systemdUnits and no
    // runtimeFolder.
    return locations;
  }
  const std::string data = BaseFolder("XDG_DATA_HOME", ".local/share");
  const std::string config = BaseFolder("XDG_CONFIG_HOME", ".config");
  const std::string state = BaseFolder("XDG_STATE_HOME", ".local/state");
  // Without a home there is nowhere to put them: the empty paths make every object fail.
  if (!data.empty()) {
    locations.applications = data + "/applications";
    locations.desktopDirectories = data + "/desktop-directories";
  }
  if (!config.empty()) {
    locations.mergedMenus = config + "/menus/applications-merged";
    locations.autostart = config + "/autostart";
  }
  if (!state.empty()) locations.stateDirectory = state + "/gridwarden";
  return locations;
}

SystemLocations CurrentSystemLocations() { return CurrentSystemLocations(::geteuid() == 0); }

int MakeLocationFolders(const SystemLocations& locations, const std::string& folder) {
  // forEveryUser, not the current user id, picks which of the two folder makers runs.
  return locations.forEveryUser ? MakeFolders(folder) : MakePrivateFolders(folder);
}

std::string InstallationProfilePath(const std::string& target) { return target + "/profile.ini"; }

}  // namespace gw::install
