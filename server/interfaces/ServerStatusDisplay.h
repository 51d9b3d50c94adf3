// The server window's status line and icon, as the status summary updates them. The server
// object implements it by posting to its window (a headless server may ignore it).
#pragma once

#include <string>

class ServerStatusDisplay {
 public:
  virtual ~ServerStatusDisplay() = default;
  // Posts `text` with the communications flag (1 lost, 0 working); returns without waiting.
  virtual void PostStatus(const std::string& text, int communicationsLost) = 0;
};
