// The modem-control lines of an open serial port (RTS, DTR out; CTS, DCD in), behind an
// interface so that tests can replace them: a pseudo-terminal has none. The lines are
// TIOCM_* bits. Each operation returns 0 on success, else the errno value. Stateless in its
// system form; any thread.
#pragma once

#include <memory>

class CModemLines {
 public:
  CModemLines() = default;
  virtual ~CModemLines() = default;
  CModemLines(const CModemLines&) = delete;
  CModemLines& operator=(const CModemLines&) = delete;

  virtual int Get(int fd, int& lines) = 0;    // the state of every line
  virtual int Raise(int fd, int lines) = 0;   // set the given output lines
  virtual int Lower(int fd, int lines) = 0;   // clear the given output lines
};

// TIOCMGET, TIOCMBIS and TIOCMBIC on the descriptor.
std::shared_ptr<CModemLines> SystemModemLines();
