// Where an installation puts what lies outside its own folder: the menu entries, the menu
// folder, the server's start with the system and, for root, the unit and the profile. Every
// such folder comes from here and nowhere else.
//
//   a user: $XDG_DATA_HOME (~/.local/share)/applications and /desktop-directories,
//           $XDG_CONFIG_HOME (~/.config)/menus/applications-merged and /autostart,
//           $XDG_STATE_HOME (~/.local/state)/gridwarden for the shutdown state file
//   root:   /usr/local/share/applications and /desktop-directories,
//           /etc/xdg/menus/applications-merged, /etc/systemd/system, /run for the installer's lock
//
// GRIDWARDEN_SYSTEM_ROOT, when set, is put in front of root's folders: the test main points it
// at a scratch folder, so that a test run as root writes nothing to /etc or /usr.
// Pure functions of the environment; any thread.
#pragma once

#include <string>

namespace gw::install {

struct SystemLocations {
  bool forEveryUser = false;       // root's installation: a unit and the installation's profile
  std::string applications;        // the program entries
  std::string desktopDirectories;  // the menu folder's entry
  std::string mergedMenus;         // the menu that adds the folder to the applications menu
  std::string autostart;           // a user's: the server's entry at log-in
  std::string systemdUnits;        // root's: the server's unit
  // Root's: the machine's runtime folder (/run), where root's installers lock out each other
  // whatever runtime folder each was started with (sudo, a root login).
  std::string runtimeFolder;
  // A user's: the folder of the shutdown state file, which that user's server can write and
  // that user's clients read; recorded as "StateDirectory" in the user's profile. Root's server
  // uses the machine's state folder, which its unit provides.
  std::string stateDirectory;
};

// The locations of root's installation (`asRoot`) or the user's, from the environment.
SystemLocations CurrentSystemLocations(bool asRoot);
// The locations for whoever runs the installer (root when the effective user id is 0).
SystemLocations CurrentSystemLocations();

// Makes `folder` (one of `locations`) with the folders above it that are missing: root's 0755,
// which every user's menus and the service manager read; a user's 0700 (~/.config,
// ~/.local/share...), which are that user's alone: another user who could write there could
// plant an entry that runs as this user at log-in. Whatever the umask; folders that exist stay
// as they are. 0, or the errno value of what failed.
int MakeLocationFolders(const SystemLocations& locations, const std::string& folder);

// Root's installation keeps its profile in the installation folder: "<target>/profile.ini".
std::string InstallationProfilePath(const std::string& target);

}  // namespace gw::install
