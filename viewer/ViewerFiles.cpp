#include "viewer/ViewerFiles.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace gw::viewer {
namespace {

// The file a save replaces: a symbolic link's target, so the link itself stays.
std::string ReplacementTarget(const std::string& path) {
  struct stat link;
  if (::lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return path;
  char resolved[PATH_MAX];
  if (::realpath(path.c_str(), resolved) == nullptr) return path;
  return resolved;
}

std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

int WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t wrote = ::write(fd, bytes.data(), bytes.size());
    if (wrote < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes.remove_prefix(static_cast<std::size_t>(wrote));
  }
  return 0;
}

}  // namespace

int ReadWholeFile(const std::string& path, std::string& bytes) {
  // Without O_NONBLOCK a FIFO without a writer would block the open for ever.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return errno;
  std::string content;
  struct stat info;
  if (::fstat(fd, &info) != 0) {
    const int error = errno;
    ::close(fd);
    return error;
  }
  // Only a regular file is a text to read whole: a FIFO, a socket or a device may never end.
  if (!S_ISREG(info.st_mode)) {
    ::close(fd);
    return S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
  }
  if (info.st_size > 0) content.reserve(static_cast<std::size_t>(info.st_size));
  char buffer[1 << 16];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      ::close(fd);
      return error;
    }
    if (got == 0) break;
    content.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  bytes = std::move(content);
  return 0;
}

int QueryFileExists(const std::string& path, bool& exists) {
  struct stat info;
  if (::stat(path.c_str(), &info) == 0) {
    exists = true;
    return 0;
  }
  if (errno == ENOENT) {
    exists = false;
    return 0;
  }
  return errno;
}

SaveResult ReplaceFileContents(const std::string& path, std::string_view bytes) {
  if (path.empty()) return {SaveStage::Open, ENOENT};
  const std::string target = ReplacementTarget(path);
  struct stat existing;
  const bool hadFile = ::stat(target.c_str(), &existing) == 0;
  if (hadFile && !S_ISREG(existing.st_mode)) return {SaveStage::Open, S_ISDIR(existing.st_mode) ? EISDIR : EINVAL};

  std::string temporary = DirectoryOf(target) + "/.vledit-XXXXXX";
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return {SaveStage::Open, errno};
  int error = 0;
  if (hadFile) {
    // Keep the owner where we may, and the permissions.
    if (existing.st_uid != ::geteuid() || existing.st_gid != ::getegid()) {
      (void)::fchown(fd, existing.st_uid, existing.st_gid);
    }
    if (::fchmod(fd, existing.st_mode & 07777) != 0) error = errno;
  } else {
    // The umask can only be read by setting it; the viewer does so on its one GUI thread.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    if (::fchmod(fd, 0666 & ~mask) != 0) error = errno;
  }
  if (error == 0) error = WriteAll(fd, bytes);
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && ::rename(temporary.c_str(), target.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(temporary.c_str());
    return {SaveStage::Write, error};
  }
  // The new contents are in place; syncing the folder makes the rename survive a crash.
  const int dir = ::open(DirectoryOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    (void)::fsync(dir);
    ::close(dir);
  }
  return {};
}

}  // namespace gw::viewer
