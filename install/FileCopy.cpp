/*
 * Installs one file by copying it into a temporary file in the target's folder and renaming that
 * over the target, making any missing folders on the way with a fixed mode. ReplaceFile opens and
 * checks the source, calls MakeFolders for the target's folder, then CopyThroughTemporary. Every
 * failure comes back as the failing call's name and its errno. Fd closes a descriptor on every
 * early return.
 */
#include "install/FileCopy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

namespace gw::install {
namespace {

class Fd {
 public:
  explicit Fd(int fd) : m_fd(fd) {}
  ~Fd() {
    if (m_fd >= 0) ::close(m_fd);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int Get() const { return m_fd; }
  // Resets the descriptor to -1 so the destructor does not close it a second time.
  int Close() {
    const int result = ::close(m_fd);
    m_fd = -1;
    return result;
  }

 private:
  int m_fd;
};

// An errno of 0 would make the CopyFailure read as success, so it is reported as EIO instead.
CopyFailure Failed(const char* call, int error) { return CopyFailure{call, error != 0 ? error : EIO}; }

bool WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd, data, size);
    // Loops over partial writes. An interrupted write is retried; any other error leaves errno for
    // the caller.
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

// Copies the open source into a temporary file beside `target`, then renames it over `target`.
CopyFailure CopyThroughTemporary(int source, mode_t mode, const std::string& target) {
  const std::filesystem::path where(target);
  // The temporary file lies in the target's folder, so the final rename stays on one file system:
  // for /opt/gw/Client/gward it is /opt/gw/Client/.gward.gwinst-XXXXXX, with the Xs filled in by
  // mkostemp.
  std::string temporary = (where.parent_path() / ("." + where.filename().string() + ".gwinst-XXXXXX")).string();
  Fd out(::mkostemp(temporary.data(), O_CLOEXEC));
  if (out.Get() < 0) return Failed("mkostemp", errno);
  auto fail = [&](const char* call, int error) {
    ::unlink(temporary.c_str());
    return Failed(call, error);
  };

  std::vector<char> buffer(1 << 16);
  for (;;) {
    const ssize_t got = ::read(source, buffer.data(), buffer.size());
    if (got < 0) {
      if (errno == EINTR) continue;
      return fail("read", errno);
    }
    if (got == 0) break;
    if (!WriteAll(out.Get(), buffer.data(), static_cast<std::size_t>(got))) return fail("write", errno);
  }
  // Mode and content are fixed and flushed before the rename, so the target's name never points at
  // a partial file or one with the wrong mode.
  if (::fchmod(out.Get(), mode) != 0) return fail("fchmod", errno);
  if (::fsync(out.Get()) != 0) return fail("fsync", errno);
  if (out.Close() != 0) return fail("close", errno);
  if (::rename(temporary.c_str(), target.c_str()) != 0) return fail("rename", errno);
  return {};
}

}  // namespace

CopyFailure ReplaceFile(const std::string& source, const std::string& target) {
  // Non-blocking, so that a pipe named like a program file cannot stall the copy.
  Fd in(::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW));
  if (in.Get() < 0) return Failed("open", errno);
  struct stat info {};
  if (::fstat(in.Get(), &info) != 0) return Failed("fstat", errno);
  // fstat examines what was actually opened: a folder is reported as EISDIR, any other non-regular
  // file as EINVAL.
  if (!S_ISREG(info.st_mode)) return Failed("open", S_ISDIR(info.st_mode) ? EISDIR : EINVAL);

  const std::filesystem::path folder = std::filesystem::path(target).parent_path();
  if (!folder.empty()) {
    if (const int error = MakeFolders(folder.string())) return Failed("mkdir", error);
  }
  return CopyThroughTemporary(in.Get(), InstalledFileMode(info.st_mode), target);
}

// Any execute bit makes a program: 0700 gives 0755, and 0664 gives 0644.
mode_t InstalledFileMode(mode_t sourceMode) { return (sourceMode & 0111) != 0 ? 0755 : 0644; }

int MakeFolders(const std::string& folder) {
  std::filesystem::path path;
  for (const auto& part : std::filesystem::path(folder)) {
    path /= part;
    // Each prefix of the path is tried in turn, starting at its first part.
    if (::mkdir(path.c_str(), kInstalledFolderMode) == 0) {
      // mkdir leaves out what the umask takes away.
      if (::chmod(path.c_str(), kInstalledFolderMode) != 0) return errno;
    } else if (errno != EEXIST) {
      return errno;
    }
  }
  struct stat info {};
  if (::stat(folder.c_str(), &info) != 0) return errno;
  // mkdir also reports EEXIST for a file of that name, so this last stat confirms the whole path
  // is a folder.
  return S_ISDIR(info.st_mode) ? 0 : ENOTDIR;
}

std::string FirstLinkBelow(const std::string& root, const std::string& relative) {
  std::filesystem::path path(root);
  for (const auto& part : std::filesystem::path(relative)) {
    // The root itself is not tested, only each folder added below it.
    if (part.empty() || part == "." || part == "/") continue;
    path /= part;
    if (IsLink(path.string())) return path.string();
  }
  return {};
}

bool IsLink(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

std::string DescribeFailure(const CopyFailure& failure) {
  return std::string("The ") + failure.call + " call failed with errno " + std::to_string(failure.error) + " (" +
         std::strerror(failure.error) + ").";
}

}  // namespace gw::install
