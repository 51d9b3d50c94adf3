/*
 * Keeps an unfinished line in m_partial across Feed calls, so a line split over several reads
 * comes out whole.
 */
#include "LineSplitter.h"

std::vector<std::string> LineSplitter::Feed(std::string_view bytes) {
  std::vector<std::string> lines;
  for (const char byte : bytes) {
    if (byte == '\n') {
      if (!m_partial.empty() && m_partial.back() == '\r') m_partial.pop_back();
      lines.push_back(std::move(m_partial));
      m_partial.clear();
    } else if (m_partial.size() < kMaxLine) {
      m_partial += byte;
    }
  }
  return lines;
}
