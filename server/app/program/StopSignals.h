// SIGTERM and SIGINT ask the server to stop, with or without a display. SIGHUP never ends it (it
// is what an administrator or a log rotation sends a daemon, and what a closed terminal sends
// its programs): it is caught the same way and handed to the caller, who reopens its log file or
// only notes it. The handler only writes
// the signal's number into a pipe; the main thread waits on the pipe (or watches it from its
// event loop) and then stops the server in an orderly way. No signal is blocked, so the programs the server starts get the usual
// signal mask. One instance per process, made on the main thread before any other thread.
#pragma once

#include <functional>
#include <string>

class CStopSignals {
 public:
  CStopSignals();   // installs the handlers
  ~CStopSignals();  // puts the default actions back
  CStopSignals(const CStopSignals&) = delete;
  CStopSignals& operator=(const CStopSignals&) = delete;

  bool Installed() const { return m_installed; }

  // Blocks until SIGTERM or SIGINT arrives (or has arrived since the handlers were installed)
  // and returns its number; -1 when the handlers could not be installed. Each SIGHUP on the way
  // calls `onHangup` (when given) and the wait goes on.
  int Wait(const std::function<void()>& onHangup = {});
  // The pipe's reading end, readable once a stop signal has arrived, for a main thread that
  // watches it from its own event loop; -1 when the handlers could not be installed.
  int Descriptor() const;
  // The signal that has arrived (SIGHUP included), without waiting; 0 when none has (or on an
  // error).
  int Take();
  // Asks for a stop from within the program (any thread; safe in a signal handler too): Wait and
  // Take then give kStopAsked, which StopSignalLine tells as a plain stop.
  static void AskStop();
  static constexpr int kStopAsked = 255;

 private:
  bool m_installed = false;
};

// The log line of a stop asked for by `signal`: "Gridwarden Server stopping on SIGTERM."
std::string StopSignalLine(int signal);

// The log line of a SIGHUP: that the log file was reopened (`logFileReopened`) or only that it
// came, and that the server runs on.
std::string HangupLine(bool logFileReopened);
