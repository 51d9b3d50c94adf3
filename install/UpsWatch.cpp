/*
 * Decides whether the installation's UPS port is held by the right server. The port name is read
 * from the installation's Server.ini and turned into a device path. The lock table below procRoot
 * names the process holding the device's flock. Each public function passes a test that decides
 * whether that process counts.
 */
#include "install/UpsWatch.h"

#include "install/DesktopObjects.h"
#include "install/SettingsFiles.h"
#include "platform/LockHolder.h"
#include "server/model/ServerSettings.h"

#include <sys/stat.h>

#include <cctype>
#include <cstdint>
#include <functional>

namespace gw::install {

std::string UpsDevicePath(const std::string& portName) {
  // The letters match in any case, and only the digits 1 to 4 do: "com3" gives "/dev/ttyS2" ('3'
  // minus one). "COM5", "" or a path such as "/dev/ttyUSB0" come back unchanged.
  if (portName.size() == 4 && std::toupper(static_cast<unsigned char>(portName[0])) == 'C' &&
      std::toupper(static_cast<unsigned char>(portName[1])) == 'O' &&
      std::toupper(static_cast<unsigned char>(portName[2])) == 'M' && portName[3] >= '1' && portName[3] <= '4')
    return std::string("/dev/ttyS") + static_cast<char>(portName[3] - 1);
  return portName;
}

namespace {

// "" when a process `watches` accepts holds the UPS port of the installation, else why not (the
// server that should is called `whose`).
std::string UpsWatchGap(const std::string& target, const std::function<bool(pid_t)>& watches, const std::string& whose,
                        const std::string& procRoot) {
  std::string portName;
  std::int32_t baud = 0, poll = 0, delay = 0;
  ReadCommunicationsSettings(SettingsFilePath(target, SettingsFile::Server), portName, baud, poll, delay);
  const std::string device = UpsDevicePath(portName);
  const std::string port = "the UPS port " + portName + " (" + device + ")";
  struct stat info {};
  // An empty port name gives an empty device, which is reported as missing, like a device stat
  // cannot find.
  if (device.empty() || ::stat(device.c_str(), &info) != 0)
    return port + " is not there: " + whose + " waits for its device";
  const pid_t holder = FlockHolder(device, procRoot + "/locks");
  if (holder > 0 && watches(holder)) return {};
  if (holder > 0) {
    const std::string who = HolderDescription(holder, procRoot);
    std::string whom = whose;
    // `whose` starts a new sentence here, so its first letter is raised: "the service's server"
    // becomes "The service's server cannot watch it". A holder without a description is named as
    // "process 77.".
    if (!whom.empty()) whom[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(whom[0])));
    return port + " is held by " + (who.empty() ? "process " + std::to_string(holder) + "." : who) + " " + whom +
           " cannot watch it";
  }
  return port + " is not held by " + whose;
}

}  // namespace

std::string ServiceUpsWatchGap(const std::string& target, const std::string& procRoot) {
  return UpsWatchGap(
      target, [&](pid_t holder) { return ServiceUnitOf(holder, procRoot) == kServerUnitName; }, "the service's server",
      procRoot);
}

std::string ProgramUpsWatchGap(const std::string& target, pid_t server, const std::string& procRoot) {
  return UpsWatchGap(
      target,
      [&](pid_t holder) { return holder == server || ServiceUnitOf(holder, procRoot) == kServerUnitName; },
      "the Gridwarden Server", procRoot);
}

}  // namespace gw::install
