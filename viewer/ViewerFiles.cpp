#include "viewer/ViewerFiles.h"

#include "platform/PrivateFolder.h"
#include "viewer/SaveWay.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace gw::viewer {
namespace {

// The file a save replaces: a symbolic link's target, so the link itself stays.
SaveResult Failure(SaveStage stage, int error) {
  SaveResult result;
  result.stage = stage;
  result.error = error;
  return result;
}

std::string ReplacementTarget(const std::string& path) {
  struct stat link;
  if (::lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return path;
  char resolved[PATH_MAX];
  if (::realpath(path.c_str(), resolved) == nullptr) return path;
  return resolved;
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

int ReadAll(int fd, std::string& bytes) {
  char buffer[1 << 16];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (got == 0) return 0;
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
}

// Puts `bytes` in place of everything the open file held; 0 or the errno of the step that failed.
int Overwrite(int fd, std::string_view bytes) {
  if (::lseek(fd, 0, SEEK_SET) != 0) return errno;
  if (const int error = WriteAll(fd, bytes)) return error;
  if (::ftruncate(fd, static_cast<off_t>(bytes.size())) != 0) return errno;
  return ::fsync(fd) == 0 ? 0 : errno;
}

std::string BaseName(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The old contents of `target` into a file of the user's cache folder, synced; its name there,
// or nullopt with errno set.
std::optional<std::string> KeepCopy(PrivateFolder& folder, const std::string& target, std::string_view old) {
  errno = 0;
  if (!folder.Open(UserCacheDirectory(), {"vledit"})) {
    if (errno == 0) errno = EACCES;
    return std::nullopt;
  }
  std::string name = BaseName(target) + "." + std::to_string(::getpid()) + ".old";
  const int fd = folder.CreateFile(name);
  if (fd < 0) return std::nullopt;
  int error = WriteAll(fd, old);
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error != 0) {
    folder.RemoveFile(name);
    errno = error;
    return std::nullopt;
  }
  return name;
}

// Whether the user may give a file the group `group`: the effective group or a supplementary one.
bool InGroup(gid_t group) {
  if (::getegid() == group) return true;
  const int count = ::getgroups(0, nullptr);
  if (count <= 0) return false;
  std::vector<gid_t> groups(static_cast<std::size_t>(count));
  const int got = ::getgroups(count, groups.data());
  return got > 0 && std::find(groups.begin(), groups.begin() + got, group) != groups.begin() + got;
}

// The file is written where it stands: its folder has no room for a temporary file of ours, or
// a new file there could not be its owner's.
SaveResult WriteInPlace(const std::string& target, std::string_view bytes) {
  const int fd = ::open(target.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return Failure(SaveStage::Copy, errno);
  std::string old;
  struct stat info;
  const int error = ::fstat(fd, &info) != 0 ? errno : !S_ISREG(info.st_mode) ? EINVAL : ReadAll(fd, old);
  if (error != 0) {
    ::close(fd);
    return Failure(SaveStage::Copy, error);
  }
  PrivateFolder folder;
  const std::optional<std::string> copy = KeepCopy(folder, target, old);
  if (!copy) {
    const int failed = errno;
    ::close(fd);
    return Failure(SaveStage::Copy, failed);
  }
  SaveResult result;
  // Room for the new contents first, so that the write cannot run out of it half-way (where the
  // file system can tell); without it nothing is written.
  if (!bytes.empty() && ::fallocate(fd, 0, 0, static_cast<off_t>(bytes.size())) != 0 && errno != EOPNOTSUPP) {
    result = Failure(SaveStage::Write, errno);
  } else if (const int failed = Overwrite(fd, bytes); failed != 0) {
    result = Failure(SaveStage::Write, failed);
    if (Overwrite(fd, old) != 0) result.keptCopy = folder.PathOf(*copy);
  }
  if (::close(fd) != 0 && result.Ok()) result = Failure(SaveStage::Write, errno);
  if (result.keptCopy.empty()) folder.RemoveFile(*copy);
  return result;
}

}  // namespace

std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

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
  const int error = ReadAll(fd, content);
  ::close(fd);
  if (error == 0) bytes = std::move(content);
  return error;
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
  if (path.empty()) return Failure(SaveStage::Open, ENOENT);
  const std::string target = ReplacementTarget(path);
  struct stat existing;
  const bool hadFile = ::stat(target.c_str(), &existing) == 0;
  if (hadFile && !S_ISREG(existing.st_mode)) {
    return Failure(SaveStage::Open, S_ISDIR(existing.st_mode) ? EISDIR : EINVAL);
  }

  SaveFacts facts;
  int openError = 0;
  if (hadFile) {
    // A file its user may not write is refused, though its folder would let it be replaced.
    const int probe = ::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK);
    if (probe < 0) openError = errno;
    else ::close(probe);
    facts.fileExists = true;
    facts.fileWritable = probe >= 0;
    facts.fileOwner = existing.st_uid;
    facts.userInFileGroup = InGroup(existing.st_gid);
    facts.links = existing.st_nlink;
  }
  facts.folderWritable = ::faccessat(AT_FDCWD, DirectoryOf(target).c_str(), W_OK | X_OK, AT_EACCESS) == 0;
  facts.user = ::geteuid();
  switch (ChooseSaveWay(facts)) {
    case SaveWay::Refuse: return Failure(SaveStage::Open, openError);
    case SaveWay::InPlace: return WriteInPlace(target, bytes);
    case SaveWay::Replace: break;
  }

  std::string temporary = DirectoryOf(target) + "/.vledit-XXXXXX";
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    if (hadFile && (error == EACCES || error == EPERM)) return WriteInPlace(target, bytes);
    return Failure(SaveStage::Open, error);
  }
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
    return Failure(SaveStage::Write, error);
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
