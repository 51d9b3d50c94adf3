#include "server/model/DataLogRetirement.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/Paths.h"
#include "server/model/IniSectionReader.h"

namespace {

// "*.dat" as a file system that ignores letter case matches it.
bool IsDataLogName(const std::string& name) {
  return name.size() >= 4 && IniUpper(std::string_view(name).substr(name.size() - 4)) == ".DAT";
}

}  // namespace

int RetireDataLogs(const std::string& driverFile) {
  const std::string folder = gw::ResolvePath(driverFile + "/Data");
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return 0;
  std::vector<std::string> logs;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (!IsDataLogName(name)) continue;
    struct stat st;
    const std::string path = folder + "/" + name;
    if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) logs.push_back(path);
  }
  ::closedir(dir);
  std::sort(logs.begin(), logs.end());

  for (const std::string& path : logs) {
    const std::string retired = path.substr(0, path.size() - 4) + ".odt";
    // rename replaces an older retired log of that name in one step, so neither is ever lost
    // half-way; a log that cannot be renamed simply stays a data log.
    (void)std::rename(path.c_str(), retired.c_str());
  }
  return logs.empty() ? 0 : 1;
}
