// What a refused start of the headless server says, when the service manager starts it again
// every few seconds for as long as it is refused (another server holds the UPS port, the
// settings name no driver): the reason the first time, then nothing while the same reason
// repeats, and once more each `every` (ten minutes) with how many starts it refused since it was
// last said. A different reason is said at once; a start that runs forgets what was said.
//
// What was said lives in a small file of the server's folder (each start is a process of its
// own), written under the server's single-copy lock. A file that cannot be read or written
// leaves every refusal said: better too often than never.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

class CStartRefusals {
 public:
  using Clock = std::function<std::chrono::system_clock::time_point()>;

  explicit CStartRefusals(std::string path, Clock clock = {},
                          std::chrono::seconds every = std::chrono::minutes(10));

  // The line to say for a start refused with `line`, nothing when it is left unsaid this time.
  std::optional<std::string> Refused(const std::string& line);
  // The server runs: the next refusal is said at once.
  void Started();

 private:
  std::string m_path;
  Clock m_clock;
  std::chrono::seconds m_every;
};

// "GwardServer.refused" in the working directory.
std::string StartRefusalsPath();
// Where a start refused before it may touch its folder (no readable Server.ini: nothing is made
// there) keeps what it said: "GwardServer.refused" in the runtime folder the service manager
// gives the service (RUNTIME_DIRECTORY, its first folder), which lasts from one of its starts to
// the next; "" without one (a start by hand is not repeated).
std::string RuntimeStartRefusalsPath();
