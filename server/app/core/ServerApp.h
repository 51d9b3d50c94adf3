// CServerApp: the server program's application object. It holds the one CServer, decides at
// start whether clients can be served over TCP/IP, and starts and stops the server.
//
// Exactly one exists per program, built by main and kept until the program ends; it owns the
// server. Run runs on the start (worker) thread; Stop on any thread without the server lock.
#pragma once

#include "Server.h"

#include <cstdint>

class CServerApp {
 public:
  CServerApp() = default;
  virtual ~CServerApp() = default;
  CServerApp(const CServerApp&) = delete;
  CServerApp& operator=(const CServerApp&) = delete;

  // Checks for TCP/IP, then starts the server: 1 when it runs, 0 when it cannot (the caller
  // ends the program).
  virtual std::int32_t Run();
  // Stops the server.
  virtual void Stop();

  CServer& Server() { return m_server; }

  // Whether TCP/IP sockets can be used; set by Run. The shared-memory link clears it.
  std::int32_t TcpAvailable = 0;

 private:
  CServer m_server;
};

// Whether this machine lets the server create TCP/IP sockets.
bool SocketsAvailable();
