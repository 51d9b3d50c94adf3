// CFileSendSocket: the connect-back socket of one log-file transfer. It owns the open log file
// and its socket; the requesting connection (which receives the report) is not owned.
//
// Both network waits are bounded, because a transfer runs inside the dispatch of its request,
// under the server lock, and holds up polling and the shutdown countdown while it runs: the
// connect back waits at most its connect time-out, and the sending waits for the client to take
// data at most its send time-out in all (the time spent moving data does not count). A client
// that stops reading therefore costs the server no more than the send time-out.
//
// Used by one thread (the dispatching one); not copyable.
#pragma once

#include "server/service/Socket.h"

#include <chrono>
#include <cstdint>
#include <string>

class ClientAsker;

class CFileSendSocket : public CSocket {
 public:
  static constexpr int kDirectionPut = 2;  // the server sends the file

  // Takes ownership of the open file descriptor `file`.
  CFileSendSocket(int transferId, std::string path, int direction, int file, ClientAsker& connection);
  ~CFileSendSocket() override;

  // Opens a stream socket and connects it to `address` (dotted IPv4) at `port`, waiting at most
  // `timeout`. A `localAddress` (dotted IPv4) is bound first, so the connection comes from the
  // address the client asked on and the client can tell it from any other caller. 1 on
  // success; else 0 with the error number in `error` (ETIMEDOUT when the time ran out).
  [[nodiscard]] int ConnectWithin(const std::string& address, int port, std::chrono::milliseconds timeout, int& error,
                                  const std::string& localAddress = {});

  // Sends the file line by line, each line without its line end ("\n" or "\r\n") followed by
  // "\n". 1 when every line went out (also for an empty file); else 0 with the failure text:
  // "Error Send {errno}" (ETIMEDOUT when the client took nothing for the send time-out), or
  // "Error Read {errno}" when the file could not be read.
  [[nodiscard]] int SendFile(std::chrono::milliseconds sendTimeout, std::string& text);

  int TransferId() const { return m_transferId; }
  const std::string& Path() const { return m_path; }
  int Direction() const { return m_direction; }
  ClientAsker& Connection() const { return m_connection; }

 private:
  // Sends all of `data`; false with the error number in `error`.
  bool SendAll(const char* data, std::size_t length, std::chrono::steady_clock::duration& waitLeft, int& error);

  int m_transferId;
  std::string m_path;
  int m_direction;
  int m_file;
  ClientAsker& m_connection;
};

// Opens the regular file `path` for reading; -1 when it does not exist, cannot be read or is
// not a regular file (a folder, a device or a pipe could block or mislead the sending).
[[nodiscard]] int OpenLogFileForSending(const std::string& path);
