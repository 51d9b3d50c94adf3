// CSerialPort: the server's connection to the UPS, one serial device opened at start with
// fixed line settings and kept for the life of the process (reopened on the same path when the
// UPS line has failed, see CSerialPortLine). The poll cycle writes commands
// and reads answers; in contact-closure mode the modem-control lines carry the UPS's two
// contacts (CTS, DCD) and its shut-down signal (RTS).
//
// A port whose device could not be opened still exists: every read and write on it returns
// SERIAL_ERROR, so the poll cycle sees a UPS that does not answer.
//
// Threads: no lock of its own. The poll timer's thread reads, writes and reopens the port,
// without the server lock while it waits for the UPS. The operating-system shutdown thread
// raises RTS, only for a contact-closure UPS, whose port the poll thread never writes or reads
// (it reads the modem inputs, and reopens the port, under the server lock, as the shutdown
// thread sets RTS under it). The object owns the descriptor and closes it when destroyed;
// closing ends the line's exclusive use (TIOCNXCL) and leaves the modem lines as they are (no
// hang-up).
#pragma once

#include "ModemLines.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <sys/types.h>
#include <termios.h>

// "COM1".."COM4" (any letter case) name /dev/ttyS0../dev/ttyS3; any other name is a device path.
std::string SerialDevicePath(const std::string& name);

// The line settings Open gives a device, applied to `settings`: raw 8-bit data, the bit rate,
// data bits (5 to 8, else 8), parity (N, O, E, M, S; any other character is none) and stop
// bits (2, else 1), CLOCAL, no hardware or software flow control, no hang-up on close, and
// reads that never wait in the driver. A bit rate the system does not know is left as it was.
void ApplyLineSettings(termios& settings, std::int32_t bitRate, char parity,
                       std::int32_t dataBits, std::int32_t stopBits);

struct CSerialOptions {
  // Contact-closure UPS: raising RTS tells the UPS to switch off, and opening a terminal raises
  // it, so RTS is lowered right after the open, before anything else is done with the port.
  bool lowerRtsAtOnce = false;
  // The modem-control lines; null: the system's (ioctl on the device).
  std::shared_ptr<CModemLines> modemLines;
  // A read ends when no byte has arrived for this long (or the buffer is full).
  std::chrono::milliseconds readTimeout{110};
};

class CSerialPort {
 public:
  static constexpr std::int32_t SERIAL_ERROR = -98;

  ~CSerialPort();
  CSerialPort(const CSerialPort&) = delete;
  CSerialPort& operator=(const CSerialPort&) = delete;

  // Opens `name` (read and write, not as controlling terminal, exclusive: an flock that other
  // servers and serial programs see, and TIOCEXCL, which keeps other users' opens out) and
  // applies ApplyLineSettings. A device another process holds is not opened at all: opening a
  // terminal raises RTS, which a contact-closure UPS takes as the signal to switch off. Returns a port in every case; IsOpen() tells whether a terminal device
  // was opened. `delay` is accepted and not used.
  static std::unique_ptr<CSerialPort> Open(const std::string& name, std::int32_t bitRate,
                                           char parity, std::int32_t dataBits,
                                           std::int32_t stopBits, std::int32_t delay,
                                           const CSerialOptions& options = {});

  bool IsOpen() const { return m_fd >= 0; }

  // The last open found the device held by another process (its exclusive flock, the
  // convention of serial programs, which every open of this class takes): the port is not
  // opened then. HolderPid() is that process, 0 when it cannot be told.
  bool HeldByAnother() const { return m_heldByAnother; }
  pid_t HolderPid() const { return m_holder; }

  // Closes the device and opens its path again with the settings of Open: a USB adapter that
  // was unplugged and plugged back, or a path that now names another device, works again.
  // True when a terminal device is open afterwards; otherwise the port stays closed.
  [[nodiscard]] bool Reopen();
  const std::string& DevicePath() const { return m_path; }

  // Raise (nonzero) or lower (0) RTS or DTR, leaving the other line alone.
  // Returns 0, or the system's error number.
  int SetRts(std::int32_t on);
  int SetDtr(std::int32_t on);

  // Reads up to `size` bytes into `buffer`, which must hold size + 1. The first byte is waited
  // for up to `timeout` milliseconds (at least the read time-out), so a UPS that answers a few
  // hundred milliseconds late is still heard; then bytes are gathered until `size` have arrived
  // or none has come for the read time-out, so an answer that arrives in pieces, with pauses
  // up to that time-out, is read whole. A quiet line gives 0. A zero byte is put after the
  // bytes read. Returns the count, or SERIAL_ERROR (buffer then holds an empty text) when the
  // device fails or has hung up before any byte arrived. With `end` (a byte value, -1 for none)
  // the read ends as soon as a piece that holds that byte has arrived: the answer's last
  // character is in, and the line's quiet time need not be waited out; and the line falling
  // quiet does not end it: after the first byte the rest of the answer is waited for up to the
  // first byte's wait again (a unit that pauses inside its answer longer than the read
  // time-out), then the read ends with what came.
  std::int32_t Read(char* buffer, std::int32_t size, std::int32_t timeout, int end = -1);

  // Drops the bytes received and not read yet. Nothing happens on a port that is not open.
  void FlushInput();

  // Writes `length` bytes of `text` (0: up to its terminating zero). Returns the count written,
  // which is short only when the device accepted nothing more for the write time-out, or
  // SERIAL_ERROR. `timeout` is accepted and not used.
  std::int32_t Write(const char* text, std::int32_t length, std::int32_t timeout);

  // Carrier detect (0x80 when active, else 0) and clear to send (0x10 when active, else 0).
  // Returns 1; returns 0 and leaves both outputs unchanged when the lines cannot be read, so a
  // caller that passes its last known state keeps it.
  std::int32_t QueryModemInputs(std::int32_t& carrierDetect, std::int32_t& clearToSend);

 private:
  CSerialPort(std::string path, const CSerialOptions& options);
  void Configure(std::int32_t bitRate, char parity, std::int32_t dataBits, std::int32_t stopBits);
  int SetLine(int line, std::int32_t on);

  // Opens m_path and applies the settings below; true when a terminal device is open.
  bool OpenDevice();
  // Ends the line's exclusive use and closes the descriptor, if one is open.
  void CloseDevice();

  int m_fd = -1;
  std::string m_path;
  std::shared_ptr<CModemLines> m_lines;
  std::chrono::milliseconds m_readTimeout;
  bool m_lowerRtsAtOnce = false;
  bool m_heldByAnother = false;
  pid_t m_holder = 0;
  std::int32_t m_bitRate = 0;
  char m_parity = 'N';
  std::int32_t m_dataBits = 8;
  std::int32_t m_stopBits = 1;
};
