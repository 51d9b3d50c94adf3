/*
 * Runs the Unix control socket under a poll loop. Listen replaces a stale socket file and binds a
 * new one that only its owner can use. AppendPollFds offers the listener and clients to poll.
 * Serve reads the ready clients, then accepts new ones. Each client's bytes pass through its own
 * LineSplitter, each finished line goes to the handler, and a non-empty reply is sent back. The
 * device and inode recorded in Listen let the destructor unlink only the file it created.
 */
#include "ControlSocket.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

bool MakeAddress(const std::string& path, sockaddr_un& address) {
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  // The size limit leaves at least one zeroed byte from the memset to end the path inside
  // sun_path.
  if (path.empty() || path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.data(), path.size());
  return true;
}

// Whether a program is listening on the socket at `address`.
bool SomeoneListens(const sockaddr_un& address) {
  const int probe = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (probe < 0) return false;
  // connect succeeds only while a program listens; a stale socket file refuses it, so a failure
  // reads as nobody listening.
  const bool listening = connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  close(probe);
  return listening;
}

bool PeerIsTrusted(int fd) {
  ucred peer{};
  socklen_t size = sizeof peer;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0) return false;
  // SO_PEERCRED gives the connecting process's credentials; only the same effective user or root
  // passes.
  return peer.uid == geteuid() || peer.uid == 0;
}

}  // namespace

ControlSocket::~ControlSocket() {
  for (const Client& client : m_clients) close(client.fd);
  if (m_listener < 0) return;
  close(m_listener);
  struct stat now{};
  // Unlinks only if the path still holds the same inode on the same device, so a socket another
  // program put there is left alone.
  if (lstat(m_path.c_str(), &now) == 0 && now.st_dev == m_device && now.st_ino == m_inode) {
    unlink(m_path.c_str());
  }
}

bool ControlSocket::Listen(const std::string& path, std::string& error) {
  sockaddr_un address;
  if (!MakeAddress(path, address)) {
    error = "control socket path is empty or longer than " + std::to_string(sizeof address.sun_path - 1) +
            " bytes: " + path;
    return false;
  }
  struct stat existing{};
  if (lstat(path.c_str(), &existing) == 0) {
    if (!S_ISSOCK(existing.st_mode)) {
      error = path + " exists and is not a socket";
      return false;
    }
    if (SomeoneListens(address)) {
      error = path + " is in use by a running program";
      return false;
    }
    unlink(path.c_str());  // left behind by a program that ended without cleaning up
  }
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) {
    error = std::string("cannot create the control socket: ") + std::strerror(errno);
    return false;
  }
  // The 077 mask makes bind create the socket file readable and writable by its owner only; the
  // old mask is restored right after.
  const mode_t oldMask = umask(077);
  const int bound = bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  // Saved at once, so the reported cause is bind's and not a later call's.
  const int bindError = errno;
  umask(oldMask);
  if (bound != 0 || listen(fd, 8) != 0) {
    error = "cannot listen on " + path + ": " + std::strerror(bound != 0 ? bindError : errno);
    close(fd);
    return false;
  }
  struct stat created{};
  if (lstat(path.c_str(), &created) != 0) {
    error = "the control socket vanished: " + path;
    close(fd);
    return false;
  }
  m_listener = fd;
  m_path = path;
  m_device = created.st_dev;
  m_inode = created.st_ino;
  return true;
}

void ControlSocket::AppendPollFds(std::vector<pollfd>& fds) const {
  if (m_listener < 0) return;
  fds.push_back({m_listener, POLLIN, 0});
  for (const Client& client : m_clients) fds.push_back({client.fd, POLLIN, 0});
}

bool ControlSocket::Serve(const std::vector<pollfd>& fds, const Handler& handler) {
  if (m_listener < 0) return false;
  auto ready = [&fds](int fd) {
    const auto found = std::find_if(fds.begin(), fds.end(), [fd](const pollfd& p) { return p.fd == fd; });
    return found != fds.end() && (found->revents & (POLLIN | POLLHUP | POLLERR)) != 0;
  };
  bool quit = false;
  for (auto client = m_clients.begin(); client != m_clients.end();) {
    // erase returns the following element, so dropping a client skips none of the others.
    if (ready(client->fd) && !ServeClient(*client, handler, quit)) {
      close(client->fd);
      client = m_clients.erase(client);
    } else {
      ++client;
    }
  }
  if (ready(m_listener)) Accept();
  return quit;
}

void ControlSocket::Accept() {
  for (;;) {
    const int fd = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    // Loops because one wakeup of the listener may stand for several pending connections.
    if (fd < 0) return;  // EAGAIN: no more waiting
    if (m_clients.size() >= kMaxClients || !PeerIsTrusted(fd)) {
      close(fd);
      continue;
    }
    m_clients.push_back(Client{fd, {}});
  }
}

bool ControlSocket::ServeClient(Client& client, const Handler& handler, bool& quit) {
  char buffer[1024];
  for (;;) {
    const ssize_t count = read(client.fd, buffer, sizeof buffer);
    // A zero-byte read means the peer closed; the caller then closes and drops it.
    if (count == 0) return false;
    // The socket is non-blocking: EAGAIN ends this round with the client kept, and any other error
    // drops it.
    if (count < 0) return errno == EAGAIN || errno == EINTR;
    for (const std::string& line : client.lines.Feed(std::string_view(buffer, static_cast<std::size_t>(count)))) {
      std::string reply = handler(line, quit);
      if (reply.empty()) continue;
      reply += '\n';
      // Replies are short; a client that does not read them loses them rather than stalling the UPS.
      if (send(client.fd, reply.data(), reply.size(), MSG_NOSIGNAL) < 0 && errno != EAGAIN) return false;
    }
  }
}
