/*
 * Probes once for a TCP socket, hands the result to the server as its TCP mode, then starts it;
 * Stop passes straight through.
 */
#include "ServerApp.h"

#include <sys/socket.h>
#include <netinet/in.h>
#include <unistd.h>

bool SocketsAvailable() {
  const int probe = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (probe < 0) return false;
  ::close(probe);
  return true;
}

std::int32_t CServerApp::Run() {
  TcpAvailable = SocketsAvailable() ? 1 : 0;
  m_server.TcpMode = TcpAvailable;
  return m_server.Start();
}

void CServerApp::Stop() { m_server.Stop(); }
