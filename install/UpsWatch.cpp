#include "install/UpsWatch.h"

#include "install/DesktopObjects.h"
#include "install/SettingsFiles.h"
#include "platform/LockHolder.h"
#include "server/model/ServerSettings.h"

#include <sys/stat.h>

#include <cctype>
#include <cstdint>

namespace gw::install {

std::string UpsDevicePath(const std::string& portName) {
  if (portName.size() == 4 && std::toupper(static_cast<unsigned char>(portName[0])) == 'C' &&
      std::toupper(static_cast<unsigned char>(portName[1])) == 'O' &&
      std::toupper(static_cast<unsigned char>(portName[2])) == 'M' && portName[3] >= '1' && portName[3] <= '4')
    return std::string("/dev/ttyS") + static_cast<char>(portName[3] - 1);
  return portName;
}

std::string ServiceUpsWatchGap(const std::string& target, const std::string& procRoot) {
  std::string portName;
  std::int32_t baud = 0, poll = 0, delay = 0;
  ReadCommunicationsSettings(SettingsFilePath(target, SettingsFile::Server), portName, baud, poll, delay);
  const std::string device = UpsDevicePath(portName);
  const std::string port = "the UPS port " + portName + " (" + device + ")";
  struct stat info {};
  if (device.empty() || ::stat(device.c_str(), &info) != 0)
    return port + " is not there: the service's server waits for its device";
  const pid_t holder = FlockHolder(device, procRoot + "/locks");
  if (holder > 0 && ServiceUnitOf(holder, procRoot) == kServerUnitName) return {};
  if (holder > 0) {
    const std::string who = HolderDescription(holder, procRoot);
    return port + " is held by " + (who.empty() ? "process " + std::to_string(holder) + "." : who) +
           " The service's server cannot watch it";
  }
  return port + " is not held by the service's server";
}

}  // namespace gw::install
