// A log window for tests: keeps every line appended to it, from any thread.
#pragma once

#include "server/engine/LogWindow.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace gw::test {

class RecordingLog : public CLogWindow {
 public:
  std::int32_t AppendLogText(const std::string& text) override {
    std::lock_guard lock(m_mutex);
    m_lines.push_back(text);
    return 1;
  }
  std::vector<std::string> Lines() const {
    std::lock_guard lock(m_mutex);
    return m_lines;
  }
  // Every line, each ended by a line feed.
  std::string All() const {
    std::string all;
    for (const auto& line : Lines()) all += line + "\n";
    return all;
  }

 private:
  mutable std::mutex m_mutex;
  std::vector<std::string> m_lines;
};

}  // namespace gw::test
