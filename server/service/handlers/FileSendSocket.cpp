#include "FileSendSocket.h"

#include <arpa/inet.h>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kReadSize = 65536;

// Waits until `handle` is writable or `limit` passes; returns the time waited in `waited`.
// A readable `stopSignal` (when not -1) ends the wait at once: `stopped` is then set.
bool WaitWritable(int handle, int stopSignal, Clock::duration limit, Clock::duration& waited, bool& stopped) {
  const auto start = Clock::now();
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(limit).count();
  pollfd ready[2] = {{handle, POLLOUT, 0}, {stopSignal, POLLIN, 0}};
  int count;
  do {
    count = ::poll(ready, stopSignal >= 0 ? 2 : 1, static_cast<int>(std::max<long long>(0, ms)));
  } while (count < 0 && errno == EINTR);
  waited = Clock::now() - start;
  stopped = stopSignal >= 0 && count > 0 && (ready[1].revents & POLLIN) != 0;
  return count > 0 && !stopped && ready[0].revents != 0;
}

}  // namespace

int OpenLogFileForSending(const std::string& path) {
  // Non-blocking, so that a pipe in the folder cannot hold the open; refused below anyway.
  // Never through a symbolic link: whoever can write in a log folder (the network-alert folder
  // is shared on the LAN) could otherwise have any file the server may read sent to anyone.
  const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW);
  if (file < 0) return -1;
  struct stat info {};
  if (::fstat(file, &info) != 0 || !IsSendableLogFile(info)) {
    ::close(file);
    return -1;
  }
  return file;
}

bool IsSendableLogFile(const struct stat& info) {
  // A second name of a file (a hard link, which O_NOFOLLOW does not see) or a file the server
  // did not write is no log of its own: either could be any file the server may read.
  return S_ISREG(info.st_mode) && info.st_nlink == 1 && info.st_uid == ::geteuid();
}

CFileSendSocket::CFileSendSocket(int transferId, std::string path, int direction, int file)
    : m_transferId(transferId), m_path(std::move(path)), m_direction(direction), m_file(file) {}

CFileSendSocket::~CFileSendSocket() {
  if (m_file >= 0) ::close(m_file);
  m_file = -1;
  Close();
}

int CFileSendSocket::StartConnect(const std::string& address, int port, int& error, const std::string& localAddress) {
  error = 0;
  sockaddr_in target{};
  target.sin_family = AF_INET;
  if (port < 1 || port > 65535 || ::inet_pton(AF_INET, address.c_str(), &target.sin_addr) != 1) {
    error = EINVAL;
    return 0;
  }
  target.sin_port = htons(static_cast<std::uint16_t>(port));
  sockaddr_in source{};
  source.sin_family = AF_INET;
  if (!localAddress.empty() && ::inet_pton(AF_INET, localAddress.c_str(), &source.sin_addr) != 1) {
    error = EINVAL;
    return 0;
  }
  if (!Create(0)) {
    error = errno;
    return 0;
  }
  if (!localAddress.empty() && ::bind(m_handle, reinterpret_cast<const sockaddr*>(&source), sizeof source) != 0) {
    error = errno;
    return 0;
  }
  const int flags = ::fcntl(m_handle, F_GETFL);
  if (flags < 0 || ::fcntl(m_handle, F_SETFL, flags | O_NONBLOCK) != 0) {
    error = errno;
    return 0;
  }
  if (::connect(m_handle, reinterpret_cast<const sockaddr*>(&target), sizeof target) == 0) {
    m_connected = true;
    return 1;
  }
  if (errno != EINPROGRESS && errno != EINTR) {
    error = errno;
    return 0;
  }
  return 1;
}

int CFileSendSocket::FinishConnect(std::chrono::steady_clock::time_point deadline, int& error) {
  error = 0;
  if (m_connected) return 1;
  if (m_handle < 0) {
    error = ENOTCONN;
    return 0;
  }
  Clock::duration waited{};
  bool stopped = false;
  if (!WaitWritable(m_handle, m_stopSignal, std::max<Clock::duration>(deadline - Clock::now(), Clock::duration::zero()),
                    waited, stopped)) {
    error = stopped ? ECANCELED : ETIMEDOUT;
    return 0;
  }
  int result = 0;
  socklen_t length = sizeof result;
  if (::getsockopt(m_handle, SOL_SOCKET, SO_ERROR, &result, &length) != 0) result = errno;
  if (result != 0) {
    error = result;
    return 0;
  }
  m_connected = true;
  return 1;
}

bool CFileSendSocket::ReadMore(int& error) {
  m_out.clear();
  m_outSent = 0;
  std::vector<char> piece(kReadSize);
  ssize_t count;
  do {
    count = ::read(m_file, piece.data(), piece.size());
  } while (count < 0 && errno == EINTR);
  if (count < 0) {
    error = errno;
    return false;
  }
  if (count == 0) {
    // A last line without its line end still goes out as a line (without a "\r" before its end).
    if (m_heldReturn || m_lineOpen) m_out.push_back('\n');
    m_heldReturn = m_lineOpen = false;
    m_atEnd = true;
    return true;
  }
  const char* next = piece.data();
  const char* const stop = next + count;
  if (m_heldReturn) {
    if (*next != '\n') m_out.push_back('\r');
    m_heldReturn = false;
  }
  // Every byte goes out but a "\r" just before a "\n".
  while (next < stop) {
    const char* ret = static_cast<const char*>(std::memchr(next, '\r', static_cast<std::size_t>(stop - next)));
    m_out.insert(m_out.end(), next, ret ? ret : stop);
    if (!ret) break;
    if (ret + 1 == stop) {
      m_heldReturn = true;  // the next piece tells
    } else if (ret[1] != '\n') {
      m_out.push_back('\r');
    }
    next = ret + 1;
  }
  if (!m_out.empty()) m_lineOpen = m_out.back() != '\n';
  return true;
}

CFileSendSocket::Sending CFileSendSocket::SendFile(Clock::time_point turnEnd, std::string& text) {
  int error = 0;
  for (;;) {
    if (m_outSent == m_out.size()) {
      if (m_atEnd) {
        text = m_path;
        return Sending::kSent;
      }
      if (!ReadMore(error)) {
        text = "Error Read " + std::to_string(error);
        return Sending::kFailed;
      }
      continue;
    }
    if (Clock::now() >= turnEnd) return Sending::kTurnOver;
    const int count = Send(m_out.data() + m_outSent, static_cast<int>(std::min<std::size_t>(m_out.size() - m_outSent, kReadSize)),
                           MSG_DONTWAIT);
    if (count > 0) {
      m_outSent += static_cast<std::size_t>(count);
      m_lastProgress = Clock::now();
      continue;
    }
    if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      Clock::duration waited{};
      bool stopped = false;
      WaitWritable(m_handle, m_stopSignal, std::max<Clock::duration>(turnEnd - Clock::now(), Clock::duration::zero()),
                   waited, stopped);
      if (stopped) {
        error = ECANCELED;
        break;
      }
      continue;
    }
    error = count < 0 ? errno : EPIPE;
    break;
  }
  text = "Error Send " + std::to_string(error);
  return Sending::kFailed;
}
