/*
 * Reads and changes the modem-control lines of a serial descriptor through ioctl, and offers a
 * test variant for the whole program. The test variant answers Get for pseudo-terminals by parsing
 * a small file whose path comes from an environment variable. It hands every other device, and
 * every Raise and Lower, to the shared system object.
 */
#include "ModemLines.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sstream>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

class CSystemModemLines final : public CModemLines {
 public:
  // Each ioctl returns 0 on success, and errno is read right after it, so the caller receives that
  // call's own error.
  int Get(int fd, int& lines) override { return ::ioctl(fd, TIOCMGET, &lines) == 0 ? 0 : errno; }
  int Raise(int fd, int lines) override { return ::ioctl(fd, TIOCMBIS, &lines) == 0 ? 0 : errno; }
  int Lower(int fd, int lines) override { return ::ioctl(fd, TIOCMBIC, &lines) == 0 ? 0 : errno; }
};

// The slave side of a Unix 98 pseudo-terminal (device majors 136 to 143).
bool IsPseudoTerminal(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISCHR(info.st_mode)) return false;
  const unsigned int deviceMajor = major(info.st_rdev);
  return deviceMajor >= 136 && deviceMajor <= 143;
}

class CFileModemLines final : public CModemLines {
 public:
  explicit CFileModemLines(std::string path) : m_path(std::move(path)) {}

  int Get(int fd, int& lines) override {
    // A real line always answers for itself, whatever the environment says.
    if (!IsPseudoTerminal(fd)) return m_system->Get(fd, lines);
    std::string text;
    // The trailing line feed marks a finished write: "CTS" without one fails with EIO, while "\n"
    // alone gives no lines on.
    if (!ReadSmallFile(text) || text.empty() || text.back() != '\n') return EIO;
    int state = 0;
    std::istringstream words(text);
    // For example, "CTS DCD\n" yields TIOCM_CTS | TIOCM_CAR, and a repeated name sets the same bit
    // again. Any other word fails the whole Get, leaving `lines` untouched.
    for (std::string word; words >> word;) {
      if (word == "CTS") {
        state |= TIOCM_CTS;
      } else if (word == "DCD") {
        state |= TIOCM_CAR;
      } else {
        return EIO;
      }
    }
    lines = state;
    return 0;
  }
  int Raise(int fd, int lines) override { return m_system->Raise(fd, lines); }
  int Lower(int fd, int lines) override { return m_system->Lower(fd, lines); }

 private:
  static constexpr std::size_t kLimit = 64;  // far more than the longest valid text

  bool ReadSmallFile(std::string& text) const {
    // O_NONBLOCK keeps the open from waiting, for example on a FIFO that has no writer.
    const int file = ::open(m_path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (file < 0) return false;
    // One spare byte lets a single read return more than kLimit bytes, so an over-long file is
    // caught and rejected below.
    char buffer[kLimit + 1];
    ssize_t count = 0;
    do {
      count = ::read(file, buffer, sizeof buffer);
    } while (count < 0 && errno == EINTR);
    ::close(file);
    if (count < 0 || static_cast<std::size_t>(count) > kLimit) return false;
    text.assign(buffer, static_cast<std::size_t>(count));
    return true;
  }

  std::string m_path;
  std::shared_ptr<CModemLines> m_system = SystemModemLines();
};

}  // namespace

std::shared_ptr<CModemLines> SystemModemLines() {
  // A function-local static is built once, and every caller shares that one stateless object.
  static const auto lines = std::make_shared<CSystemModemLines>();
  return lines;
}

std::shared_ptr<CModemLines> TestModemLinesFromEnvironment() {
  const char* path = std::getenv(kTestModemLinesVariable);
  // An empty value counts as unset, just like an absent one.
  if (path == nullptr || *path == '\0') return nullptr;
  return std::make_shared<CFileModemLines>(path);
}
