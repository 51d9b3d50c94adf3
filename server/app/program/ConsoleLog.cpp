/*
 * Writes log text to an output descriptor and, when a path is given, appends it to a file, with
 * each line stamped with local time and its control characters replaced by '?'. AppendLogText
 * formats the text first, then writes to the output and the file under the mutex; ReopenFile
 * closes and reopens the file under the same mutex. When a write would pass the size limit, the
 * file is moved to path ".1" and reopened. Lines that fail to reach the file are counted, and a
 * notice of that count goes ahead of the next write that succeeds.
 */
#include "ConsoleLog.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// False when not all of `text` could be written.
bool WriteAll(int fd, const std::string& text) {
  if (fd < 0) return false;
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    // An interrupted write is retried, and a partial write carries on from the first unwritten
    // byte.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;  // a closed or full output loses the line
    done += static_cast<std::size_t>(n);
  }
  return true;
}

long CountLines(const std::string& text) { return static_cast<long>(std::count(text.begin(), text.end(), '\n')); }

std::string TimeStamp(std::time_t when) {
  std::tm local{};
  ::localtime_r(&when, &local);
  char text[32];
  // strftime returns 0 when the result does not fit, so a fixed placeholder stands in.
  if (std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local) == 0) return "0000-00-00 00:00:00";
  return text;
}

}  // namespace

// A null clock falls back to std::time; a maxFileSize of 0 turns rotation off.
CConsoleLog::CConsoleLog(int outputFd, const std::string& logFile, std::function<std::time_t()> now,
                         std::uint64_t maxFileSize)
    : m_outputFd(outputFd),
      m_now(now ? std::move(now) : [] { return std::time(nullptr); }),
      m_path(logFile),
      m_maxFileSize(maxFileSize) {
  OpenFile();
}

void CConsoleLog::OpenFile() {
  if (m_path.empty()) return;
  m_fileFd = ::open(m_path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0640);
  if (m_fileFd < 0) {
    const int error = errno;
    WriteAll(m_outputFd, TimeStamp(m_now()) + " Cannot open the log file " + m_path + ": " +
                             std::strerror(error) + "\n");
  }
}

void CConsoleLog::WriteToFile(const std::string& lines) {
  if (m_fileFd < 0) return;
  struct stat info {};
  if (::fstat(m_fileFd, &info) != 0) return;
  std::string text = lines;
  if (m_lostLines > 0) {
    text = TimeStamp(m_now()) + " " + std::to_string(m_lostLines) +
           " log line(s) could not be written to this file before this one\n" + text;
  }
  auto size = static_cast<std::uint64_t>(info.st_size);
  // An empty file is never rotated, so one oversized batch still lands somewhere. Example: with a
  // limit of 100, a size of 80 and 30 bytes to write, 110 > 100 and the file rotates.
  if (m_maxFileSize > 0 && size > 0 && size + text.size() > m_maxFileSize) {
    // The old file is kept once; a rename that fails only means the file goes on growing.
    if (::rename(m_path.c_str(), (m_path + ".1").c_str()) == 0) {
      ::close(m_fileFd);
      m_fileFd = -1;
      OpenFile();
      if (m_fileFd < 0 || ::fstat(m_fileFd, &info) != 0) {
        m_lostLines += CountLines(lines);
        return;
      }
      size = static_cast<std::uint64_t>(info.st_size);
    }
  }
  if (WriteAll(m_fileFd, text)) {
    m_lostLines = 0;
    return;
  }
  // errno is saved before ftruncate can overwrite it.
  const int error = errno;
  // Undone to the last whole line: a part of a line would merge with the next one.
  [[maybe_unused]] const int undone = ::ftruncate(m_fileFd, static_cast<off_t>(size));
  // Only the first failure in a run is announced on the output.
  if (m_lostLines == 0) {
    WriteAll(m_outputFd, TimeStamp(m_now()) + " Cannot write the log file " + m_path + ": " + std::strerror(error) +
                             "; its lines are lost until it can be written again\n");
  }
  m_lostLines += CountLines(lines);
}

bool CConsoleLog::ReopenFile() {
  std::lock_guard lock(m_mutex);
  if (m_path.empty()) return false;
  if (m_fileFd >= 0) ::close(m_fileFd);
  m_fileFd = -1;
  OpenFile();
  return m_fileFd >= 0;
}

CConsoleLog::~CConsoleLog() {
  if (m_fileFd >= 0) ::close(m_fileFd);
}

// Every line of one call shares a single stamp, and empty lines are dropped. Example: "a\r\n\nb"
// gives "<stamp> a\n<stamp> b\n".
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
  // Text made only of line ends writes nothing; the result is 1 either way.
  if (lines.empty()) return 1;
  std::lock_guard lock(m_mutex);
  WriteAll(m_outputFd, lines);
  WriteToFile(lines);
  return 1;
}
