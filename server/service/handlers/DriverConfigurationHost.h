// What the variable, event and schedule request handlers need of the server object: where the
// driver configuration is, and a line in the server's log for each change a client makes.
// The server object implements it; tests use a double.
//
// Called by the handlers under the server lock.
#pragma once

#include <string>

class DriverConfigurationHost {
 public:
  virtual ~DriverConfigurationHost() = default;

  // The driver configuration the tables were read from, as the server opens it (relative to its
  // working directory or absolute).
  virtual std::string DriverConfigurationPath() = 0;

  // One line for the server's log.
  virtual void LogLine(const std::string& text) = 0;
};
