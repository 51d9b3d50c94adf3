// The log window: where the server's log lines go. With a display it is the main window's
// read-only multi-line edit; without one, standard output and the log file. The engine, the
// LAN functions and the event actions append to it from their own threads, so every
// implementation must accept AppendLogText from any thread.
#pragma once

#include <cstdint>
#include <string>

class CLogWindow {
 public:
  CLogWindow() = default;
  virtual ~CLogWindow() = default;
  CLogWindow(const CLogWindow&) = delete;
  CLogWindow& operator=(const CLogWindow&) = delete;

  // Adds `text` as a new line ("\n" before it unless the log is empty). 1 on success, else 0.
  virtual std::int32_t AppendLogText(const std::string& text) = 0;
};
