// A small class over a BSD stream socket (IPv4), the base of the listening socket, the client
// connections and the connect-back socket of log-file transfers. Owns its handle: not copyable,
// the destructor closes it. Results follow the socket calls: 1 success and 0 failure for the
// set-up operations, byte counts or -1 for Receive and Send.
// A socket is used by one thread at a time, except that another thread may ShutDown it to wake
// a blocked Receive or Accept.
#pragma once

#include <string>
#include <sys/socket.h>

// 1 when the system's TCP/IP stack can make a socket, else 0.
int InitSockets();

class CSocket {
 public:
  CSocket() = default;
  virtual ~CSocket();
  CSocket(const CSocket&) = delete;
  CSocket& operator=(const CSocket&) = delete;

  // Accepts the next connection into `target`, which must hold no socket. The new socket is
  // close-on-exec.
  virtual int Accept(CSocket& target);
  virtual int Listen(int backlog);
  virtual void Close();
  virtual int Receive(char* buffer, int size, int flags);
  // send() with MSG_NOSIGNAL added: a peer that has gone gives -1 (EPIPE), never SIGPIPE.
  virtual int Send(const char* data, int length, int flags);
  virtual int Connect(const sockaddr* address, socklen_t length);

  // Opens a stream socket; a `port` other than 0 is bound with Bind.
  int Create(int port);
  // Binds any local address at `port` (0: one the system picks), with address reuse on, so that
  // a restart does not wait for old connections to time out (a port another program listens on
  // still fails). The reuse must be on for the old connections too: a listener binds with it,
  // whatever its port, and its accepted connections inherit it.
  int Bind(int port);
  // Connects to `host` (dotted address or name, IPv4) at `port`.
  int ConnectTo(const std::string& host, int port);

  // Wakes a thread blocked on this socket and ends both directions; the handle stays open.
  void ShutDown();

  int Handle() const { return m_handle; }
  // The local port (after Bind, or after Listen on an unbound socket); 0 when unknown.
  int LocalPort() const;
  // "address:port" of the peer, or "" when unknown. For an accepted connection: the peer the
  // accept named, also after the peer has reset the connection.
  std::string PeerAddress() const;
  // "address:port" of this end (for an accepted connection: the address the peer reached), or
  // "" when unknown.
  std::string LocalAddress() const;

 protected:
  int m_handle = -1;

 private:
  std::string m_acceptedPeer;  // "address:port" the accept named; "" when not accepted
};
