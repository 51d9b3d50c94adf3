/*
 * Builds the three first settings files as text, writes each only when it is absent, and keeps an
 * existing client.ini following the installation's Server.ini. CreateSettingsFile is the entry: it
 * turns away a missing computer name or one IsPlainHostName refuses, and builds the text. The
 * client's text comes from InstalledDriverIdentity and InstalledListeningPort, both read from
 * Server.ini at the moment of the call. WriteFileIfAbsent then writes it. Only a client.ini that
 * was already there goes further: it is read without following a link, rewritten by
 * ClientIniFollowingServer, and replaced only when the text changed.
 */
#include "install/SettingsFiles.h"

#include "common/SharedRules.h"
#include "install/FileWrite.h"
#include "server/model/DriverRefresh.h"
#include "server/model/ServerSettings.h"
#include "server/model/UpsSection.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <initializer_list>
#include <utility>
#include <vector>

namespace gw::install {
namespace {

using Section = std::pair<std::string, std::vector<std::string>>;

// Each section is its header line, its lines, then an empty line: {{"Driver",
// {"DriverFile=q1line"}}} gives "[Driver]\nDriverFile=q1line\n\n". Lines are taken as they stand,
// so a line break inside one would start another line.
std::string Sections(std::initializer_list<Section> sections) {
  std::string text;
  for (const auto& [name, lines] : sections) {
    text += "[" + name + "]\n";
    for (const std::string& line : lines) text += line + "\n";
    text += "\n";
  }
  return text;
}

struct FileInfo {
  const char* folder;
  const char* name;
};

// Server is handled after the switch so that every path returns, also for a value cast into the
// enum from outside its three names.
FileInfo InfoOf(SettingsFile file) {
  switch (file) {
    case SettingsFile::Client: return {"Client", "client.ini"};
    case SettingsFile::Shutdown: return {"Shutdown", "shutdown.ini"};
    case SettingsFile::Server: break;
  }
  return {"Server", "Server.ini"};
}

// The whole file; false with `failure` when it cannot be read (a link is not followed).
bool ReadClientIni(const std::string& path, std::string& text, CopyFailure& failure) {
  // O_NOFOLLOW makes the open fail when the last part of the path is a symbolic link, so a link in
  // place of client.ini is reported as an "open" failure and never read.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) {
    failure = {"open", errno};
    return false;
  }
  text.clear();
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    // A read cut short by a signal is tried again; any other error closes the file and returns the
    // step and errno in `failure`.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      failure = {"read", errno};
      ::close(fd);
      return false;
    }
    if (got == 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return true;
}

}  // namespace

DriverIdentity InstalledDriverIdentity(const std::string& target) {
  DriverIdentity identity;
  std::string named;
  if (ReadDriverSettings(SettingsFilePath(target, SettingsFile::Server), named) == 1 && !named.empty())
    identity.driver = named;
  // The name becomes part of a path below Drivers/, so a name IsPlainDriverName refuses comes back
  // without version or date, and no file is opened for it.
  if (!IsPlainDriverName(identity.driver)) return identity;
  std::string manufacturer, model, version, date;
  int type = 0;
  if (ReadUpsSection(target + "/Drivers/" + identity.driver + ".drv", manufacturer, model, version, date, type) == 1) {
    identity.version = version;
    identity.date = date;
  }
  return identity;
}

int InstalledListeningPort(const std::string& target) {
  // 63333 is the port the files below write; it stands when ReadApplicationSettings sets nothing,
  // since its result is not checked. systemId is read and not used.
  std::int32_t port = 63333;
  std::int16_t systemId = 0;
  ReadApplicationSettings(SettingsFilePath(target, SettingsFile::Server), port, systemId);
  return port;
}

std::string ClientIniText(const std::string& n, const DriverIdentity& driver, int port) {
  // Connect Port always comes first; with the default identity the section holds "Connect
  // Port=63333" and "Driver=q1line", as the empty version and date are left out.
  std::vector<std::string> system = {"Connect Port=" + std::to_string(port)};
  for (const auto& [key, value] : {std::pair{"Driver=", &driver.driver}, std::pair{"Version=", &driver.version},
                                   std::pair{"Date=", &driver.date}}) {
    // A value is one line: anything after a line break would become a key of its own.
    if (!value->empty() && value->find_first_of("\r\n") == std::string::npos) system.push_back(key + *value);
  }
  return Sections({
      {"Display", {"Summary=1"}},
      {"Application",
       {"Language List=English,EN,French,FR,German,GE,Spanish,SP", "Language=EN", "Server Name=" + n,
        "Date Format=65535"}},
      {"System List", {"Server0=" + n, "Desc0=Default Velmora User"}},
      {n, system},
  });
}

std::string ShutdownIniText(const std::string& n) {
  return Sections({
      {"Application",
       {"Language=EN", "Server=" + n, "Port=63333", "OnBatteryTime=30", "LowBatteryTime=180", "LowBatteryPercent=20",
        "ShutdownDelay=300", "MonitorMode=0"}},
  });
}

std::string ServerIniText(const std::string& n) {
  // q1line: a driver the installation ships, which the setup program then lets the
  // administrator change.
  return Sections({
      {"Driver", {"DriverFile=q1line"}},
      {"Communications", {"Port=COM2", "BaudRate=2400", "PollInterval=1000", "Baud=2400", "Delay=0"}},
      {"Application", {"Language=EN", "ListeningPort=63333", "DateFormat=MM/DD/YYYY", "SystemID=1"}},
      {"Logging",
       {"DataLogEnabled=1", "DataInterval=60", "DataArchivePeriod=0", "EventArchivePeriod=2",
        "NetworkServerName=" + n}},
  });
}

// The section [n] is the last header in the file that matches; keys match only as "Key=" at the
// very start of a line, so a line such as "Driver = x" stays untouched.
std::string ClientIniFollowingServer(const std::string& text, const std::string& n, const DriverIdentity& driver,
                                     int port) {
  // The keys the installation owns in its computer's section, in the order of a first file.
  std::vector<std::pair<std::string, std::string>> owned = {{"Connect Port", std::to_string(port)}};
  for (const auto& [key, value] : {std::pair{"Driver", &driver.driver}, std::pair{"Version", &driver.version},
                                   std::pair{"Date", &driver.date}}) {
    // A field holding a line break counts as empty here, so its line is dropped rather than
    // written, as is an empty field's line.
    owned.emplace_back(key, value->find_first_of("\r\n") == std::string::npos ? *value : std::string());
  }
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < text.size();) {
    const auto end = text.find('\n', start);
    lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end + 1 - start));
    start = end == std::string::npos ? text.size() : end + 1;
  }
  auto bare = [](const std::string& line) {
    std::string b = line;
    while (!b.empty() && (b.back() == '\n' || b.back() == '\r')) b.pop_back();
    return b;
  };
  std::size_t section = lines.size();
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (bare(lines[i]) == "[" + n + "]") section = i;
  // Without the section nothing is added: the text comes back unchanged, which CreateSettingsFile
  // then reports as Kept.
  if (section == lines.size()) return text;
  // Added lines take the header's ending: "[W]\r\n" gives "\r\n"; "[W]\n", or a header that ends
  // the file without a break, gives "\n".
  const std::string ending = lines[section].size() >= 2 && lines[section][lines[section].size() - 2] == '\r' ? "\r\n" : "\n";
  std::vector<bool> seen(owned.size(), false);
  std::vector<std::string> out(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(section) + 1);
  std::size_t i = section + 1;
  // It moves past each kept line with content and each rewritten line, so blank lines at the
  // section's end stay after the added keys, just before the next header.
  std::size_t lastContent = out.size();  // where lines missing from the section go
  for (; i < lines.size(); ++i) {
    const std::string line = bare(lines[i]);
    if (!line.empty() && line.front() == '[') break;
    bool replaced = false;
    for (std::size_t k = 0; k < owned.size(); ++k) {
      if (line.rfind(owned[k].first + "=", 0) != 0) continue;
      replaced = true;
      // The first copy of a key is rewritten and every later copy dropped; a key whose value is
      // empty loses all its copies.
      if (seen[k] || owned[k].second.empty()) break;  // a second copy, or a field now unknown: dropped
      seen[k] = true;
      // The line keeps its own ending; a line that ended the file without one gets the header's
      // ending, so nothing added later runs into it.
      const std::string lineEnding = lines[i].substr(line.size());
      out.push_back(owned[k].first + "=" + owned[k].second + (lineEnding.empty() ? ending : lineEnding));
      lastContent = out.size();
      break;
    }
    if (replaced) continue;
    out.push_back(lines[i]);
    if (!line.empty()) lastContent = out.size();
  }
  std::vector<std::string> missing;
  for (std::size_t k = 0; k < owned.size(); ++k)
    if (!seen[k] && !owned[k].second.empty()) missing.push_back(owned[k].first + "=" + owned[k].second + ending);
  // The last line of a file may lack its line break.
  if (!missing.empty() && lastContent > 0 && !out[lastContent - 1].empty() && out[lastContent - 1].back() != '\n')
    out[lastContent - 1] += ending;
  // Example: "[W]\nConnect Port=1\n\n[X]\n" with port 63333 and driver q1line: the port line is
  // rewritten, "Driver=q1line\n" goes in before the blank line, and "[X]\n" follows as it was.
  out.insert(out.begin() + static_cast<std::ptrdiff_t>(lastContent), missing.begin(), missing.end());
  out.insert(out.end(), lines.begin() + static_cast<std::ptrdiff_t>(i), lines.end());
  std::string result;
  for (const std::string& line : out) result += line;
  return result;
}

std::string SettingsFilePath(const std::string& target, SettingsFile file) {
  const FileInfo info = InfoOf(file);
  return target + "/" + info.folder + "/" + info.name;
}

std::string SettingsFileFailureText(const std::string& target, SettingsFile file) {
  const FileInfo info = InfoOf(file);
  return std::string("The Gridwarden installation was unable to create the file ") + info.name + " in the " + target +
         "/" + info.folder + " directory";
}

SettingsWrite CreateSettingsFile(const std::string& target, SettingsFile file,
                                 const std::optional<std::string>& computerName, CopyFailure& failure) {
  // The name becomes a section header and values of the files: a name that is not a plain host
  // name could break them, so it counts as none.
  if (!computerName || !IsPlainHostName(*computerName)) return SettingsWrite::NoComputerName;
  std::string text;
  switch (file) {
    case SettingsFile::Client:
      text = ClientIniText(*computerName, InstalledDriverIdentity(target), InstalledListeningPort(target));
      break;
    case SettingsFile::Shutdown: text = ShutdownIniText(*computerName); break;
    case SettingsFile::Server: text = ServerIniText(*computerName); break;
  }
  const std::string path = SettingsFilePath(target, file);
  // Only a file that was already there goes further, so a first installation never reaches the
  // update below.
  switch (WriteFileIfAbsent(path, text, 0644, failure)) {
    case FirstWrite::Written: return SettingsWrite::Written;
    case FirstWrite::AlreadyThere: break;
    case FirstWrite::Failed: return SettingsWrite::Failed;
  }
  if (file != SettingsFile::Client) return SettingsWrite::Kept;
  // The client connects to the server of its installation, whichever port and driver the
  // setup program chose since the file was written.
  std::string old;
  if (!ReadClientIni(path, old, failure)) return SettingsWrite::Failed;
  const std::string updated =
      ClientIniFollowingServer(old, *computerName, InstalledDriverIdentity(target), InstalledListeningPort(target));
  // Equal texts are not written again: a file that already names this port and driver stays as it
  // is.
  if (updated == old) return SettingsWrite::Kept;
  if ((failure = WriteFileReplacing(path, updated, 0644))) return SettingsWrite::Failed;
  return SettingsWrite::Updated;
}

}  // namespace gw::install
