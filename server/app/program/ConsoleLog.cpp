#include "ConsoleLog.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

void WriteAll(int fd, const std::string& text) {
  if (fd < 0) return;
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // a closed or full output loses the line
    done += static_cast<std::size_t>(n);
  }
}

std::string TimeStamp(std::time_t when) {
  std::tm local{};
  ::localtime_r(&when, &local);
  char text[32];
  if (std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local) == 0) return "0000-00-00 00:00:00";
  return text;
}

}  // namespace

CConsoleLog::CConsoleLog(int outputFd, const std::string& logFile, std::function<std::time_t()> now)
    : m_outputFd(outputFd), m_now(now ? std::move(now) : [] { return std::time(nullptr); }) {
  if (logFile.empty()) return;
  m_fileFd = ::open(logFile.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0640);
  if (m_fileFd < 0) {
    const int error = errno;
    WriteAll(m_outputFd, TimeStamp(m_now()) + " Cannot open the log file " + logFile + ": " +
                             std::strerror(error) + "\n");
  }
}

CConsoleLog::~CConsoleLog() {
  if (m_fileFd >= 0) ::close(m_fileFd);
}

std::string CConsoleLog::FormatLines(const std::string& text) const {
  const std::string stamp = TimeStamp(m_now());
  std::string out;
  std::string line;
  auto flush = [&] {
    if (!line.empty()) out += stamp + " " + line + "\n";
    line.clear();
  };
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\n') {
      flush();
    } else if (c == '\r') {
      // part of a CR LF line end
    } else if ((byte < 0x20 && c != '\t') || byte == 0x7f) {
      line += '?';
    } else {
      line += c;
    }
  }
  flush();
  return out;
}

std::int32_t CConsoleLog::AppendLogText(const std::string& text) {
  const std::string lines = FormatLines(text);
  if (lines.empty()) return 1;
  std::lock_guard lock(m_mutex);
  WriteAll(m_outputFd, lines);
  WriteAll(m_fileFd, lines);
  return 1;
}
