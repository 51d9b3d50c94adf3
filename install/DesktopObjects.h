// The installation's desktop objects as freedesktop files, and the server's start with the
// system. Each object has a fixed file name and replaces the one of the same name:
//
//   folder          <desktopDirectories>/gridwarden.directory and
//                   <mergedMenus>/gridwarden.menu (the "Velmora Gridwarden" menu, which holds
//                   every entry of the category X-Gridwarden)
//   programs        <applications>/gridwarden-<program>.desktop
//   server at start root: <systemdUnits>/gwserver.service, generated from the shipped unit for
//                   the installation folder, then "systemctl daemon-reload" and "systemctl
//                   enable gwserver.service"; a user: <autostart>/gridwarden-server.desktop
//
// An installation by root names its profile ("<target>/profile.ini") in GRIDWARDEN_PROFILE of
// each entry and of the unit. Paths in Exec and Path are quoted by the desktop-entry
// quoting rules, in the unit by systemd's, so any folder name without control
// characters works. The service manager is called only through gw::SystemActions.
// Any thread; the caller serialises calls.
#pragma once

#include "install/Components.h"
#include "install/SystemLocations.h"
#include "platform/Process.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gw::install {

// ---- Quoting ---------------------------------------------------------------------------------

// A value of type string in a desktop entry: "\" as "\\" (line breaks and tabs as "\n", "\t",
// "\r").
std::string DesktopEntryString(std::string_view value);
// One argument of an Exec line, before the string escaping: quoted in "..." when it holds a
// reserved character, with """, "`", "$" and "\" escaped inside; "%" doubled.
std::string DesktopExecArgument(std::string_view argument);
// The value of an Exec key for the argument vector: arguments quoted, joined with blanks, then
// escaped as a string.
std::string DesktopExecValue(const std::vector<std::string>& arguments);
// One word of a unit file in "..." with "\" and """ escaped and "%" doubled; `command` also
// doubles "$" (ExecStart= expands variables).
std::string SystemdQuotedWord(std::string_view word, bool command);
// A path setting of a unit (WorkingDirectory=): "%" doubled.
std::string SystemdPathValue(std::string_view path);

// Why an installation folder cannot be written into entries and units ("" when it can): it
// must be absolute and hold no control character.
std::string InstallationFolderProblem(const std::string& target);

// ---- The objects -----------------------------------------------------------------------------

enum class DesktopObjectKind { Folder, ServerAtStart, Program };

struct DesktopObject {
  DesktopObjectKind kind;
  const char* title;    // with its line break: "Gridwarden\nClient"
  std::optional<Component> component;  // created only when selected; none: always
  const char* folder;   // the program's folder below the installation ("" for the folder)
  const char* program;  // the program's file name
};

// In the order of creation: the folder, the server at system start, the remote shutdown
// client, the setup program, the server, the client, the readme viewer.
const std::vector<DesktopObject>& DesktopObjectTable();

// "Gridwarden Client": the title with its line break as a blank.
std::string MenuTitle(const char* title);

// A program of the installation started as its entries start it: with an installation profile
// ("" for the user's own), through "env GRIDWARDEN_PROFILE=<profile>".
std::vector<std::string> InstallationProgramCommand(const std::string& program, const std::string& profile);

// The files' texts. `target` is the absolute installation folder; `profile` the profile the
// programs are to use ("" for the user's own).
std::string FolderDirectoryText();
std::string MergedMenuText();
std::string ProgramEntryText(const DesktopObject& object, const std::string& target, const std::string& profile);
// The server's unit: the shipped unit with its folders, profile and program for `target`.
// nullopt when the shipped unit lacks one of the lines to change.
std::optional<std::string> ServerUnitText(std::string_view shippedUnit, const std::string& target);
// The unit the build ships (server/engine/program/gwserver.service).
std::string_view ShippedServerUnit();

inline constexpr const char* kFolderEntryName = "gridwarden.directory";
inline constexpr const char* kMergedMenuName = "gridwarden.menu";
inline constexpr const char* kAutostartEntryName = "gridwarden-server.desktop";
inline constexpr const char* kServerUnitName = "gwserver.service";
// "gridwarden-<program>.desktop"
std::string ProgramEntryName(const DesktopObject& object);
// The program's icon, which the media installs beside it and its entry names:
// "<target>/<folder>/<program>.png".
std::string ProgramIconPath(const DesktopObject& object, const std::string& target);

struct DesktopObjectsOutcome {
  std::vector<std::string> written;  // the files, in order
  std::vector<std::string> skipped;  // titles of objects whose program the installation lacks
  bool unitEnabled = false;          // root: the server's unit is installed and enabled
  // Root: the unit is written but the service manager did not take it (no systemd, as in a
  // container): what to tell the administrator; the other objects are still made.
  std::string unitNotRegistered;
  std::string failure;               // why the routine ended early; "" when it did not
};

// What the administrator is told about a unit that is written but not registered: where it is,
// why, and the commands that register and start it later.
std::string UnitNotRegisteredText(const std::string& unitPath, const std::string& reason);

// `CreateDesktopObjects`: the folder, then the program objects of the chosen components in the
// table's order. When the folder cannot be made nothing else is; the first object that cannot
// be made ends the run. An object whose program is not in the installation is skipped. A unit
// that is written but that the service manager refuses is no failure of the objects: see
// `unitNotRegistered`.
DesktopObjectsOutcome CreateDesktopObjects(const std::string& target, const ComponentSelection& selection,
                                           const SystemLocations& locations, SystemActions& actions);

}  // namespace gw::install
