/*
 * Test helpers that change process state for one scope or reach into the system for a test.
 * TempDir, ScopedEnv and ScopedFileSizeLimit each capture the old state in the constructor and put
 * it back in the destructor, so nesting them undoes changes in reverse order. FreeTcpPort and
 * ListenOnLoopback find loopback ports, either by trial binds or by letting the kernel choose.
 * OverwriteSharedMemory maps a named shared-memory block and writes over part of it.
 */
#include "TestSupport.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <utility>

namespace fs = std::filesystem;

namespace gw::test {

TempDir::TempDir() {
  // mkdtemp replaces the trailing XXXXXX in place, so after the call `pattern` holds the name of
  // the directory it created.
  std::string pattern = (fs::temp_directory_path() / "gwtest-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  m_path = pattern;
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  fs::remove_all(m_path, ec);
}

std::string TempDir::File(const std::string& relative) const { return m_path + "/" + relative; }

std::string TempDir::Write(const std::string& relative, const std::string& content) const {
  const fs::path full = File(relative);
  fs::create_directories(full.parent_path());
  std::ofstream out(full, std::ios::binary | std::ios::trunc);
  out << content;
  return full.string();
}

std::string TempDir::Read(const std::string& relative) const {
  std::ifstream in(File(relative), std::ios::binary);
  // A missing or unreadable file gives the same empty result as an empty file.
  if (!in) return {};
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

ScopedEnv::ScopedEnv(const char* name, std::optional<std::string> value) : m_name(name) {
  // The old value is copied before setenv, because the pointer getenv returns may not survive a
  // later change.
  if (const char* old = std::getenv(name)) m_old = old;
  if (value) {
    setenv(name, value->c_str(), 1);
  } else {
    unsetenv(name);
  }
}

ScopedEnv::~ScopedEnv() {
  // When nothing was set before, the variable is removed, even though the constructor may have set
  // it.
  if (m_old) {
    setenv(m_name, m_old->c_str(), 1);
  } else {
    unsetenv(m_name);
  }
}

ScopedFileSizeLimit::ScopedFileSizeLimit(std::uint64_t bytes) {
  ::getrlimit(RLIMIT_FSIZE, &m_old);
  // With SIGXFSZ ignored, a write past the limit fails with EFBIG instead of ending the process.
  // The previous handler is kept for the destructor.
  m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  // Starting from the old limits leaves the hard limit as it was and lowers only the soft one.
  struct rlimit limit = m_old;
  limit.rlim_cur = static_cast<rlim_t>(bytes);
  ::setrlimit(RLIMIT_FSIZE, &limit);
}

ScopedFileSizeLimit::~ScopedFileSizeLimit() {
  ::setrlimit(RLIMIT_FSIZE, &m_old);
  std::signal(SIGXFSZ, m_oldHandler);
}

namespace {

// The range the kernel hands out to sockets bound to port 0 and to outgoing connections.
std::pair<int, int> EphemeralPorts() {
  int low = 32768, high = 60999;
  // If the file cannot be opened, the extraction does not run and the fallback values stay.
  std::ifstream("/proc/sys/net/ipv4/ip_local_port_range") >> low >> high;
  return {low, high};
}

bool Bindable(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return bound;
}

}  // namespace

// The port is taken below the ephemeral range: a port from that range, free when asked, can be
// taken by any of the thousands of outgoing connections the tests running beside make before the
// server binds it. Each process walks its own sequence, so two tests rarely try the same port.
int FreeTcpPort() {
  constexpr int kLowest = 10000;
  const auto [ephemeralLow, ephemeralHigh] = EphemeralPorts();
  const int highest = ephemeralLow > kLowest + 1000 ? ephemeralLow - 1 : 65535;
  // Static and seeded once from the pid, so each process gets its own sequence and later calls
  // continue it instead of repeating a port.
  static unsigned next = static_cast<unsigned>(::getpid()) * 2654435761u;
  const unsigned span = static_cast<unsigned>(highest - kLowest + 1);
  for (int attempt = 0; attempt < 1000; ++attempt) {
    next = next * 1103515245u + 12345u;
    // The shift uses the higher bits of the linear congruential state.
    const int port = kLowest + static_cast<int>((next >> 8) % span);
    if (port >= ephemeralLow && port <= ephemeralHigh) continue;
    if (Bindable(port)) return port;
  }
  // 0 once 1000 candidates were skipped or refused.
  return 0;
}

int ListenOnLoopback(int& port) {
  const int listening = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  // sin_port is zero from the value-initialisation, so bind lets the kernel pick the port and
  // getsockname reads it back. The conditions short-circuit, so each step runs only if the one
  // before succeeded.
  if (listening < 0 || ::bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listening, 4) != 0 || ::getsockname(listening, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    // ADD_FAILURE does not stop the test, so the caller must still check for -1.
    ADD_FAILURE() << "no listening socket: " << errno;
    if (listening >= 0) ::close(listening);
    return -1;
  }
  port = ntohs(address.sin_port);
  return listening;
}

bool OverwriteSharedMemory(const std::string& name, std::size_t offset, std::size_t length, unsigned char fill) {
  // shm_open names need the leading slash. The descriptor can be closed right after mmap because
  // the mapping stays valid without it.
  const int fd = ::shm_open(("/" + name).c_str(), O_RDWR | O_CLOEXEC, 0);
  if (fd < 0) return false;
  // The mapping starts at the block's beginning and covers offset plus length, so `offset` need
  // not be page-aligned.
  void* mapping = ::mmap(nullptr, offset + length, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  ::close(fd);
  if (mapping == MAP_FAILED) return false;
  // With MAP_SHARED, the bytes are seen by every other process that maps the block.
  std::memset(static_cast<char*>(mapping) + offset, fill, length);
  ::munmap(mapping, offset + length);
  return true;
}

}  // namespace gw::test
