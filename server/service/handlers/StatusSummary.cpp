/*
 * Builds the status summary text from the status record and, when a display is attached, posts the
 * communications state to it on every build.
 */
#include "StatusSummary.h"

#include <cstdio>

namespace {

constexpr char kCommunicationsFailed[] = "Server Version 10.1 - UPS Communications Failed";
constexpr char kCommunicationsOk[] = "Server Version 10.1 - UPS Communications OK";

}  // namespace

std::string StatusSummary::BuildStatusSummary() {
  if (m_display) {
    if (m_status.CommunicationsLost == 1) m_display->PostStatus(kCommunicationsFailed, 1);
    // Values other than 0 and 1 post nothing but still appear in the text.
    if (m_status.CommunicationsLost == 0) m_display->PostStatus(kCommunicationsOk, 0);
  }
  return std::to_string(m_status.CommunicationsLost) + "," + m_status.PowerSource + "," + m_status.Battery + "," +
         CountdownText(m_status.ShutdownSecondsLeft);
}

std::string StatusSummary::CountdownText(std::int32_t secondsLeft) {
  if (secondsLeft == -1) return "NA";
  // A countdown that has run past its end shows its end, never a negative time.
  const std::int32_t seconds = secondsLeft < 0 ? 0 : secondsLeft % 86400;
  char text[16];
  // The format is chosen from the unreduced value: 90000 reduces to 3600 and gives "01:00:00", and
  // 86400 gives "00:00:00".
  if (secondsLeft >= 3600) {
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", seconds / 3600, seconds / 60 % 60, seconds % 60);
  } else {
    std::snprintf(text, sizeof text, "%02d:%02d", seconds / 60, seconds % 60);
  }
  return text;
}
