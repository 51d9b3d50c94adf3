// The log of a server that runs without a display: every line goes to standard output and to
// a log file, each with the local date and time in front ("2024-05-01 14:03:09 text").
// A text of several lines gives one output line per line of text (empty lines are left out);
// control characters other than tab show as "?", so no text can forge a line or send
// terminal escapes. Output that cannot be written is dropped; the server goes on.
//
// AppendLogText may be called from any thread; lines never interleave.
#pragma once

#include "server/engine/LogWindow.h"

#include <ctime>
#include <functional>
#include <mutex>
#include <string>

class CConsoleLog : public CLogWindow {
 public:
  // Writes to `outputFd` (not owned; -1: nowhere) and appends to `logFile` ("" : no file).
  // `now` gives the time stamps (default: the system clock).
  CConsoleLog(int outputFd, const std::string& logFile, std::function<std::time_t()> now = {});
  ~CConsoleLog() override;

  std::int32_t AppendLogText(const std::string& text) override;

  // Whether the log file is open; when it could not be opened, the first line written said why.
  bool FileOpen() const { return m_fileFd >= 0; }

 private:
  std::string FormatLines(const std::string& text) const;

  std::mutex m_mutex;
  int m_outputFd;
  int m_fileFd = -1;
  std::function<std::time_t()> m_now;
};
