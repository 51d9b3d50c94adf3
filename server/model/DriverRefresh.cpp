#include "server/model/DriverRefresh.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>

#include "platform/Paths.h"
#include "platform/TextFile.h"
#include "server/model/DataLogRetirement.h"
#include "server/model/IniSectionReader.h"
#include "server/model/UpsSection.h"

namespace {

// The Version of a driver file or configuration; false (and an empty version) when its [UPS]
// section cannot be read (missing file, no section).
bool ReadVersion(const std::string& path, std::string& version) {
  std::string manufacturer, model, date;
  int type = 0;
  version.clear();
  return ReadUpsSection(path, manufacturer, model, version, date, type) == 1;
}

// Renames `path` to "<path>.too-large", or "<path>.too-large.<n>" when that is taken, never
// replacing a file. The new path, or "" when it could not be renamed.
std::string KeepAside(const std::string& path) {
  for (int n = 0; n < 100; ++n) {
    const std::string aside = path + ".too-large" + (n == 0 ? std::string() : "." + std::to_string(n));
    if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0) return aside;
    if (errno != EEXIST) break;
  }
  return {};
}

}  // namespace

std::string DriverFilePath(const std::string& stem) {
  return gw::ResolvePath("../Drivers/" + stem + ".drv");
}

std::string DriverConfigurationPath(const std::string& stem) {
  return gw::ResolvePath(stem + "/" + stem + ".DRC");
}

bool IsPlainDriverName(const std::string& stem) {
  if (stem.empty() || stem == "." || stem == "..") return false;
  for (const char c : stem) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '/' || c == '\\' || byte < 0x20 || byte == 0x7f) return false;
  }
  return true;
}

int CompareVersionTexts(const std::string& a, const std::string& b) {
  const std::size_t common = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < common; ++i) {
    const auto x = static_cast<unsigned char>(a[i]);
    const auto y = static_cast<unsigned char>(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

CDriverRefresh RefreshDriverConfiguration(const std::string& stem) {
  CDriverRefresh result;
  if (!IsPlainDriverName(stem)) return result;

  // The driver's folder may exist already; any other failure shows in the copy below.
  ::mkdir(gw::ResolvePath(stem).c_str(), 0755);

  const std::string driverPath = DriverFilePath(stem);
  const std::string configurationPath = DriverConfigurationPath(stem);
  std::string driverVersion;
  std::string configurationVersion;  // stays empty when the configuration cannot be read
  ReadVersion(driverPath, driverVersion);
  const bool configurationReadable = ReadVersion(configurationPath, configurationVersion);
  const bool driverIsNewer = CompareVersionTexts(driverVersion, configurationVersion) > 0;
  if (configurationReadable && !driverIsNewer) return result;

  std::string content;
  if (!gw::ReadTextFile(driverPath, content, kMaxSettingsFileBytes)) return result;
  // A configuration too large to be read still holds the site's settings: it is kept aside under
  // a name of its own, never overwritten, and the fresh copy takes its place.
  result.refusal = SettingsFileSizeRefusal(configurationPath);
  if (!result.refusal.empty()) {
    result.keptAside = KeepAside(configurationPath);
    if (result.keptAside.empty()) return result;
  }
  if (!gw::ReplaceFileAtomically(configurationPath, content)) return result;
  result.copied = true;
  if (driverIsNewer) {
    RetireDataLogs(stem);
    result.logsRetired = true;
  }
  return result;
}
