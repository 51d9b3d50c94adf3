#include "ClientConnection.h"

#include "ClientService.h"

#include <cerrno>
#include <chrono>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>

CClientConnection::CClientConnection(CClientService& server) : m_server(server) {}

CClientConnection::~CClientConnection() { StopAndJoin(); }

int CClientConnection::StartReceiving() {
  if (m_handle < 0) return 0;
  const int on = 1;
  ::setsockopt(m_handle, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  m_peer = PeerAddress();
  return m_thread.Start([this] { ReceiveThread(); }) ? 1 : 0;
}

void CClientConnection::ReceiveThread() {
  for (;;) {
    const int count = Receive(m_buffer, kReceiveSize, 0);
    if (count <= 0) break;
    OnReceive(count);
    if (!WaitOutHeldLogin() || m_leaving) break;
    {
      std::lock_guard lock(m_stopMutex);
      if (m_stop) break;
    }
  }
  m_server.OnReceiveLoopEnded(this);
}

void CClientConnection::OnReceive(int count) {
  if (count < 1) return;
  m_buffer[count] = '\0';
  std::string complete;
  switch (m_assembler.Append(m_buffer, static_cast<std::size_t>(count), complete)) {
    case CMessageAssembler::Result::Waiting:
      return;
    case CMessageAssembler::Result::Overflow:
      m_server.Host().LogLine("Client " + Description() + " closed: " +
                              std::to_string(CMessageAssembler::kMaxUnterminated) + " bytes without a terminator");
      m_leaving = true;
      return;
    case CMessageAssembler::Result::Ready:
      m_server.ProcessRequests(this, complete.data(), complete.size());
      return;
  }
}

bool CClientConnection::WaitOutHeldLogin() {
  for (;;) {
    std::chrono::steady_clock::time_point resumeAt;
    {
      ServerLockGuard lock(m_server.Host());
      if (!Session().held) return true;
      resumeAt = Session().resumeAt;
    }
    {
      std::unique_lock lock(m_stopMutex);
      if (m_stopSignal.wait_until(lock, resumeAt, [this] { return m_stop; })) return false;
    }
    m_server.Dispatcher().ResumeHeld(*this);
  }
}

int CClientConnection::SendReply(const std::string& text) {
  if (m_handle < 0 || m_broken) return -1;
  const std::string message = text + "||";
  const auto deadline = std::chrono::steady_clock::now() + m_server.Settings().sendTimeout;
  std::size_t sent = 0;
  while (sent < message.size()) {
    const int count = Send(message.data() + sent, static_cast<int>(message.size() - sent), MSG_DONTWAIT);
    if (count > 0) {
      sent += static_cast<std::size_t>(count);
      continue;
    }
    if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) break;
      pollfd room{m_handle, POLLOUT, 0};
      ::poll(&room, 1, static_cast<int>(left.count()));
      continue;
    }
    break;  // the peer has gone
  }
  if (sent == message.size()) return static_cast<int>(sent);
  m_broken = true;
  ShutDown();
  m_server.Host().LogLine("Client " + Description() + " dropped: it does not take what is sent to it");
  return -1;
}

void CClientConnection::Leave() {
  m_leaving = true;
  m_server.RemoveClient(this);
}

std::string CClientConnection::Description() const { return m_peer.empty() ? "(unknown address)" : m_peer; }

void CClientConnection::StopAndJoin() {
  {
    std::lock_guard lock(m_stopMutex);
    m_stop = true;
  }
  m_stopSignal.notify_all();
  ShutDown();
  m_thread.Join();
}
