#include "RuntimeDir.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace gw {
namespace {

// Creates `path` 0700 when missing and accepts it only when it is a real folder that this
// user owns and nobody else may write to: in a shared /tmp another user could have made it first.
// Answers "" when it is usable, else what failed.
std::string EnsurePrivateDirectory(const std::string& path) {
  const auto error = [](const char* call) { return std::string(" (") + call + ": " + std::strerror(errno) + ")"; };
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return "cannot make the folder " + path + error("mkdir");
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return "cannot examine the folder " + path + error("lstat");
  if (!S_ISDIR(st.st_mode)) return path + " is not a folder";
  if (st.st_uid != ::geteuid()) return "the folder " + path + " belongs to another user";
  if ((st.st_mode & 077) != 0 && ::chmod(path.c_str(), 0700) != 0) {
    return "cannot make the folder " + path + " private" + error("chmod");
  }
  return {};
}

}  // namespace

std::string RuntimeDirectory(std::string* why) {
  const char* xdg = std::getenv("XDG_RUNTIME_DIR");
  // Only an absolute XDG_RUNTIME_DIR counts; a relative one would depend on the current directory.
  const std::string path = (xdg && xdg[0] == '/') ? std::string(xdg) + "/gridwarden"
                                                  : "/tmp/gridwarden-" + std::to_string(::geteuid());
  const std::string failure = EnsurePrivateDirectory(path);
  if (why) *why = failure;
  return failure.empty() ? path : std::string();
}

}  // namespace gw
