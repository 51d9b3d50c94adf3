/*
 * Makes and opens the user's private folders and files through open directory descriptors.
 * MakePrivateFolders creates a base path from the top down, each new folder 0700.
 * PrivateFolder::Open then walks each name below the base with mkdirat and openat, holding only
 * the descriptor of the current level and checking its owner and mode, and stores the last
 * descriptor and path. CreateFile, OpenFile and RemoveFile act on bare names relative to that
 * stored descriptor, so they need a successful Open first and fail with EBADF (or false) before
 * it.
 */
#include "PrivateFolder.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace gw {
namespace {

// Formats errno as it stands at the call, for example "cannot open the folder /x (open: No such
// file or directory)". This is why several error paths in Open build the text before closing a
// descriptor.
std::string Failure(const std::string& what, const std::string& path, const char* call) {
  return what + " " + path + " (" + call + ": " + std::strerror(errno) + ")";
}

std::string HomeFolder() {
  // HOME counts only when it is absolute. Otherwise the password entry of the effective user gives
  // the folder, and "" means neither was found.
  if (const char* home = std::getenv("HOME"); home && home[0] == '/') return home;
  passwd entry;
  passwd* found = nullptr;
  char buffer[4096];
  if (::getpwuid_r(::geteuid(), &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_dir) {
    return found->pw_dir;
  }
  return {};
}

// A name that stays inside its folder: no "/", not "." or "..", no NUL.
bool IsNameInFolder(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

}  // namespace

// Works from the top down by recursion. For "/a/b" with neither present, stat fails, the call for
// "/a" makes /a, and then /a/b is made.
int MakePrivateFolders(const std::string& path) {
  if (path.empty()) return 0;
  struct stat st;
  // Anything that exists ends the call here: a folder succeeds with its mode untouched, anything
  // else gives ENOTDIR.
  if (::stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
  const std::size_t slash = path.find_last_of('/');
  // slash > 0 stops before the root, so "/a" has no parent to make.
  if (slash != std::string::npos && slash > 0) {
    if (const int error = MakePrivateFolders(path.substr(0, slash))) return error;
  }
  // mkdir's mode passes the umask, which can only take bits away from 0700.
  if (::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST) return 0;
  // Reached only when mkdir failed with something other than EEXIST. EEXIST counts as made because
  // the folder may appear between the stat and the mkdir.
  return errno;
}

std::string UserCacheDirectory() {
  if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache && cache[0] == '/') {
    return std::string(cache) + "/gridwarden";
  }
  const std::string home = HomeFolder();
  if (home.empty()) return {};
  return home + "/.cache/gridwarden";
}

PrivateFolder::~PrivateFolder() { Close(); }

// Resets to -1 and an empty path, so repeated calls and the destructor after a Close do nothing
// more.
void PrivateFolder::Close() {
  if (m_fd >= 0) ::close(m_fd);
  m_fd = -1;
  m_path.clear();
}

bool PrivateFolder::Open(const std::string& base, const std::vector<std::string>& below, std::string* why) {
  // Closing first means a failed Open leaves the object closed, since the new descriptor stays
  // local until every level has succeeded.
  Close();
  std::string failure;
  const auto fail = [&](std::string text) {
    if (why) *why = std::move(text);
    return false;
  };
  if (base.empty() || base[0] != '/') return fail("no folder for private files");
  if (const int error = MakePrivateFolders(base)) {
    errno = error;
    return fail(Failure("cannot make the folder", base, "mkdir"));
  }
  int fd = ::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return fail(Failure("cannot open the folder", base, "open"));
  std::string path = base;
  for (std::size_t i = 0; i < below.size(); ++i) {
    const std::string& name = below[i];
    // The path grows before the name is checked, so the error text names the rejected entry.
    path += "/" + name;
    if (!IsNameInFolder(name)) {
      ::close(fd);
      errno = EINVAL;
      return fail(Failure("cannot use the folder", path, "name"));
    }
    // EEXIST is accepted: an existing entry is then opened and checked below rather than assumed
    // to be a folder.
    if (::mkdirat(fd, name.c_str(), 0700) != 0 && errno != EEXIST) {
      const std::string text = Failure("cannot make the folder", path, "mkdir");
      ::close(fd);
      return fail(text);
    }
    // O_NOFOLLOW makes a symbolic link at this name fail to open, and O_DIRECTORY refuses anything
    // that is not a folder. The parent descriptor is closed either way, so only one is held at a
    // time.
    const int next = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    ::close(fd);
    if (next < 0) return fail(Failure("cannot open the folder", path, "open"));
    fd = next;
    struct stat st;
    if (::fstat(fd, &st) != 0) {
      const std::string text = Failure("cannot examine the folder", path, "fstat");
      ::close(fd);
      return fail(text);
    }
    // Ownership is checked on the opened descriptor rather than the path, so a swap of the path
    // after the open cannot change what is used.
    if (st.st_uid != ::geteuid()) {
      ::close(fd);
      return fail("the folder " + path + " belongs to another user");
    }
    // Only the last folder is tightened, and only when any group or other bit is set. Folders
    // between it and the base keep their mode once they are found to be this user's.
    if (i + 1 == below.size() && (st.st_mode & 077) != 0 && ::fchmod(fd, 0700) != 0) {
      const std::string text = Failure("cannot make the folder", path, "chmod");
      ::close(fd);
      return fail(text);
    }
  }
  m_fd = fd;
  m_path = path;
  if (why) why->clear();
  return true;
}

std::string PrivateFolder::PathOf(std::string_view name) const { return m_path + "/" + std::string(name); }

int PrivateFolder::CreateFile(std::string_view name) const {
  if (m_fd < 0) {
    errno = EBADF;
    return -1;
  }
  // The name check keeps every file directly in the folder: a slash, "." or ".." never reaches
  // openat.
  if (!IsNameInFolder(name)) {
    errno = EINVAL;
    return -1;
  }
  const std::string file(name);
  // O_TRUNC empties an existing file, which keeps its own mode; 0600, less the umask, applies only
  // to a new file.
  return ::openat(m_fd, file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
}

int PrivateFolder::OpenFile(std::string_view name) const {
  if (m_fd < 0) {
    errno = EBADF;
    return -1;
  }
  if (!IsNameInFolder(name)) {
    errno = EINVAL;
    return -1;
  }
  const std::string file(name);
  return ::openat(m_fd, file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
}

bool PrivateFolder::RemoveFile(std::string_view name) const {
  if (m_fd < 0 || !IsNameInFolder(name)) return false;
  const std::string file(name);
  // ENOENT counts as success, so removing an absent file returns true.
  return ::unlinkat(m_fd, file.c_str(), 0) == 0 || errno == ENOENT;
}

}  // namespace gw
