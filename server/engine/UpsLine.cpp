#include "UpsLine.h"

#include "SerialPort.h"

std::int32_t CSerialPortLine::Write(const char* text, std::int32_t length, std::int32_t timeout) {
  return m_port.Write(text, length, timeout);
}

std::int32_t CSerialPortLine::Read(char* buffer, std::int32_t size, std::int32_t timeout) {
  return m_port.Read(buffer, size, timeout, m_end);
}

void CSerialPortLine::FlushInput() { m_port.FlushInput(); }

std::int32_t CSerialPortLine::QueryModemInputs(std::int32_t& carrierDetect,
                                               std::int32_t& clearToSend) {
  return m_port.QueryModemInputs(carrierDetect, clearToSend);
}
