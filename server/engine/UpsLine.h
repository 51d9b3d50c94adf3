// The line to the UPS as the poll cycle uses it: write a command, read the answer, read the two
// modem-control inputs of a contact-closure UPS. CSerialPortLine puts a CSerialPort behind it;
// tests put a scripted UPS there. Used by the poll timer's thread alone, which writes and reads
// without the server lock.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <sys/types.h>

class CSerialPort;

class CUpsLine {
 public:
  virtual ~CUpsLine() = default;
  // Byte count, or a negative value when the device failed.
  virtual std::int32_t Write(const char* text, std::int32_t length, std::int32_t timeout) = 0;
  // Reads up to `size` bytes into `buffer` (which holds size + 1) and puts a zero byte after
  // them. Byte count (0: nothing came), or a negative value when the device failed.
  virtual std::int32_t Read(char* buffer, std::int32_t size, std::int32_t timeout) = 0;
  // Drops whatever arrived and was not read yet (a late answer, characters sent unasked).
  virtual void FlushInput() {}
  // The character the next answer ends with (-1: not known); a line may then end the next read
  // as soon as it has come instead of waiting for the line to fall quiet.
  virtual void ExpectAnswerEnd(int end) { (void)end; }
  // Carrier detect and clear to send, nonzero while active. Returns 1, or 0 when the lines
  // could not be read (the outputs are then unchanged).
  virtual std::int32_t QueryModemInputs(std::int32_t& carrierDetect,
                                        std::int32_t& clearToSend) = 0;
  // The poll cycle has declared communications lost: the line may try to recover.
  virtual void OnCommunicationsLost() {}
};

// The server's serial port as the UPS line. The port must outlive the object.
//
// One rule for both kinds of UPS: the port is closed and opened again on its path before the
// next exchange (a write, or a reading of the modem inputs) once its device has failed (a read
// or write error, or modem inputs that cannot be read: an adapter unplugged hangs its line up),
// after communications are declared lost, and while the port is not open at all (its device was
// missing at start). A device whose path has gone is let go at once (held, a USB adapter's old
// device keeps its number, and the adapter plugged back would come under another name). A
// device whose path is not there costs nothing to look for: it is looked for at every exchange,
// and opened at the first one after it is there again. Only the opens that fail on a device
// that is there are spaced: `firstRetry` at first, doubled after each failed try up to
// `lastRetry` (a few seconds), and back to `firstRetry` once the UPS answers again (bytes read,
// or the modem inputs). So an adapter unplugged and plugged back, or a path that now names a new
// device, brings the UPS back without a restart, as soon as the device is there.
//
// A port that cannot be opened is said once until it opens again (a port the server reported
// missing at its start: not at all, see FailureReported), and a port another process holds is
// said with that process, once for each holder. A port opened again is said once until the UPS
// has answered through it or a failure has been said: a device that opens and still fails is
// not said at every try.
class CSerialPortLine : public CUpsLine {
 public:
  using Log = std::function<void(const std::string&)>;
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  explicit CSerialPortLine(CSerialPort& port, Log log = {},
                           std::chrono::milliseconds firstRetry = std::chrono::seconds(1),
                           std::chrono::milliseconds lastRetry = std::chrono::seconds(4));

  std::int32_t Write(const char* text, std::int32_t length, std::int32_t timeout) override;
  std::int32_t Read(char* buffer, std::int32_t size, std::int32_t timeout) override;
  void FlushInput() override;
  void ExpectAnswerEnd(int end) override { m_end = end; }
  std::int32_t QueryModemInputs(std::int32_t& carrierDetect, std::int32_t& clearToSend) override;
  void OnCommunicationsLost() override;

  // Where the spacing of the failed opens is measured (default: the steady clock).
  void SetClock(Clock clock);
  // The server has said already that the port could not be opened: the line says nothing more
  // of it until it has opened it (or another process turns out to hold it).
  void FailureReported() { m_reportedFailure = true; }

 private:
  void ReopenWhenDue();
  // The port cannot be opened: logged once until it opens again.
  void ReportFailure();
  // What an exchange showed of the device: `failed` (an error of the device), `answered` (the
  // UPS was heard through it).
  void NoteExchange(bool failed, bool answered);

  CSerialPort& m_port;
  int m_end = -1;
  Log m_log;
  Clock m_clock;
  std::chrono::milliseconds m_firstRetry;
  std::chrono::milliseconds m_lastRetry;
  std::chrono::milliseconds m_retry;
  bool m_reopenWanted = false;
  bool m_reportedFailure = false;
  bool m_saidOpened = false;  // "opened again" said, and nothing heard or failed since
  bool m_reportedHeld = false;  // another process held the port at the last try, and was said
  pid_t m_reportedHolder = 0;
  // The device's path was not there when last looked for: it is tried as soon as it is.
  bool m_deviceAbsent = false;
  std::chrono::steady_clock::time_point m_nextTry{};
};
