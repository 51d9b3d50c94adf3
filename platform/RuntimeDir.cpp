#include "RuntimeDir.h"

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace gw {
namespace {

// Creates `path` 0700 when missing and accepts it only when it is a real folder that this
// user owns and nobody else may write to: in a shared /tmp another user could have made it first.
bool EnsurePrivateDirectory(const std::string& path) {
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return false;
  if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return false;
  if ((st.st_mode & 077) != 0 && ::chmod(path.c_str(), 0700) != 0) return false;
  return true;
}

}  // namespace

std::string RuntimeDirectory() {
  const char* xdg = std::getenv("XDG_RUNTIME_DIR");
  // Only an absolute XDG_RUNTIME_DIR counts; a relative one would depend on the current directory.
  const std::string path = (xdg && xdg[0] == '/') ? std::string(xdg) + "/gridwarden"
                                                  : "/tmp/gridwarden-" + std::to_string(::geteuid());
  return EnsurePrivateDirectory(path) ? path : std::string();
}

}  // namespace gw
