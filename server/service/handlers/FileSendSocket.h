// CFileSendSocket: the connect-back socket of one log-file transfer. It owns the open log file
// and its socket.
//
// The sending goes in turns: each call sends on from where the last one stopped, until the file
// has gone or the turn's end comes, so that a client that stops reading holds a sending thread
// no longer than one turn. Both network waits end at once, with ECANCELED, when the stop signal
// (a descriptor that becomes readable when the server stops) is set and becomes readable.
//
// Used by one thread at a time (the transfer's); not copyable.
#pragma once

#include "server/service/Socket.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <sys/stat.h>
#include <vector>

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

  enum class Sending { kSent, kFailed, kTurnOver };
  // Sends the file on, line by line, each line without its line end ("\n" or "\r\n") followed
  // by "\n", until every line has gone (kSent, also for an empty file; `text` is the file's
  // path), the sending failed (kFailed; `text` is "Error Send {errno}", or "Error Read {errno}"
  // when the file could not be read), or `turnEnd` has come (kTurnOver; the next call goes on).
  [[nodiscard]] Sending SendFile(std::chrono::steady_clock::time_point turnEnd, std::string& text);
  // When the client last took data (the clock's epoch before it took any).
  std::chrono::steady_clock::time_point LastProgress() const { return m_lastProgress; }

  // A descriptor (not owned) whose readability ends every wait; -1: none.
  void SetStopSignal(int stopSignal) { m_stopSignal = stopSignal; }

  int TransferId() const { return m_transferId; }
  const std::string& Path() const { return m_path; }
  int Direction() const { return m_direction; }

 private:
  // Reads the next piece of the file into m_out, its line ends as they are sent; false with the
  // error number in `error` when the file cannot be read. Sets m_atEnd after the last piece.
  bool ReadMore(int& error);

  int m_transferId;
  std::string m_path;
  int m_direction;
  int m_file;
  int m_stopSignal = -1;
  bool m_connected = false;
  std::chrono::steady_clock::time_point m_lastProgress{};
  std::vector<char> m_out;    // what goes out next, from m_outSent on
  std::size_t m_outSent = 0;
  bool m_heldReturn = false;  // a "\r" ended the last piece: dropped if "\n" follows
  bool m_lineOpen = false;    // the last byte that went into m_out is not a line end
  bool m_atEnd = false;       // the whole file is in m_out
};

// Opens the regular file `path` for reading; -1 when it does not exist, cannot be read or is
// not a sendable log file (IsSendableLogFile: a folder, a device or a pipe could block or
// mislead the sending).
[[nodiscard]] int OpenLogFileForSending(const std::string& path);

// Whether the file `info` describes may be listed and sent as a log: a regular file with one
// name only, owned by the server's user.
bool IsSendableLogFile(const struct stat& info);
