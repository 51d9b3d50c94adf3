/*
 * Reads a settings file into memory under a size limit and splits it into lines. ReadSettingsText
 * opens the file without blocking, accepts only a regular file no larger than
 * kMaxSettingsFileBytes and reads it in 64 KiB chunks; ReadSettingsLines passes that text to
 * SplitSettingsLines. Every failure goes through Fail, which stores the errno and maps ENOENT to
 * Missing and anything else to Failed.
 */
#include "setup/SettingsLines.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace gw::setup {
namespace {

// Closes the descriptor on every way out.
class FileDescriptor {
 public:
  // A negative descriptor from a failed open is held but never closed; copying is deleted so the
  // descriptor is closed exactly once.
  explicit FileDescriptor(int fd) : m_fd(fd) {}
  ~FileDescriptor() {
    if (m_fd >= 0) ::close(m_fd);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int Get() const { return m_fd; }

 private:
  int m_fd;
};

LinesRead Fail(int code, int* error) {
  if (error) *error = code;
  return code == ENOENT ? LinesRead::Missing : LinesRead::Failed;
}

}  // namespace

std::vector<std::string> SplitSettingsLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // A final LF adds no empty line: "a\n" gives one line and "" gives none, while "\n\n" gives two
  // empty ones.
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    const bool last = end == std::string::npos;
    if (last) end = text.size();
    std::size_t length = end - start;
    // Only a CR right before an LF is dropped: "a\r\nb\r" gives "a" and "b\r".
    if (!last && length > 0 && text[end - 1] == '\r') --length;
    lines.emplace_back(text, start, length);
    start = end + 1;
  }
  return lines;
}

LinesRead ReadSettingsText(const std::string& path, std::string& text, int* error) {
  text.clear();
  if (error) *error = 0;
  // O_NONBLOCK: a FIFO or device put in place of a settings file must not hang the program.
  const FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (fd.Get() < 0) return Fail(errno, error);
  struct stat info {};
  if (::fstat(fd.Get(), &info) != 0) return Fail(errno, error);
  // The type and size are checked on the opened descriptor, so the file tested is the file read.
  if (!S_ISREG(info.st_mode)) return Fail(EINVAL, error);
  if (static_cast<unsigned long long>(info.st_size) > kMaxSettingsFileBytes) return Fail(EFBIG, error);

  std::string read;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd.Get(), buffer, sizeof buffer);
    // An interrupted read is retried; any other error ends the read with its errno.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Fail(errno, error);
    if (n == 0) break;
    read.append(buffer, static_cast<std::size_t>(n));
    // The file may grow while it is read.
    if (read.size() > kMaxSettingsFileBytes) return Fail(EFBIG, error);
  }
  // `text` is set only on success, so every failure leaves it empty as cleared above.
  text = std::move(read);
  return LinesRead::Read;
}

LinesRead ReadSettingsLines(const std::string& path, std::vector<std::string>& lines, int* error) {
  lines.clear();
  std::string text;
  const LinesRead read = ReadSettingsText(path, text, error);
  if (read == LinesRead::Read) lines = SplitSettingsLines(text);
  return read;
}

}  // namespace gw::setup
