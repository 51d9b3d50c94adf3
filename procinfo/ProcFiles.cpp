/*
 * Reads files and symbolic links with raw POSIX calls and returns errno values, with 0 for
 * success. ReadProcFile reads 8 KiB chunks until end of file or `limit`, retries on EINTR and
 * trims the excess.
 */
#include "ProcFiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace gw {

int ReadProcFile(const std::string& path, std::string& content, std::size_t limit) {
  content.clear();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  char buffer[8192];
  int result = 0;
  while (content.size() < limit) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      result = errno;
      break;
    }
    if (got == 0) break;
    content.append(buffer, static_cast<std::size_t>(got));
  }
  if (content.size() > limit) content.resize(limit);
  ::close(fd);
  return result;
}

int ReadProcLink(const std::string& path, std::string& target) {
  target.clear();
  std::vector<char> buffer(512);
  for (;;) {
    const ssize_t got = ::readlink(path.c_str(), buffer.data(), buffer.size());
    if (got < 0) return errno;
    // readlink adds no NUL and silently truncates. A result shorter than the buffer is complete; a
    // full buffer is retried at double the size, up to 64 KiB.
    if (static_cast<std::size_t>(got) < buffer.size()) {
      target.assign(buffer.data(), static_cast<std::size_t>(got));
      return 0;
    }
    if (buffer.size() >= (1u << 16)) return ENAMETOOLONG;
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace gw
