#include "SerialPort.h"

#include "platform/LockHolder.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {

// The device waits this long for room to write before a write gives up.
constexpr int WRITE_TIMEOUT_MS = 110;

speed_t SpeedFor(std::int32_t bitRate, bool& known) {
  known = true;
  switch (bitRate) {
    case 50: return B50;
    case 75: return B75;
    case 110: return B110;
    case 134: return B134;
    case 150: return B150;
    case 200: return B200;
    case 300: return B300;
    case 600: return B600;
    case 1200: return B1200;
    case 1800: return B1800;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    case 230400: return B230400;
    case 460800: return B460800;
    case 921600: return B921600;
    default: known = false; return B0;  // B0 would hang the line up: never applied
  }
}

tcflag_t CharacterSize(std::int32_t dataBits) {
  switch (dataBits) {
    case 5: return CS5;
    case 6: return CS6;
    case 7: return CS7;
    default: return CS8;
  }
}

tcflag_t ParityFlags(char parity) {
  switch (parity) {
    case 'O': return PARENB | PARODD;
    case 'E': return PARENB;
    case 'M': return PARENB | CMSPAR | PARODD;  // parity bit always 1
    case 'S': return PARENB | CMSPAR;           // parity bit always 0
    default: return 0;
  }
}

int ClampTimeout(std::chrono::milliseconds timeout) {
  if (timeout.count() < 0) return 0;
  if (timeout.count() > 3600000) return 3600000;
  return static_cast<int>(timeout.count());
}

}  // namespace

std::string SerialDevicePath(const std::string& name) {
  if (name.size() == 4 && std::toupper(static_cast<unsigned char>(name[0])) == 'C' &&
      std::toupper(static_cast<unsigned char>(name[1])) == 'O' &&
      std::toupper(static_cast<unsigned char>(name[2])) == 'M' && name[3] >= '1' && name[3] <= '4') {
    return std::string("/dev/ttyS") + static_cast<char>(name[3] - 1);
  }
  return name;
}

CSerialPort::CSerialPort(std::string path, const CSerialOptions& options)
    : m_path(std::move(path)),
      m_lines(options.modemLines ? options.modemLines : SystemModemLines()),
      m_readTimeout(options.readTimeout) {}

CSerialPort::~CSerialPort() { CloseDevice(); }

void CSerialPort::CloseDevice() {
  if (m_fd < 0) return;
  // The exclusive use is the line's, not the descriptor's: a line that stays open elsewhere (a
  // pseudo-terminal's other side) keeps it after the close, and the next opener is refused.
  ::ioctl(m_fd, TIOCNXCL);
  ::close(m_fd);
  m_fd = -1;
}

std::unique_ptr<CSerialPort> CSerialPort::Open(const std::string& name, std::int32_t bitRate,
                                               char parity, std::int32_t dataBits,
                                               std::int32_t stopBits, std::int32_t /*delay*/,
                                               const CSerialOptions& options) {
  std::unique_ptr<CSerialPort> port(new CSerialPort(SerialDevicePath(name), options));
  port->m_lowerRtsAtOnce = options.lowerRtsAtOnce;
  port->m_bitRate = bitRate;
  port->m_parity = parity;
  port->m_dataBits = dataBits;
  port->m_stopBits = stopBits;
  port->OpenDevice();
  return port;
}

bool CSerialPort::Reopen() {
  CloseDevice();
  return OpenDevice();
}

bool CSerialPort::OpenDevice() {
  m_heldByAnother = false;
  m_holder = 0;
  if (m_path.empty()) return false;
  // Another holder's lock is looked for before the open, which would raise the line's RTS
  // under that holder (root's opens pass TIOCEXCL); the flock below settles a race.
  if (const pid_t holder = gw::FlockHolder(m_path); holder > 0 && holder != ::getpid()) {
    m_heldByAnother = true;
    m_holder = holder;
    return false;
  }
  // Non-blocking: the open must not wait for carrier, and reads and writes wait in poll().
  const int fd = ::open(m_path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    // Another user's TIOCEXCL refuses the open itself.
    if (errno == EBUSY) {
      m_heldByAnother = true;
      m_holder = gw::FlockHolder(m_path);
    }
    return false;
  }
  if (!::isatty(fd)) {  // a regular file or anything else is no UPS line
    ::close(fd);
    return false;
  }
  // The line is this process's alone. An flock rather than a lock file in /var/lock: the kernel
  // frees it when its holder ends, however it ends, so a crash never leaves a stale lock that
  // could keep the next server from watching the UPS, and its table names the holder to anyone.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    m_heldByAnother = errno == EWOULDBLOCK;
    m_holder = gw::FlockHolder(m_path);
    ::close(fd);
    return false;
  }
  m_fd = fd;
  if (m_lowerRtsAtOnce) SetRts(0);
  ::ioctl(fd, TIOCEXCL);  // no other user's process may open the line while we hold it
  Configure(m_bitRate, m_parity, m_dataBits, m_stopBits);
  return true;
}

void ApplyLineSettings(termios& settings, std::int32_t bitRate, char parity,
                       std::int32_t dataBits, std::int32_t stopBits) {
  ::cfmakeraw(&settings);
  settings.c_iflag &= ~(IXON | IXOFF | IXANY | INPCK | PARMRK);
  settings.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS | HUPCL);
  settings.c_cflag |= CLOCAL | CREAD | CharacterSize(dataBits) | ParityFlags(parity);
  if (stopBits == 2) settings.c_cflag |= CSTOPB;
  // Reads never block in the driver: poll() times them.
  settings.c_cc[VMIN] = 0;
  settings.c_cc[VTIME] = 0;
  bool known = false;
  const speed_t speed = SpeedFor(bitRate, known);
  if (known) {
    ::cfsetispeed(&settings, speed);
    ::cfsetospeed(&settings, speed);
  }
}

void CSerialPort::Configure(std::int32_t bitRate, char parity, std::int32_t dataBits,
                            std::int32_t stopBits) {
  termios settings{};
  if (::tcgetattr(m_fd, &settings) != 0) return;
  ApplyLineSettings(settings, bitRate, parity, dataBits, stopBits);
  ::tcsetattr(m_fd, TCSANOW, &settings);
}

int CSerialPort::SetRts(std::int32_t on) { return SetLine(TIOCM_RTS, on); }

int CSerialPort::SetDtr(std::int32_t on) { return SetLine(TIOCM_DTR, on); }

int CSerialPort::SetLine(int line, std::int32_t on) {
  if (m_fd < 0) return EBADF;
  return on ? m_lines->Raise(m_fd, line) : m_lines->Lower(m_fd, line);
}

std::int32_t CSerialPort::Read(char* buffer, std::int32_t size, std::int32_t timeout, int end) {
  if (buffer == nullptr) return SERIAL_ERROR;
  buffer[0] = '\0';
  if (m_fd < 0 || size < 0) return SERIAL_ERROR;
  std::int32_t count = 0;
  const int gap = ClampTimeout(m_readTimeout);
  const int first = std::max(gap, ClampTimeout(std::chrono::milliseconds(timeout)));
  // With the answer's last character known, a pause inside the answer does not end the read:
  // the rest is waited for up to the read time from its first byte.
  std::chrono::steady_clock::time_point answerDeadline{};
  while (count < size) {
    int wait = first;
    if (count > 0 && end < 0) wait = gap;
    if (count > 0 && end >= 0) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(answerDeadline - std::chrono::steady_clock::now());
      wait = ClampTimeout(left);
    }
    pollfd ready{m_fd, POLLIN, 0};
    const int polled = ::poll(&ready, 1, wait);
    if (polled < 0) {
      if (errno == EINTR) continue;
      buffer[0] = '\0';
      return SERIAL_ERROR;
    }
    if (polled == 0) break;  // the line stayed quiet for the time-out
    const ssize_t got = ::read(m_fd, buffer + count, static_cast<size_t>(size - count));
    if (got > 0) {
      if (count == 0) answerDeadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(first);
      const bool ended = end >= 0 && std::memchr(buffer + count, end, static_cast<size_t>(got)) != nullptr;
      count += static_cast<std::int32_t>(got);
      if (ended) break;
      continue;
    }
    if (got < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    // End of file (the line hung up) or a device error: keep what arrived, if anything.
    if (count > 0) break;
    buffer[0] = '\0';
    return SERIAL_ERROR;
  }
  buffer[count] = '\0';
  return count;
}

void CSerialPort::FlushInput() {
  if (m_fd >= 0) ::tcflush(m_fd, TCIFLUSH);
}

std::int32_t CSerialPort::Write(const char* text, std::int32_t length, std::int32_t /*timeout*/) {
  if (m_fd < 0 || text == nullptr || length < 0) return SERIAL_ERROR;
  const size_t total = length == 0 ? std::strlen(text) : static_cast<size_t>(length);
  if (total > static_cast<size_t>(INT32_MAX)) return SERIAL_ERROR;
  size_t written = 0;
  while (written < total) {
    const ssize_t put = ::write(m_fd, text + written, total - written);
    if (put > 0) {
      written += static_cast<size_t>(put);
      continue;
    }
    if (put < 0 && errno == EINTR) continue;
    if (put < 0 && errno == EAGAIN) {
      pollfd room{m_fd, POLLOUT, 0};
      const int polled = ::poll(&room, 1, WRITE_TIMEOUT_MS);
      if (polled == 0) break;  // the device took nothing more in time
      if (polled < 0 && errno != EINTR) return SERIAL_ERROR;
      continue;
    }
    return SERIAL_ERROR;
  }
  return static_cast<std::int32_t>(written);
}

std::int32_t CSerialPort::QueryModemInputs(std::int32_t& carrierDetect, std::int32_t& clearToSend) {
  if (m_fd < 0) return 0;
  int lines = 0;
  if (m_lines->Get(m_fd, lines) != 0) return 0;
  carrierDetect = (lines & TIOCM_CAR) ? 0x80 : 0;
  clearToSend = (lines & TIOCM_CTS) ? 0x10 : 0;
  return 1;
}
