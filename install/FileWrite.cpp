/*
 * Writes a file's whole content to a temporary file beside the target, then puts it in place at
 * once. WriteTemporary makes a uniquely named file, writes every byte, sets the mode, syncs and
 * closes it, and deletes it again on any failure. WriteFileReplacing renames it over the target.
 * WriteFileIfAbsent hard-links it to the target's name instead. Both sync the parent folder only
 * after success.
 */
#include "install/FileWrite.h"

#include "platform/Paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace gw::install {
namespace {

// Must run right after the failing call, before errno changes; a zero errno becomes EIO, so no
// failure carries code 0.
CopyFailure Fail(const char* call) { return {call, errno != 0 ? errno : EIO}; }

// A synced temporary file beside `path` holding `content`; its name in `temporary`.
CopyFailure WriteTemporary(const std::string& path, std::string_view content, unsigned mode,
                           std::string& temporary) {
  // mkostemp fills in the X's in place; the same folder keeps rename and link on one filesystem.
  temporary = path + ".gwinst-XXXXXX";
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) {
    temporary.clear();
    return Fail("open");
  }
  CopyFailure failure;
  std::size_t written = 0;
  while (written < content.size()) {
    const ssize_t n = ::write(fd, content.data() + written, content.size() - written);
    if (n < 0 && errno == EINTR) continue;
    // A write of zero bytes counts as a failure, so the loop cannot spin.
    if (n <= 0) {
      failure = Fail("write");
      break;
    }
    written += static_cast<std::size_t>(n);
  }
  if (!failure && ::fchmod(fd, static_cast<mode_t>(mode)) != 0) failure = Fail("chmod");
  if (!failure && ::fsync(fd) != 0) failure = Fail("fsync");
  // Close runs even after a failure, so the descriptor is not leaked; its error counts only when
  // nothing failed before.
  if (::close(fd) != 0 && !failure) failure = Fail("close");
  if (failure) {
    ::unlink(temporary.c_str());
    temporary.clear();
  }
  return failure;
}

void SyncFolderOf(const std::string& path) {
  const std::string folder = SplitDirectory(path).directory;
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // Errors here are ignored: the file's own data is already synced.
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

CopyFailure WriteFileReplacing(const std::string& path, std::string_view content, unsigned mode) {
  std::string temporary;
  if (CopyFailure failure = WriteTemporary(path, content, mode, temporary)) return failure;
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    // errno is captured before unlink can overwrite it.
    const CopyFailure failure = Fail("rename");
    ::unlink(temporary.c_str());
    return failure;
  }
  SyncFolderOf(path);
  return {};
}

FirstWrite WriteFileIfAbsent(const std::string& path, std::string_view content, unsigned mode,
                             CopyFailure& failure) {
  struct stat existing;
  // lstat makes even a dangling symlink count as present.
  if (::lstat(path.c_str(), &existing) == 0) return FirstWrite::AlreadyThere;
  std::string temporary;
  if ((failure = WriteTemporary(path, content, mode, temporary))) return FirstWrite::Failed;
  // link() takes the name only when it is free, whoever else is writing.
  const bool linked = ::link(temporary.c_str(), path.c_str()) == 0;
  // Saved before unlink, which may reset errno.
  const int linkError = errno;
  ::unlink(temporary.c_str());
  if (!linked) {
    if (linkError == EEXIST) return FirstWrite::AlreadyThere;
    failure = {"link", linkError};
    return FirstWrite::Failed;
  }
  SyncFolderOf(path);
  return FirstWrite::Written;
}

}  // namespace gw::install
