#include "UpsLine.h"

#include "SerialPort.h"

#include "platform/LockHolder.h"

#include <algorithm>
#include <sys/stat.h>

namespace {

// Whether `path` names something now (a link is followed: a link left behind by a device that
// has gone names nothing). A look at the file system: no open, nothing raised on a line.
bool DevicePresent(const std::string& path) {
  struct stat info {};
  return !path.empty() && ::stat(path.c_str(), &info) == 0;
}

}  // namespace

CSerialPortLine::CSerialPortLine(CSerialPort& port, Log log, std::chrono::milliseconds firstRetry,
                                 std::chrono::milliseconds lastRetry)
    : m_port(port),
      m_log(std::move(log)),
      m_clock([] { return std::chrono::steady_clock::now(); }),
      m_firstRetry(firstRetry),
      m_lastRetry(std::max(lastRetry, firstRetry)),
      m_retry(firstRetry) {}

void CSerialPortLine::SetClock(Clock clock) {
  if (clock) m_clock = std::move(clock);
}

void CSerialPortLine::OnCommunicationsLost() { m_reopenWanted = true; }

void CSerialPortLine::ReopenWhenDue() {
  if (!m_reopenWanted && m_port.IsOpen()) return;
  const bool present = DevicePresent(m_port.DevicePath());
  if (present) {
    // An adapter that was unplugged is tried at the first exchange after it is back, whatever
    // the spacing of the tries before.
    const auto now = m_clock();
    if (!m_deviceAbsent && now < m_nextTry) return;
    m_nextTry = now + m_retry;
    m_retry = std::min(m_retry * 2, m_lastRetry);
  } else if (!m_port.IsOpen()) {
    // Nothing to open: looking for it costs nothing, and it is looked for again at the next
    // exchange.
    m_deviceAbsent = true;
    ReportFailure();
    return;
  }
  // With the device gone this only lets its descriptor go (or opens a device that has just
  // come back).
  m_deviceAbsent = !present;
  const bool open = m_port.Reopen();
  m_reopenWanted = false;
  if (!open) {
    ReportFailure();
    return;
  }
  if (!m_saidOpened && m_log) m_log("The serial port " + m_port.DevicePath() + " was opened again.");
  m_saidOpened = true;
  m_reportedFailure = false;
  m_reportedHeld = false;
}

void CSerialPortLine::ReportFailure() {
  if (m_port.HeldByAnother()) {
    // Only one server may watch a UPS: whoever holds this one is named, so that an administrator
    // can tell which it is.
    if ((!m_reportedHeld || m_port.HolderPid() != m_reportedHolder) && m_log) {
      const std::string holder = gw::HolderDescription(m_port.HolderPid());
      m_log("The serial port " + m_port.DevicePath() + " is held by " +
            (holder.empty() ? std::string("another program.") : holder) +
            " Only one server may watch a UPS; the server keeps trying.");
    }
    m_reportedHeld = true;
    m_reportedHolder = m_port.HolderPid();
    m_reportedFailure = true;
    m_saidOpened = false;
    return;
  }
  if (!m_reportedFailure && m_log) {
    m_log("The serial port " + m_port.DevicePath() + " cannot be opened again; the server keeps trying.");
  }
  m_reportedFailure = true;
  m_saidOpened = false;
}

void CSerialPortLine::NoteExchange(bool failed, bool answered) {
  // The device failed (an adapter pulled out hangs its line up): it is opened again.
  if (failed) m_reopenWanted = true;
  // The UPS is heard: the next loss starts the spacing of the tries afresh.
  if (answered) {
    m_retry = m_firstRetry;
    m_saidOpened = false;
  }
}

std::int32_t CSerialPortLine::Write(const char* text, std::int32_t length, std::int32_t timeout) {
  ReopenWhenDue();
  const std::int32_t count = m_port.Write(text, length, timeout);
  NoteExchange(count < 0, false);
  return count;
}

std::int32_t CSerialPortLine::Read(char* buffer, std::int32_t size, std::int32_t timeout) {
  const std::int32_t count = m_port.Read(buffer, size, timeout, m_end);
  NoteExchange(count < 0, count > 0);
  return count;
}

void CSerialPortLine::FlushInput() { m_port.FlushInput(); }

std::int32_t CSerialPortLine::QueryModemInputs(std::int32_t& carrierDetect,
                                               std::int32_t& clearToSend) {
  // A contact-closure UPS's only exchange: the port is opened again before it as before a write.
  ReopenWhenDue();
  const std::int32_t read = m_port.QueryModemInputs(carrierDetect, clearToSend);
  NoteExchange(read == 0, read != 0);
  return read;
}
