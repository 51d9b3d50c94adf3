/*
 * Builds the texts of the menu folder, the program entries and the server's start-up object, and
 * writes them to the locations the caller passes. Values pass through two layers of quoting. For
 * desktop entries, DesktopExecArgument quotes each argument, DesktopExecValue joins them, and
 * DesktopEntryString escapes the result; unit values go through SystemdQuotedWord or
 * SystemdPathValue. CreateDesktopObjects walks DesktopObjectTable in order, writes each file
 * through WriteObject, and gathers the written paths, the skipped titles and the first failure in
 * one outcome. For an installation for every user it writes a unit instead of an autostart entry,
 * then asks the service manager, through SystemActions, to reload and enable it.
 */
#include "install/DesktopObjects.h"

#include "install/FileWrite.h"
#include "install/ServerUnitTemplate.h"

#include <sys/stat.h>

#include <filesystem>
#include <sstream>

namespace gw::install {
namespace {

// Any of these characters in an Exec argument makes DesktopExecArgument wrap it in double quotes;
// the blank is one of them, so a folder name with a space gets quoted.
constexpr std::string_view kExecReserved = " \t\n\"'\\><~|&;$*?#()`";
constexpr const char* kCategory = "X-Gridwarden";

// ASCII control characters, DEL included; InstallationFolderProblem rejects a target that holds
// any of them.
bool IsControl(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }

std::string EntryHeader(const char* type, const std::string& name) {
  // Every generated entry and the folder's directory file begin with this header.
  return std::string("[Desktop Entry]\nType=") + type + "\nVersion=1.5\nName=" + DesktopEntryString(name) + "\n";
}

std::string Describe(const std::string& what, const std::string& path, const CopyFailure& failure) {
  return "Gridwarden Installation was unable to create " + what + " " + path + ". " + DescribeFailure(failure);
}

// Makes `folder` and writes `name` in it; "" or the reason it could not.
std::string WriteObject(const SystemLocations& locations, const std::string& what, const std::string& folder,
                        const std::string& name, const std::string& text, DesktopObjectsOutcome& outcome) {
  const std::string path = folder + "/" + name;
  // Checked before MakeLocationFolders, so an unknown location gets its own message instead of a
  // failed mkdir on an empty name.
  if (folder.empty()) return "Gridwarden Installation was unable to create " + what + ": no folder is known for it.";
  if (const int error = MakeLocationFolders(locations, folder)) return Describe(what, path, {"mkdir", error});
  if (const CopyFailure failure = WriteFileReplacing(path, text, 0644)) return Describe(what, path, failure);
  // Only files actually replaced are recorded, in the order they were written.
  outcome.written.push_back(path);
  return {};
}

// "" when the service manager did it, else what went wrong.
std::string RunServiceManager(SystemActions& actions, const std::vector<std::string>& arguments) {
  const int status = actions.ControlService(arguments);
  // A negative status means the command could not be started at all, and a positive one is its
  // exit status. For example: "systemctl enable gwserver.service" ended with status 1.
  if (status == 0) return {};
  std::string command = "systemctl";
  for (const auto& argument : arguments) command += " " + argument;
  return "\"" + command + "\" " +
         (status < 0 ? std::string("could not be started") : "ended with status " + std::to_string(status));
}

bool IsProgramFile(const std::string& path) {
  struct stat st;
  // stat follows links, so a link to a regular file counts as present; a missing file, a folder or
  // a pipe does not.
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

std::vector<std::string> InstallationProgramCommand(const std::string& program, const std::string& profile) {
  // For example, ("/opt/gw/Client/gward", "/opt/gw/profile.ini") gives env,
  // GRIDWARDEN_PROFILE=/opt/gw/profile.ini, /opt/gw/Client/gward.
  if (profile.empty()) return {program};
  return {"env", "GRIDWARDEN_PROFILE=" + profile, program};
}

std::string UnitNotRegisteredText(const std::string& unitPath, const std::string& reason) {
  return "The unit of the Gridwarden Server, " + unitPath +
         ", is written but not registered with the service manager: " + reason +
         ". The server does not start with the system yet. Once systemd runs on this machine, register and "
         "start it with:\n\n  systemctl daemon-reload\n  systemctl enable --now " + kServerUnitName;
}

std::string DesktopEntryString(std::string_view value) {
  std::string out;
  for (const char c : value) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      default: out += c; break;
    }
  }
  return out;
}

std::string DesktopExecArgument(std::string_view argument) {
  // An empty argument is quoted too, so it stays on the line as "" instead of vanishing.
  const bool quote = argument.empty() || argument.find_first_of(kExecReserved) != std::string_view::npos;
  std::string out = quote ? "\"" : "";
  for (const char c : argument) {
    // Percent is doubled whether or not the argument is quoted, because the Exec key reserves it
    // for field codes.
    if (c == '%') {
      out += "%%";
      continue;
    }
    // An unquoted argument never holds any of these four, since all of them are in kExecReserved.
    if (quote && (c == '"' || c == '`' || c == '$' || c == '\\')) out += '\\';
    out += c;
  }
  if (quote) out += '"';
  return out;
}

std::string DesktopExecValue(const std::vector<std::string>& arguments) {
  std::string line;
  for (const auto& argument : arguments) {
    if (!line.empty()) line += ' ';
    line += DesktopExecArgument(argument);
  }
  // Escaping runs after quoting, so each backslash the quoting added is doubled in the file: the
  // argument a$b becomes "a\$b", then "a\\$b".
  return DesktopEntryString(line);
}

std::string SystemdQuotedWord(std::string_view word, bool command) {
  std::string out = "\"";
  for (const char c : word) {
    if (c == '\\' || c == '"') out += '\\';
    // Doubling "%" keeps systemd from reading a specifier, and in a command doubling "$" keeps it
    // from expanding a variable: /opt/a$b as a command gives "/opt/a$$b".
    if (c == '%' || (command && c == '$')) out += c;
    out += c;
  }
  return out + "\"";
}

std::string SystemdPathValue(std::string_view path) {
  std::string out;
  for (const char c : path) {
    // Only specifiers need escaping in a path setting: /srv/100% gives /srv/100%%.
    if (c == '%') out += '%';
    out += c;
  }
  return out;
}

std::string InstallationFolderProblem(const std::string& target) {
  // The empty check comes first, so front() is never called on an empty string.
  if (target.empty() || target.front() != '/')
    return "The installation directory \"" + target + "\" is not an absolute path.";
  for (const char c : target) {
    if (IsControl(c)) return "The installation directory name holds a control character, which menu entries and units cannot hold.";
  }
  return {};
}

const std::vector<DesktopObject>& DesktopObjectTable() {
  // The folder row must stay first, because FolderDirectoryText takes its title from front(). Rows
  // without a component are made whatever the selection; both server rows depend on
  // Component::Server.
  static const std::vector<DesktopObject> table = {
      {DesktopObjectKind::Folder, "Velmora\nGridwarden", std::nullopt, "", ""},
      {DesktopObjectKind::ServerAtStart, "Gridwarden\nServer", Component::Server, "Server", "gwserver"},
      {DesktopObjectKind::Program, "Gridwarden\nRemote Shutdown", Component::Shutdown, "Shutdown", "shutdown"},
      {DesktopObjectKind::Program, "Gridwarden\nServer Setup", Component::Server, "Server", "svconfig"},
      {DesktopObjectKind::Program, "Gridwarden\nServer", Component::Server, "Server", "gwserver"},
      {DesktopObjectKind::Program, "Gridwarden\nClient", Component::Client, "Client", "gward"},
      {DesktopObjectKind::Program, "Gridwarden\nRead Me File", std::nullopt, "Document", "vledit"},
  };
  return table;
}

std::string MenuTitle(const char* title) {
  std::string text = title;
  for (char& c : text)
    if (c == '\n') c = ' ';
  return text;
}

std::string ProgramEntryName(const DesktopObject& object) {
  // "gward" gives gridwarden-gward.desktop. The two server rows share a program, but only the
  // Program row is written under this name.
  return std::string("gridwarden-") + object.program + ".desktop";
}

std::string ProgramIconPath(const DesktopObject& object, const std::string& target) {
  return target + "/" + object.folder + "/" + object.program + ".png";
}

std::string FolderDirectoryText() {
  return EntryHeader("Directory", MenuTitle(DesktopObjectTable().front().title));
}

std::string MergedMenuText() {
  // Puts every entry of category X-Gridwarden into a submenu named Gridwarden, whose title comes
  // from the .directory file written with it.
  return std::string(
             "<!DOCTYPE Menu PUBLIC \"-//freedesktop//DTD Menu 1.0//EN\"\n"
             " \"http://www.freedesktop.org/standards/menu-spec/1.0/menu.dtd\">\n"
             "<Menu>\n"
             "  <Name>Applications</Name>\n"
             "  <Menu>\n"
             "    <Name>Gridwarden</Name>\n"
             "    <Directory>") +
         kFolderEntryName +
         "</Directory>\n"
         "    <Include>\n"
         "      <Category>" +
         kCategory +
         "</Category>\n"
         "    </Include>\n"
         "  </Menu>\n"
         "</Menu>\n";
}

std::string ProgramEntryText(const DesktopObject& object, const std::string& target, const std::string& profile) {
  const std::string folder = target + "/" + object.folder;
  std::string text = EntryHeader("Application", MenuTitle(object.title));
  // With target /opt/gw and the Client row this gives Exec=/opt/gw/Client/gward, prefixed by env
  // GRIDWARDEN_PROFILE=<profile> when a profile is given.
  text += "Exec=" + DesktopExecValue(InstallationProgramCommand(folder + "/" + object.program, profile)) + "\n";
  text += "Path=" + DesktopEntryString(folder) + "\n";
  text += "Icon=" + DesktopEntryString(ProgramIconPath(object, target)) + "\n";
  text += "Terminal=false\n";
  // The start-up entry returns before Categories, so no menu lists it.
  if (object.kind == DesktopObjectKind::ServerAtStart) return text;  // not a menu entry
  return text + "Categories=" + kCategory + ";\n";
}

std::optional<std::string> ServerUnitText(std::string_view shippedUnit, const std::string& target) {
  const std::string server = target + "/Server";
  const std::string profile = InstallationProfilePath(target);
  std::istringstream lines{std::string(shippedUnit)};
  std::string text = "# The Gridwarden UPS server, written by the installer from the shipped gwserver.service.\n";
  bool directory = false, environment = false, start = false;
  bool header = true;  // the shipped unit's own comments describe the default folders
  for (std::string line; std::getline(lines, line);) {
    // Only leading blank and comment lines are dropped; once another line has been seen, comments
    // are copied as they stand.
    if (header && (line.empty() || line.front() == '#')) continue;
    header = false;
    // rfind at position 0 is a prefix test. Each matching line is replaced whole, so none of the
    // shipped values of these keys remains.
    if (line.rfind("WorkingDirectory=", 0) == 0) {
      line = "WorkingDirectory=" + SystemdPathValue(server);
      directory = true;
    } else if (line.rfind("Environment=GRIDWARDEN_PROFILE=", 0) == 0) {
      line = "Environment=" + SystemdQuotedWord("GRIDWARDEN_PROFILE=" + profile, false);
      environment = true;
    } else if (line.rfind("ExecStart=", 0) == 0) {
      // The program path is quoted as a command, and --headless follows it unquoted.
      line = "ExecStart=" + SystemdQuotedWord(server + "/gwserver", true) + " --headless";
      start = true;
    }
    text += line + "\n";
  }
  // Each of the three keys must appear at least once; otherwise the text would still carry the
  // shipped folders.
  if (!directory || !environment || !start) return std::nullopt;
  return text;
}

std::string_view ShippedServerUnit() { return kServerUnitTemplate; }

DesktopObjectsOutcome CreateDesktopObjects(const std::string& target, const ComponentSelection& selection,
                                           const SystemLocations& locations, SystemActions& actions) {
  DesktopObjectsOutcome outcome;
  // A bad target stops the run before any folder or file is made.
  if (std::string problem = InstallationFolderProblem(target); !problem.empty()) {
    outcome.failure = problem;
    return outcome;
  }
  // Only an installation for every user names its profile; otherwise "" is passed, and the
  // programs use the user's own.
  const std::string profile = locations.forEveryUser ? InstallationProfilePath(target) : std::string();
  for (const DesktopObject& object : DesktopObjectTable()) {
    // An unchosen component's objects are passed over without a trace; outcome.skipped lists only
    // missing programs.
    if (object.component && !selection.Selected(*object.component)) continue;
    std::string& failure = outcome.failure;
    if (object.kind == DesktopObjectKind::Folder) {
      failure = WriteObject(locations, "the menu folder", locations.desktopDirectories, kFolderEntryName, FolderDirectoryText(),
                            outcome);
      // The merged menu is written only after the directory file succeeded, and either failure
      // ends the run with nothing else made.
      if (failure.empty())
        failure = WriteObject(locations, "the menu folder", locations.mergedMenus, kMergedMenuName, MergedMenuText(), outcome);
      if (!failure.empty()) return outcome;
      continue;
    }
    const std::string program = target + "/" + object.folder + "/" + object.program;
    // A chosen object whose program file is absent is listed by title and does not end the run.
    if (!IsProgramFile(program)) {
      outcome.skipped.push_back(MenuTitle(object.title));
      continue;
    }
    // A Program row becomes a menu entry. The ServerAtStart row becomes an autostart entry for a
    // user's installation, and a systemd unit when forEveryUser is set.
    if (object.kind == DesktopObjectKind::Program) {
      failure = WriteObject(locations, "the menu entry", locations.applications, ProgramEntryName(object),
                            ProgramEntryText(object, target, profile), outcome);
    } else if (!locations.forEveryUser) {
      failure = WriteObject(locations, "the entry that starts the Gridwarden Server", locations.autostart, kAutostartEntryName,
                            ProgramEntryText(object, target, profile), outcome);
    } else {
      const auto unit = ServerUnitText(ShippedServerUnit(), target);
      if (!unit) {
        failure = "Gridwarden Installation was unable to create the unit of the Gridwarden Server: the shipped unit "
                  "lacks WorkingDirectory=, Environment=GRIDWARDEN_PROFILE= or ExecStart=.";
      } else {
        failure = WriteObject(locations, "the unit of the Gridwarden Server", locations.systemdUnits, kServerUnitName, *unit,
                              outcome);
      }
      if (failure.empty()) {
        // daemon-reload comes first so the service manager knows the new unit before enable;
        // enable is not tried when the reload fails.
        std::string refused = RunServiceManager(actions, {"daemon-reload"});
        if (refused.empty()) refused = RunServiceManager(actions, {"enable", kServerUnitName});
        // A refusal leaves failure empty, so the remaining objects are still made and the caller
        // receives the explanatory text instead.
        outcome.unitEnabled = refused.empty();
        if (!refused.empty())
          outcome.unitNotRegistered = UnitNotRegisteredText(locations.systemdUnits + "/" + kServerUnitName, refused);
      }
    }
    if (!failure.empty()) return outcome;
  }
  return outcome;
}

}  // namespace gw::install
