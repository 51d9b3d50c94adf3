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

// For tests of the whole program only. When the environment variable named here holds a file
// path, the input lines of a pseudo-terminal, which has none, are read from that file at every
// Get: the names of the lines that are on ("CTS", "DCD"), separated by blanks, and a line feed
// at the end ("CTS DCD\n", "\n"). A file that is missing, unfinished or holds anything else
// fails the Get (EIO). Every other device, and every output line, stays with the system.
inline constexpr char kTestModemLinesVariable[] = "GWSERVER_TEST_MODEM_LINES";

// Those lines when the variable is set and not empty; null otherwise.
std::shared_ptr<CModemLines> TestModemLinesFromEnvironment();
