/*
 * Opens a raw pseudo-terminal pair, keeps both ends open, and moves bytes through the non-blocking
 * master.
 */
#include "PtyPort.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

PtyPort::~PtyPort() {
  if (m_slave >= 0) close(m_slave);
  if (m_master >= 0) close(m_master);
}

bool PtyPort::Open(std::string& error) {
  termios settings{};
  cfmakeraw(&settings);
  // Clearing parity, two stop bits and the size bits before setting CS8 gives 8N1; CLOCAL ignores
  // the modem lines.
  settings.c_cflag &= ~(PARENB | CSTOPB | CSIZE);
  settings.c_cflag |= CS8 | CREAD | CLOCAL;
  settings.c_cc[VMIN] = 1;
  settings.c_cc[VTIME] = 0;
  cfsetispeed(&settings, B2400);
  cfsetospeed(&settings, B2400);
  if (openpty(&m_master, &m_slave, nullptr, &settings, nullptr) != 0) {
    error = std::string("cannot open a pseudo-terminal: ") + std::strerror(errno);
    return false;
  }
  char path[256];
  if (ptsname_r(m_master, path, sizeof path) != 0) {
    error = std::string("cannot name the pseudo-terminal: ") + std::strerror(errno);
    return false;
  }
  m_slavePath = path;
  fcntl(m_master, F_SETFD, FD_CLOEXEC);
  fcntl(m_slave, F_SETFD, FD_CLOEXEC);
  // Only the master is non-blocking; Read() and Send() rely on this to stop at EAGAIN instead of
  // waiting.
  fcntl(m_master, F_SETFL, fcntl(m_master, F_GETFL) | O_NONBLOCK);
  return true;
}

std::string PtyPort::Read() {
  std::string received;
  char buffer[4096];
  for (;;) {
    const ssize_t count = read(m_master, buffer, sizeof buffer);
    if (count > 0) {
      received.append(buffer, static_cast<std::size_t>(count));
      continue;
    }
    // Interrupted reads retry; any other end, including 0 bytes, returns what has been gathered.
    if (count < 0 && errno == EINTR) continue;
    return received;  // EAGAIN: all read
  }
}

void PtyPort::Send(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t count = write(m_master, bytes.data(), bytes.size());
    if (count > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(count));
    } else if (count < 0 && errno == EINTR) {
      continue;
    } else {
      // A full line or an error drops the unsent rest.
      return;
    }
  }
}
