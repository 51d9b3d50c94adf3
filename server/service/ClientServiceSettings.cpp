/*
 * Fills the client service's settings from the [Application] section of the ini file, then copies
 * the per-address cap and the hello time-out from the server limits read from the same file.
 */
#include "ClientServiceSettings.h"

#include "server/model/IniSectionReader.h"
#include "server/model/ServerSettings.h"

int ReadClientServiceSettings(const std::string& path, ClientServiceSettings& settings) {
  CIniSection section;
  if (!ReadIniSection(path, "Application", section)) return 0;
  if (const std::string* value = section.Value("MaxConnections")) {
    const int cap = LenientInt(*value);
    if (cap >= 1) settings.maxConnections = cap;
  }
  if (const std::string* value = section.Value("SharedMemoryGroup")) settings.sharedMemoryGroup = *value;
  CServerLimits limits;
  ReadServerLimits(path, limits);
  settings.maxConnectionsPerAddress = limits.maxConnectionsPerAddress;
  // Whole seconds become the setting's milliseconds: HelloTimeout=5 gives 5000 ms.
  settings.helloTimeout = std::chrono::seconds(limits.helloTimeoutSeconds);
  return 1;
}
