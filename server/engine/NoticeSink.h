// Where the engine sends its notices to clients (new values 201, status 301, threshold
// crossings 403). The client service implements it over its connections; tests record.
// Callers hold the server lock.
#pragma once

#include <string>

// Keys that pick the receivers of a notice.
constexpr int NOTICE_TO_ALL = 0;       // every connection
constexpr int NOTICE_TO_MONITORS = 1;  // the monitoring clients

class CNoticeSink {
 public:
  virtual ~CNoticeSink() = default;
  // Sends "{code},{text}||" to the clients that `key` picks.
  virtual void NotifyClients(const std::string& text, int code, int key) = 0;
};
