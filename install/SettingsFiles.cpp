#include "install/SettingsFiles.h"

#include "common/SharedRules.h"
#include "install/FileWrite.h"
#include "server/model/DriverRefresh.h"
#include "server/model/ServerSettings.h"
#include "server/model/UpsSection.h"

#include <initializer_list>
#include <utility>
#include <vector>

namespace gw::install {
namespace {

using Section = std::pair<std::string, std::vector<std::string>>;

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

FileInfo InfoOf(SettingsFile file) {
  switch (file) {
    case SettingsFile::Client: return {"Client", "client.ini"};
    case SettingsFile::Shutdown: return {"Shutdown", "shutdown.ini"};
    case SettingsFile::Server: break;
  }
  return {"Server", "Server.ini"};
}

}  // namespace

DriverIdentity InstalledDriverIdentity(const std::string& target) {
  DriverIdentity identity;
  std::string named;
  if (ReadDriverSettings(SettingsFilePath(target, SettingsFile::Server), named) == 1 && !named.empty())
    identity.driver = named;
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
  std::int32_t port = 63333;
  std::int16_t systemId = 0;
  ReadApplicationSettings(SettingsFilePath(target, SettingsFile::Server), port, systemId);
  return port;
}

std::string ClientIniText(const std::string& n, const DriverIdentity& driver, int port) {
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
  switch (WriteFileIfAbsent(SettingsFilePath(target, file), text, 0644, failure)) {
    case FirstWrite::Written: return SettingsWrite::Written;
    case FirstWrite::AlreadyThere: return SettingsWrite::Kept;
    case FirstWrite::Failed: break;
  }
  return SettingsWrite::Failed;
}

}  // namespace gw::install
