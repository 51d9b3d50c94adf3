#include "TemporaryLeftovers.h"

#include "Paths.h"

#include <cstdlib>
#include <dirent.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace gw {
namespace {

// The writer's pid in a temporary's name, or 0 when the name is no temporary of `file`.
long WriterPid(const std::string& name, const std::string& file) {
  const std::string prefix = "." + file + ".tmp-";
  if (name.compare(0, prefix.size(), prefix) != 0) return 0;
  const char* digits = name.c_str() + prefix.size();
  char* end = nullptr;
  const long pid = std::strtol(digits, &end, 10);
  if (end == digits || *end != '-' || pid <= 0) return 0;
  return pid;
}

bool ProcessRuns(long pid) {
  struct stat info;
  return ::stat(("/proc/" + std::to_string(pid)).c_str(), &info) == 0;
}

}  // namespace

int RemoveLeftoverTemporaries(const std::string& path) {
  const SplitPath split = SplitDirectory(path);
  if (split.file.empty()) return 0;
  const std::string directory = split.directory.empty() ? "." : split.directory;
  std::unique_ptr<DIR, int (*)(DIR*)> folder(::opendir(directory.c_str()), ::closedir);
  if (!folder) return 0;
  const long self = static_cast<long>(::getpid());
  int removed = 0;
  while (const dirent* entry = ::readdir(folder.get())) {
    const std::string name = entry->d_name;
    const long pid = WriterPid(name, split.file);
    if (pid == 0 || (pid != self && ProcessRuns(pid))) continue;
    const std::string leftover = directory == "/" ? "/" + name : directory + "/" + name;
    struct stat info;
    // Only plain files: a folder or a link of that name is none of ours.
    if (::lstat(leftover.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    if (::unlink(leftover.c_str()) == 0) ++removed;
  }
  return removed;
}

}  // namespace gw
