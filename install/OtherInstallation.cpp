/*
 * Finds Gridwarden installations other than the target by reading the desktop objects the
 * installer writes: each program menu entry's Path=, the server unit's WorkingDirectory= for an
 * installation for every user, or else the autostart entry's Path=. Each value is unescaped and
 * stripped of its component folder to give the installation folder. RecordedInstallation uses
 * these objects, or the user profile's InstallDirectory, to find an earlier installation.
 * OtherInstallations groups the objects that point elsewhere by folder, and the two text functions
 * turn those groups into the warning or question and into the notice that another installation's
 * server is running.
 */
#include "install/OtherInstallation.h"

#include "install/DesktopObjects.h"
#include "install/RunningPrograms.h"
#include "platform/Profile.h"
#include "platform/TextFile.h"

#include <filesystem>
#include <sstream>
#include <system_error>

namespace gw::install {
namespace {

// The value of the first line "<key>..." of a file the installer wrote; nullopt without one.
std::optional<std::string> LineValue(const std::string& path, const std::string& key) {
  std::string text;
  if (!ReadTextFile(path, text)) return std::nullopt;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // A prefix test; the first matching line wins, and a trailing CR is dropped first so CR LF
    // files match too.
    if (line.rfind(key, 0) == 0) return line.substr(key.size());
  }
  return std::nullopt;
}

// Undoes the unit's path escaping ("%%") or the desktop entry's string escaping ("\\", "\s", ...).
std::string Unescaped(const std::string& value, char escape) {
  std::string out;
  for (std::size_t i = 0; i < value.size(); ++i) {
    // An escape character as the very last character is kept as it stands.
    if (value[i] != escape || i + 1 == value.size()) {
      out += value[i];
      continue;
    }
    const char next = value[++i];
    // With '%' the next character is kept as is ("%%" gives "%"); with '\\' only s, n, t and r are
    // mapped, and any other character is kept ("\\\\" gives "\\").
    if (escape == '%') {
      out += next;
    } else {
      switch (next) {
        case 's': out += ' '; break;
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        default: out += next; break;
      }
    }
  }
  return out;
}

// `folder` without its last part `component` ("/opt/gridwarden/Server" → "/opt/gridwarden").
std::optional<std::string> InstallationOf(const std::string& folder, const std::string& component) {
  const std::string suffix = "/" + component;
  // At least one character must come before "/<component>", and the match is case-sensitive, so
  // "/Server" alone gives nothing.
  if (folder.size() <= suffix.size() || folder.compare(folder.size() - suffix.size(), suffix.size(), suffix) != 0)
    return std::nullopt;
  return folder.substr(0, folder.size() - suffix.size());
}

bool IsFolder(const std::string& path) {
  std::error_code error;
  // Only absolute paths count, so a relative value read from a file is never resolved against the
  // current directory.
  return !path.empty() && path.front() == '/' && std::filesystem::is_directory(path, error);
}

// The same folder: the same name, or two names of one existing folder.
bool SameFolder(const std::string& a, const std::string& b) {
  const auto normal = [](const std::string& path) {
    std::string text = std::filesystem::path(path).lexically_normal().string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
  };
  // The lexical comparison catches "/opt/x/" against "/opt/x" even when the folder does not exist;
  // equivalent only matches existing folders and yields false on error.
  if (normal(a) == normal(b)) return true;
  std::error_code error;
  return std::filesystem::equivalent(a, b, error) && !error;
}

}  // namespace

std::vector<InstallationObject> ObjectsOfInstallations(const SystemLocations& locations) {
  std::vector<InstallationObject> objects;
  for (const DesktopObject& object : DesktopObjectTable()) {
    const auto take = [&objects, &object](const std::string& path, const std::string& key, char escape,
                                          const std::string& component) {
      if (const auto value = LineValue(path, key))
        if (const auto folder = InstallationOf(Unescaped(*value, escape), component))
          objects.push_back({path, *folder, object.component});
    };
    // Folder objects are skipped here: they are not files with a path to read.
    if (object.kind == DesktopObjectKind::Folder) continue;
    if (object.kind == DesktopObjectKind::Program) {
      // An empty location means this run has no such folder, so nothing is read from it.
      if (!locations.applications.empty())
        take(locations.applications + "/" + ProgramEntryName(object), "Path=", '\\', object.folder);
    } else if (locations.forEveryUser) {
      if (!locations.systemdUnits.empty())
        take(locations.systemdUnits + "/" + kServerUnitName, "WorkingDirectory=", '%', object.folder);
    } else if (!locations.autostart.empty()) {
      take(locations.autostart + "/" + kAutostartEntryName, "Path=", '\\', object.folder);
    }
  }
  return objects;
}

std::optional<std::string> RecordedInstallation(const SystemLocations& locations) {
  if (!locations.forEveryUser) {
    const auto folder = ProfileReadString("Gridwarden", "InstallDirectory");
    // The recorded value must name an existing absolute folder.
    if (folder && IsFolder(*folder)) return folder;
    return std::nullopt;
  }
  for (const InstallationObject& object : ObjectsOfInstallations(locations)) {
    const std::string& folder = object.installation;
    // The installation's own profile must record exactly the same folder, so an object whose
    // folder's profile names another InstallDirectory is not taken.
    if (IsFolder(folder) && LineValue(InstallationProfilePath(folder), "InstallDirectory=") == folder) return folder;
  }
  return std::nullopt;
}

std::vector<OtherInstallation> OtherInstallations(const std::string& target, const SystemLocations& locations,
                                                  const ComponentSelection& selection) {
  std::vector<OtherInstallation> others;
  for (const InstallationObject& object : ObjectsOfInstallations(locations)) {
    // Objects of unselected components are ignored; objects with no component always count.
    if (object.component && !selection.Selected(*object.component)) continue;
    // The target itself and folders that no longer exist are left out.
    if (SameFolder(object.installation, target) || !IsFolder(object.installation)) continue;
    OtherInstallation* found = nullptr;
    for (OtherInstallation& other : others)
      if (SameFolder(other.folder, object.installation)) found = &other;
    if (found == nullptr) found = &others.emplace_back(OtherInstallation{object.installation, {}});
    found->objects.push_back(object.path);
  }
  return others;
}

std::string OtherInstallationText(const std::vector<OtherInstallation>& others, const std::string& target,
                                  bool question) {
  std::string text;
  for (const OtherInstallation& other : others) {
    text += "The Gridwarden installation in " + other.folder + " is started through:\n";
    for (const std::string& object : other.objects) text += "  " + object + "\n";
  }
  text += "\nInstalling into " + target +
          " replaces these with its own: the menu and the server's start would then use the programs and settings "
          "in " + target + ", and the installation named above would no longer be started from them.";
  // The question form is for the window; the other form tells the batch mode's user which options
  // to pass.
  if (question) return text + "\n\nDo you want to install into " + target + " anyway?";
  return text + " Choose that installation's folder with --target, or pass --take-over to install into " + target +
         " anyway.";
}

std::string RunningOtherServerText(const std::vector<OtherInstallation>& others, const ComponentSelection& selection,
                                   const std::string& procRoot, pid_t self) {
  // Another server matters only when this installation includes the server.
  if (!selection.Selected(Component::Server)) return {};
  std::string text;
  for (const OtherInstallation& other : others) {
    std::error_code error;
    // The recorded folder is resolved through links so that running programs can be matched
    // against it; on error, the folder as recorded is used.
    const std::string folder = std::filesystem::weakly_canonical(other.folder, error).string();
    RunningProgramsCheck check(procRoot, {error ? other.folder : folder}, self, {kWatchedPrograms[0]});
    std::vector<RunningProgram> servers;
    check.ListRunningProcesses(kWatchedPrograms[0], servers);
    for (const RunningProgram& server : servers) {
      text += "The server of the Gridwarden installation in " + other.folder + " is running: " +
              RunningProgramText(server) + ".\n";
      // A server started by the unit is told to stop through systemctl; any other one by its
      // process number.
      text += server.service ? std::string("Stop it first with \"systemctl stop ") + kServerUnitName + "\"."
                             : "End it first (process " + std::to_string(server.pid) + ").";
      text += "\n";
    }
  }
  // Empty means no other installation's server is running, and the caller can go on.
  if (text.empty()) return text;
  return text + "\nIt watches the UPS: its installation is not taken over while it runs, so that one server, "
                "and only one, watches the UPS. Install again once it is stopped.";
}

}  // namespace gw::install
