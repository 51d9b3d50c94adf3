// CFileSendSocket: the connect-back socket of one log-file transfer. It owns the open log file
// and its socket.
//
// Both network waits are bounded: the connect back ends at its deadline, and the sending waits
// for the client to take data at most its send time-out in all (the time spent moving data does
// not count). Both also end at once, with ECANCELED, when the stop signal (a
// descriptor that becomes readable when the server stops) is set and becomes readable.
//
// Used by one thread at a time (the transfer's); not copyable.
#pragma once

#include "server/service/Socket.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <sys/stat.h>

class CFileSendSocket : public CSocket {
 public:
  static constexpr int kDirectionPut = 2;  // the server sends the file

  // Takes ownership of the open file descriptor `file`.
  CFileSendSocket(int transferId, std::string path, int direction, int file);
  ~CFileSendSocket() override;

  // Opens a stream socket and starts connecting it to `address` (dotted IPv4) at `port`,
  // without waiting. A `localAddress` (dotted IPv4) is bound first, so the connection comes from
  // the address the client asked on and the client can tell it from any other caller. 1 when
  // the connect is under way (or done); else 0 with the error number in `error`.
  [[nodiscard]] int StartConnect(const std::string& address, int port, int& error, const std::string& localAddress = {});
  // Waits until `deadline` at the latest for the connect StartConnect began. 1 when connected;
  // else 0 with the error number in `error` (ETIMEDOUT when the time ran out, ECANCELED when
  // stopped).
  [[nodiscard]] int FinishConnect(std::chrono::steady_clock::time_point deadline, int& error);

  // Sends the file line by line, each line without its line end ("\n" or "\r\n") followed by
  // "\n". 1 when every line went out (also for an empty file); else 0 with the failure text:
  // "Error Send {errno}" (ETIMEDOUT when the client took nothing for the send time-out), or
  // "Error Read {errno}" when the file could not be read.
  [[nodiscard]] int SendFile(std::chrono::milliseconds sendTimeout, std::string& text);

  // A descriptor (not owned) whose readability ends every wait; -1: none.
  void SetStopSignal(int stopSignal) { m_stopSignal = stopSignal; }

  int TransferId() const { return m_transferId; }
  const std::string& Path() const { return m_path; }
  int Direction() const { return m_direction; }

 private:
  // Sends all of `data`; false with the error number in `error`.
  bool SendAll(const char* data, std::size_t length, std::chrono::steady_clock::duration& waitLeft, int& error);

  int m_transferId;
  std::string m_path;
  int m_direction;
  int m_file;
  int m_stopSignal = -1;
  bool m_connected = false;
};

// Opens the regular file `path` for reading; -1 when it does not exist, cannot be read or is
// not a sendable log file (IsSendableLogFile: a folder, a device or a pipe could block or
// mislead the sending).
[[nodiscard]] int OpenLogFileForSending(const std::string& path);

// Whether the file `info` describes may be listed and sent as a log: a regular file with one
// name only, owned by the server's user.
bool IsSendableLogFile(const struct stat& info);
