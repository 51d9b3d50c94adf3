// The optional control socket: a Unix stream socket on which any number of local clients (up
// to kMaxClients at once) send command lines and read one reply line each. The socket file is
// made readable and writable by its owner only, and a peer running as another user is refused.
// The destructor removes the socket file, provided it is still the one created here.
#pragma once

#include "LineSplitter.h"

#include <functional>
#include <poll.h>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

class ControlSocket {
 public:
  static constexpr std::size_t kMaxClients = 16;
  // Gets a command line and returns the reply line (without line end; "" for none) and whether
  // the program should end.
  using Handler = std::function<std::string(std::string_view line, bool& quit)>;

  ControlSocket() = default;
  ~ControlSocket();
  ControlSocket(const ControlSocket&) = delete;
  ControlSocket& operator=(const ControlSocket&) = delete;

  // Returns false, with `error` set, when `path` is too long, is taken by something that is not
  // a socket, is served by a running program, or cannot be bound. A stale socket is replaced.
  bool Listen(const std::string& path, std::string& error);

  // The descriptors to watch for input.
  void AppendPollFds(std::vector<pollfd>& fds) const;
  // Accepts and serves whatever `fds` (as poll returned them) shows ready. Returns true when a
  // command asked to quit.
  bool Serve(const std::vector<pollfd>& fds, const Handler& handler);

 private:
  struct Client {
    int fd = -1;
    LineSplitter lines;
  };

  void Accept();
  // Returns false when the client is gone and must be dropped.
  bool ServeClient(Client& client, const Handler& handler, bool& quit);

  int m_listener = -1;
  std::string m_path;
  dev_t m_device = 0;
  ino_t m_inode = 0;
  std::vector<Client> m_clients;
};
