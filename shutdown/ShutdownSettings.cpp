/*
 * Reads the shutdown program's settings: the shutdown command from the profile, and the test-only
 * waits and signal log from the environment. Each reader falls back to a default whenever its
 * source is missing or unusable.
 */
#include "ShutdownSettings.h"

#include <charconv>
#include <cstdlib>
#include <cstring>

#include "platform/Process.h"
#include "platform/Profile.h"

namespace gw {

std::vector<std::string> ShutdownCommandFromProfile() {
  const auto configured = ProfileReadString("Gridwarden", "ShutdownCommand");
  std::vector<std::string> command = configured ? SplitCommandWords(*configured) : std::vector<std::string>{};
  // A missing entry, or one that splits into no words, gives the default power-off command.
  if (command.empty()) command = {"systemctl", "poweroff"};
  return command;
}

namespace {
std::chrono::milliseconds MillisecondsFromEnvironment(const char* name, std::chrono::milliseconds standard) {
  const char* text = std::getenv(name);
  if (!text || !*text) return standard;
  long value = 0;
  const char* end = text + std::strlen(text);
  const auto [last, ec] = std::from_chars(text, end, value);
  // Only a whole decimal number from 0 to 86,400,000 counts: "500" gives 500 ms, while "500ms"
  // (text left after the digits), "-5" or an overflow gives `standard`.
  if (ec != std::errc() || last != end || value < 0 || value > 24L * 3600 * 1000) return standard;
  return std::chrono::milliseconds(value);
}
}  // namespace

std::chrono::milliseconds ShutdownWaitFromEnvironment(std::chrono::milliseconds standard) {
  return MillisecondsFromEnvironment("GWSD_TEST_WAIT_MS", standard);
}

std::chrono::milliseconds AnswerWaitFromEnvironment(std::chrono::milliseconds standard) {
  return MillisecondsFromEnvironment("GWSD_TEST_ANSWER_WAIT_MS", standard);
}

std::string SignalLogFromEnvironment() {
  const char* path = std::getenv("GWSD_TEST_SIGNAL_LOG");
  return path ? path : "";
}

}  // namespace gw
