// The event log as the engine writes to it: one line per entry with a category, a value and a
// colour. The logging code implements it; tests record. Callers hold the server lock.
#pragma once

#include <cstdint>
#include <string>

class CEventLogWriter {
 public:
  virtual ~CEventLogWriter() = default;
  // Appends one line to the server's own event log (no network copy). Returns 1.
  virtual std::int32_t WriteEventLog(const std::string& text, std::int32_t category, float value,
                                     std::int32_t colour) = 0;
};
