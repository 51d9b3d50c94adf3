/*
 * Lets the system service's server announce the UPS it watches, and lets a plain user's server
 * find that out. Publish writes the pid and device into a record file under an open-file write
 * lock, held until the descriptor closes. RunningSystemService believes the record only while that
 * lock is held. SystemServiceWatchRefusal compares the two devices after resolving both paths.
 */
#include "SystemService.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// One path for a device: the file it names when it exists (a link such as /dev/serial/by-id/...
// and the tty it points at are one UPS), else the path made plain.
std::string SameDevicePath(const std::string& path) {
  std::error_code error;
  const std::filesystem::path canonical = std::filesystem::canonical(path, error);
  // Resolving links makes /dev/serial/by-id/... equal to its tty; a path that does not exist is
  // only normalised, so /dev//ttyS0 becomes /dev/ttyS0.
  if (!error) return canonical.string();
  return std::filesystem::path(path).lexically_normal().string();
}

std::string SystemRoot() {
  const char* root = std::getenv("GRIDWARDEN_SYSTEM_ROOT");
  std::string prefix = root != nullptr ? root : "";
  while (!prefix.empty() && prefix.back() == '/') prefix.pop_back();
  // Trailing slashes are dropped so no double slash comes before /run; when the variable is unset
  // the prefix is empty.
  return prefix;
}

// A whole-file open-file lock: `type` F_WRLCK, F_RDLCK or F_UNLCK.
struct flock WholeFile(short type) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  return lock;
}

}  // namespace

std::string SystemServiceRecordPath() { return SystemRoot() + "/run/gridwarden/" + kServiceRecordName; }

std::string ManagerRuntimeFolder() {
  const char* folders = std::getenv("RUNTIME_DIRECTORY");
  if (folders == nullptr || folders[0] != '/') return {};
  const std::string list = folders;
  // Only the first listed folder is used: "/run/a:/run/b" gives "/run/a"; without a colon, find
  // returns npos and the whole value is kept.
  return list.substr(0, list.find(':'));
}

std::optional<CServiceWatch> RunningSystemService(const std::string& path, uid_t owner) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  std::optional<CServiceWatch> watch;
  struct stat file {};
  // F_OFD_GETLK reports a conflicting lock held by any other open file description; l_type comes
  // back F_UNLCK only when nothing holds the record.
  struct flock lock = WholeFile(F_WRLCK);
  // Locked: the server that wrote it runs (whatever lock a dead one had went with it).
  if (::fstat(fd, &file) == 0 && S_ISREG(file.st_mode) && file.st_uid == owner &&
      ::fcntl(fd, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK) {
    char text[4096];
    const ssize_t length = ::pread(fd, text, sizeof text - 1, 0);
    std::istringstream lines(std::string(text, length > 0 ? static_cast<std::size_t>(length) : 0));
    CServiceWatch seen;
    for (std::string line; std::getline(lines, line);) {
      // atol yields 0 for a non-number, which the check below rejects; a repeated key keeps its
      // last value.
      if (line.rfind("pid=", 0) == 0) seen.pid = static_cast<pid_t>(std::atol(line.c_str() + 4));
      if (line.rfind("device=", 0) == 0) seen.device = line.substr(7);
    }
    if (seen.pid > 0 && !seen.device.empty()) watch = seen;
  }
  ::close(fd);
  return watch;
}

std::string SystemServiceWatchRefusal(const std::optional<CServiceWatch>& service, const std::string& devicePath,
                                      uid_t uid) {
  if (!service || uid == 0) return {};
  if (SameDevicePath(service->device) != SameDevicePath(devicePath)) return {};
  return "the UPS on " + devicePath + " is watched by the system's service " + kSystemServiceUnit +
         ", whose server (process " + std::to_string(service->pid) + ") holds it or waits for it and shuts the " +
         "machine down at the end of a power failure; this server runs as a plain user (uid " + std::to_string(uid) +
         ") and leaves the UPS to it.";
}

CServiceRecord::~CServiceRecord() {
  if (m_fd >= 0) ::close(m_fd);  // the lock goes with the descriptor
}

std::string CServiceRecord::Publish(const std::string& folder, const std::string& devicePath) {
  const std::string path = folder + "/" + kServiceRecordName;
  const auto failed = [&path](const char* call) {
    return "the record " + path + " (" + call + ": " + std::strerror(errno) + ")";
  };
  // The file is opened and locked on the first call only; later calls rewrite it under the same
  // lock.
  if (m_fd < 0) {
    m_fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (m_fd < 0) return failed("open");
    struct flock lock = WholeFile(F_WRLCK);
    // F_OFD_SETLK does not wait: if another running server holds the lock this fails, and the
    // descriptor is closed so a later call tries again.
    if (::fcntl(m_fd, F_OFD_SETLK, &lock) != 0) {
      const std::string why = failed("lock");
      ::close(m_fd);
      m_fd = -1;
      return why;
    }
  }
  // Every user reads it, whatever the service's umask.
  const std::string text = "pid=" + std::to_string(::getpid()) + "\ndevice=" + devicePath + "\n";
  if (::fchmod(m_fd, 0644) != 0) return failed("chmod");
  // Truncating first leaves none of a longer earlier record's bytes after the new text.
  if (::ftruncate(m_fd, 0) != 0) return failed("truncate");
  if (::pwrite(m_fd, text.data(), text.size(), 0) != static_cast<ssize_t>(text.size())) return failed("write");
  return {};
}
