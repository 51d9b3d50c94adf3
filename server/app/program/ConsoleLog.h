// The log of a server that runs without a display: every line goes to standard output and to
// a log file, each with the local date and time in front ("2024-05-01 14:03:09 text").
// A text of several lines gives one output line per line of text (empty lines are left out);
// control characters other than tab show as "?", so no text can forge a line or send
// terminal escapes. Output that cannot be written is dropped; the server goes on.
//
// The log file is rotated once it would grow past its size limit: it becomes "<file>.1" (one
// older file is kept) and a new file is begun. A write to the file that fails (a full disk, a
// file-size limit) is undone to the line before it, so no line is left half-written to merge
// with the next; the failure is reported once on the output, and the next line that reaches
// the file is preceded by one that says how many were lost.
//
// AppendLogText may be called from any thread; lines never interleave.
#pragma once

#include "server/engine/LogWindow.h"

#include <cstdint>
#include <ctime>
#include <functional>
#include <mutex>
#include <string>

class CConsoleLog : public CLogWindow {
 public:
  // Writes to `outputFd` (not owned; -1: nowhere) and appends to `logFile` ("" : no file),
  // rotating it at `maxFileSize` bytes (0: never). `now` gives the time stamps (default: the
  // system clock).
  CConsoleLog(int outputFd, const std::string& logFile, std::function<std::time_t()> now = {},
              std::uint64_t maxFileSize = 0);
  ~CConsoleLog() override;

  std::int32_t AppendLogText(const std::string& text) override;

  // Whether the log file is open; when it could not be opened, the first line written said why.
  bool FileOpen() const { return m_fileFd >= 0; }

  // Closes the log file and opens its path again, so that a file renamed or removed by a log
  // rotation is followed by a new one; false when there is no log file or it cannot be opened
  // (the output says why).
  bool ReopenFile();

 private:
  std::string FormatLines(const std::string& text) const;
  void OpenFile();
  void WriteToFile(const std::string& lines);

  std::mutex m_mutex;
  int m_outputFd;
  int m_fileFd = -1;
  std::function<std::time_t()> m_now;
  std::string m_path;
  std::uint64_t m_maxFileSize = 0;
  long m_lostLines = 0;  // lines that could not be written to the file since the last one that was
};
