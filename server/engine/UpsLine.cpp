#include "UpsLine.h"

#include "SerialPort.h"

#include <algorithm>

CSerialPortLine::CSerialPortLine(CSerialPort& port, Log log, std::chrono::milliseconds firstRetry,
                                 std::chrono::milliseconds lastRetry)
    : m_port(port), m_log(std::move(log)), m_firstRetry(firstRetry), m_lastRetry(lastRetry), m_retry(firstRetry) {}

void CSerialPortLine::OnCommunicationsLost() { m_reopenWanted = true; }

void CSerialPortLine::ReopenWhenDue() {
  if (!m_reopenWanted && m_port.IsOpen()) return;
  const auto now = std::chrono::steady_clock::now();
  if (now < m_nextTry) return;
  m_nextTry = now + m_retry;
  m_retry = std::min(m_retry * 2, m_lastRetry);
  const bool open = m_port.Reopen();
  m_reopenWanted = false;
  if (open && m_log) m_log("The serial port " + m_port.DevicePath() + " was opened again.");
  if (!open && !m_reportedFailure && m_log) {
    m_log("The serial port " + m_port.DevicePath() + " cannot be opened again; the server keeps trying.");
  }
  m_reportedFailure = !open;
}

std::int32_t CSerialPortLine::Write(const char* text, std::int32_t length, std::int32_t timeout) {
  ReopenWhenDue();
  return m_port.Write(text, length, timeout);
}

std::int32_t CSerialPortLine::Read(char* buffer, std::int32_t size, std::int32_t timeout) {
  const std::int32_t count = m_port.Read(buffer, size, timeout, m_end);
  if (count > 0) m_retry = m_firstRetry;  // the UPS answers: the next loss starts the back-off afresh
  return count;
}

void CSerialPortLine::FlushInput() { m_port.FlushInput(); }

std::int32_t CSerialPortLine::QueryModemInputs(std::int32_t& carrierDetect,
                                               std::int32_t& clearToSend) {
  return m_port.QueryModemInputs(carrierDetect, clearToSend);
}
