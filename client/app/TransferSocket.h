// CTransferSocket: the client's socket of one log-file transfer: a listening socket on which the
// server connects back (request 801), and the connection accepted from it. It is the client's
// socket class CServerLink with what a transfer adds: its number, the local file it fills, its
// direction (1: the client receives) and the open local file, which the listening socket owns
// and closes. The listening socket and the accepted one point to each other.
//
// One thread: the retrieval's worker. Not copyable.
#pragma once

#include "client/app/ServerLink.h"

#include <cstdint>
#include <string>

class CTransferSocket : public CServerLink {
 public:
  static constexpr std::int32_t kReceive = 1;

  // A listening socket of transfer `number` that owns the open file descriptor `file` (-1 for
  // none).
  CTransferSocket(std::int32_t number, std::string localFile, std::int32_t direction, int file);
  // The connection accepted from `listening`: its number, file name and direction, no file.
  explicit CTransferSocket(CTransferSocket& listening);
  // Closes the socket and the file it owns.
  ~CTransferSocket() override;

  std::int32_t Number() const { return m_nNumber; }
  const std::string& LocalFile() const { return m_strLocalFile; }
  std::int32_t Direction() const { return m_nDirection; }
  // The open local file, -1 when this socket owns none or it was closed.
  int File() const { return m_file; }
  // Closes the local file; false when writing it out failed.
  bool CloseFile();
  CTransferSocket* Partner() const { return m_pPartner; }

  // The dotted IPv4 address of the peer of a connected socket; "" when unknown.
  std::string PeerHost() const;

 private:
  std::int32_t m_nNumber;
  std::string m_strLocalFile;
  std::int32_t m_nDirection;
  int m_file;
  CTransferSocket* m_pPartner = nullptr;
};
