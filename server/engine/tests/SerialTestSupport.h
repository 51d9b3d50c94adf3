// Test fixtures for code that talks to a serial port: a pseudo-terminal whose master side
// the test drives as the UPS, and fake modem lines (a pseudo-terminal has none).
#pragma once

#include "server/engine/ModemLines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <pty.h>
#include <string>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace gw::test {

// A pseudo-terminal: the port opens the slave by its path, the test plays the UPS on the master.
// The test keeps its own slave descriptor open so that the line does not hang up when the
// port closes, and so it can look at the line's settings and input queue.
class PseudoTerminal {
 public:
  PseudoTerminal() {
    char name[256] = {};
    if (::openpty(&m_master, &m_slave, name, nullptr, nullptr) == 0) m_path = name;
  }
  ~PseudoTerminal() {
    CloseMaster();
    if (m_slave >= 0) ::close(m_slave);
  }
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  const std::string& Path() const { return m_path; }
  int Master() const { return m_master; }
  termios Settings() const {
    termios settings{};
    ::tcgetattr(m_slave, &settings);
    return settings;
  }
  bool Exclusive() const {
    int exclusive = 0;
    return ::ioctl(m_slave, TIOCGEXCL, &exclusive) == 0 && exclusive != 0;
  }
  // Bytes sent by the UPS that the port has not read yet.
  int Unread() const {
    int pending = 0;
    ::ioctl(m_slave, TIOCINQ, &pending);
    return pending;
  }
  void Send(const std::string& bytes) const {
    ASSERT_EQ(::write(m_master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // Reads exactly `count` bytes written by the port.
  std::string Receive(size_t count) const {
    std::string bytes;
    char chunk[256];
    while (bytes.size() < count) {
      const ssize_t got = ::read(m_master, chunk, std::min(sizeof chunk, count - bytes.size()));
      if (got <= 0) break;
      bytes.append(chunk, static_cast<size_t>(got));
    }
    return bytes;
  }
  void CloseMaster() {
    if (m_master >= 0) ::close(m_master);
    m_master = -1;
  }

 private:
  int m_master = -1;
  int m_slave = -1;
  std::string m_path;
};

// Modem lines as a UPS cable would present them; records every change.
class FakeModemLines : public CModemLines {
 public:
  int Get(int, int& lines) override {
    std::lock_guard lock(m_mutex);
    if (failGet) return EIO;
    lines = m_state;
    return 0;
  }
  int Raise(int, int lines) override { return Change(lines, true); }
  int Lower(int, int lines) override { return Change(lines, false); }

  void SetInputs(int lines) {
    std::lock_guard lock(m_mutex);
    m_state = (m_state & ~(TIOCM_CTS | TIOCM_CAR)) | lines;
  }
  int State() {
    std::lock_guard lock(m_mutex);
    return m_state;
  }
  std::vector<std::string> Log() {
    std::lock_guard lock(m_mutex);
    return m_log;
  }
  std::atomic<bool> failGet{false};

 private:
  int Change(int lines, bool raise) {
    std::lock_guard lock(m_mutex);
    m_state = raise ? (m_state | lines) : (m_state & ~lines);
    std::string entry = raise ? "raise" : "lower";
    if (lines & TIOCM_RTS) entry += " RTS";
    if (lines & TIOCM_DTR) entry += " DTR";
    m_log.push_back(entry);
    return 0;
  }
  std::mutex m_mutex;
  int m_state = TIOCM_RTS | TIOCM_DTR;  // opening a terminal raises both
  std::vector<std::string> m_log;
};

}  // namespace gw::test
