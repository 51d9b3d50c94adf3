// The simulated UPS's serial port: a pseudo-terminal whose slave side a host opens like a real
// serial device. The slave is set to raw 2400 bit/s 8N1 and kept open here as well, so its
// settings stay and the master does not report a hang-up while no host has it open.
#pragma once

#include <string>
#include <string_view>

class PtyPort {
 public:
  PtyPort() = default;
  ~PtyPort();
  PtyPort(const PtyPort&) = delete;
  PtyPort& operator=(const PtyPort&) = delete;

  // Returns false, with `error` set, when no pseudo-terminal could be opened.
  bool Open(std::string& error);

  int MasterFd() const { return m_master; }
  const std::string& SlavePath() const { return m_slavePath; }

  // Reads what the host sent; "" when nothing is waiting.
  std::string Read();
  // Sends what the line takes now; the rest is lost, as on a serial line nobody reads.
  void Send(std::string_view bytes);

 private:
  int m_master = -1;
  int m_slave = -1;
  std::string m_slavePath;
};
