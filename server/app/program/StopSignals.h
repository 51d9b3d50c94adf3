// SIGTERM and SIGINT ask a server without a display to stop. The handler only writes the
// signal's number into a pipe; the main thread waits on the pipe and then stops the server in
// an orderly way. No signal is blocked, so the programs the server starts get the usual
// signal mask. One instance per process, made on the main thread before any other thread.
#pragma once

class CStopSignals {
 public:
  CStopSignals();   // installs the handlers
  ~CStopSignals();  // puts the default actions back
  CStopSignals(const CStopSignals&) = delete;
  CStopSignals& operator=(const CStopSignals&) = delete;

  bool Installed() const { return m_installed; }

  // Blocks until SIGTERM or SIGINT arrives (or has arrived since the handlers were installed)
  // and returns its number; -1 when the handlers could not be installed.
  int Wait();

 private:
  bool m_installed = false;
};
