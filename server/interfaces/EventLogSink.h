// The event log as the request families write to it: one line in the server's event log and
// the same line in its network copy. The server object implements it over its log files.
// Called under the server lock.
#pragma once

#include <cstdint>
#include <string>

class EventLogSink {
 public:
  virtual ~EventLogSink() = default;
  virtual void WriteEventAndNetworkCopy(const std::string& text, std::int32_t category, float value,
                                        std::int32_t colour) = 0;
};
