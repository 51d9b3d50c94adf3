#include "SystemService.h"

#include "server/engine/SerialPort.h"
#include "server/model/ServerSettings.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string_view>

namespace {

std::string Trimmed(std::string text) {
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

// One path for a device: the file it names when it exists (a link such as /dev/serial/by-id/...
// and the tty it points at are one UPS), else the path made plain.
std::string SameDevicePath(const std::string& path) {
  std::error_code error;
  const std::filesystem::path canonical = std::filesystem::canonical(path, error);
  if (!error) return canonical.string();
  return std::filesystem::path(path).lexically_normal().string();
}

std::string SystemRoot() {
  const char* root = std::getenv("GRIDWARDEN_SYSTEM_ROOT");
  std::string prefix = root != nullptr ? root : "";
  while (!prefix.empty() && prefix.back() == '/') prefix.pop_back();
  return prefix;
}

}  // namespace

std::string SystemServiceUnitPath() { return SystemRoot() + "/etc/systemd/system/" + kSystemServiceUnit; }

std::optional<CSystemService> InstalledSystemService(const std::string& unitPath, const std::string& runRoot) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(unitPath, error)) return std::nullopt;
  CSystemService service;
  service.unitPath = unitPath;
  std::string runtimeFolder;
  std::ifstream unit(unitPath);
  for (std::string line; std::getline(unit, line);) {
    line = Trimmed(line);
    constexpr std::string_view kKey = "WorkingDirectory=";
    constexpr std::string_view kRuntimeKey = "RuntimeDirectory=";
    if (line.rfind(kKey, 0) == 0) service.serverFolder = Trimmed(line.substr(kKey.size()));
    // A list of names; the first is enough to see the service's.
    if (line.rfind(kRuntimeKey, 0) == 0) {
      const std::string names = Trimmed(line.substr(kRuntimeKey.size()));
      runtimeFolder = names.substr(0, names.find_first_of(" \t"));
    }
  }
  // "-/path": the manager's "may be missing" mark.
  if (!service.serverFolder.empty() && service.serverFolder.front() == '-') service.serverFolder.erase(0, 1);
  if (!service.serverFolder.empty() && service.serverFolder.front() == '/') {
    std::string port;
    std::int32_t baud = 0, poll = 0, delay = 0;
    if (ReadCommunicationsSettings(service.serverFolder + "/Server.ini", port, baud, poll, delay) == 1) {
      service.port = port;
    }
  }
  // Enabled: linked from a "<target>.wants" or "<target>.requires" folder of the unit's own.
  const std::filesystem::path folder = std::filesystem::path(unitPath).parent_path();
  const std::string name = std::filesystem::path(unitPath).filename().string();
  for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
    const std::string linkFolder = entry->path().filename().string();
    const bool wants = linkFolder.ends_with(".wants") || linkFolder.ends_with(".requires");
    std::error_code linkError;
    if (wants && std::filesystem::is_symlink(entry->path() / name, linkError)) {
      service.enabled = true;
      break;
    }
  }
  // Active: its runtime folder is there. A name that climbs out of the run folder is no unit's.
  if (!runtimeFolder.empty() && runtimeFolder.find("..") == std::string::npos) {
    const std::string run = runRoot.empty() ? SystemRoot() + "/run" : runRoot;
    service.active = std::filesystem::is_directory(run + "/" + runtimeFolder, error);
  }
  return service;
}

std::string SystemServiceWatchRefusal(const std::optional<CSystemService>& service, const std::string& devicePath,
                                      uid_t uid) {
  if (!service || uid == 0 || !(service->enabled || service->active)) return {};
  if (!service->port.empty() && SameDevicePath(SerialDevicePath(service->port)) != SameDevicePath(devicePath)) return {};
  return "the UPS on " + devicePath + " is watched by the system's service " + kSystemServiceUnit + " (" +
         service->unitPath + "), whose server shuts the machine down at the end of a power failure; this server " +
         "runs as a plain user (uid " + std::to_string(uid) + ") and leaves the UPS to it.";
}
