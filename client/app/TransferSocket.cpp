/*
 * Pairs a transfer's listening socket, which owns the local file, with the connection accepted
 * from it; each points to the other until one is destroyed.
 */
#include "TransferSocket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

CTransferSocket::CTransferSocket(std::int32_t number, std::string localFile, std::int32_t direction, int file)
    : m_nNumber(number), m_strLocalFile(std::move(localFile)), m_nDirection(direction), m_file(file) {}

CTransferSocket::CTransferSocket(CTransferSocket& listening)
    : m_nNumber(listening.m_nNumber),
      m_strLocalFile(listening.m_strLocalFile),
      m_nDirection(listening.m_nDirection),
      m_file(-1),
      m_pPartner(&listening) {
  listening.m_pPartner = this;
}

CTransferSocket::~CTransferSocket() {
  // The survivor's pointer is cleared, so it never refers to a destroyed partner.
  if (m_pPartner) m_pPartner->m_pPartner = nullptr;
  CloseFile();
  Close();
}

bool CTransferSocket::CloseFile() {
  if (m_file < 0) return true;
  const bool closed = ::close(m_file) == 0;
  // The descriptor is forgotten even when close fails, so a second call returns true instead of
  // closing again.
  m_file = -1;
  return closed;
}

std::string CTransferSocket::PeerHost() const {
  sockaddr_in address{};
  socklen_t length = sizeof address;
  const int socket = Socket();
  if (socket < 0 || ::getpeername(socket, reinterpret_cast<sockaddr*>(&address), &length) != 0) return {};
  char text[INET_ADDRSTRLEN] = {};
  if (!::inet_ntop(AF_INET, &address.sin_addr, text, sizeof text)) return {};
  return text;
}
