/*
 * Sends an event or countdown text as a LAN message to every name of the group when the tcpMode
 * callback says so, and otherwise appends it to the log window; a missing callback counts as not
 * TCP.
 */
#include "LanBroadcast.h"

#include <algorithm>
#include <array>

CLanBroadcaster::CLanBroadcaster(std::function<bool()> tcpMode, CLogWindow* log, CLanMessenger messenger)
    : m_tcpMode(std::move(tcpMode)), m_log(log), m_messenger(std::move(messenger)) {}

std::int32_t CLanBroadcaster::BroadcastAlert(std::int32_t eventIndex, std::int32_t kind, const std::string& text) {
  if (m_tcpMode && m_tcpMode()) {
    const auto computer = m_messenger.computerName ? m_messenger.computerName() : std::nullopt;
    const auto domain = m_messenger.domainName ? m_messenger.domainName() : std::nullopt;
    if (!computer || !domain) return 0;
    // A warning sets m_warningSent, and a following cancel is sent and clears it; a second cancel
    // returns 1 unsent, and an end is sent and also clears it.
    if (eventIndex == COUNTDOWN_BROADCAST) {
      if (kind == BROADCAST_CLEAR) {
        if (!m_warningSent) return 1;
        m_warningSent = false;
      } else {
        m_warningSent = kind != BROADCAST_END;
      }
    }
    const std::string message = *computer + " - " + text;
    std::array<char, kMessageBuffer> buffer{};
    const std::size_t length = std::min<std::size_t>(message.size(), kMessageBuffer - 1);
    std::copy_n(message.data(), length, buffer.data());
    const std::string recipient = *domain + "*";
    if (m_messenger.sendMessage) m_messenger.sendMessage(nullptr, recipient.c_str(), buffer.data(), kMessageBuffer);
    return 1;
  }
  // Shown as a line of its own: the log window keeps what it showed before.
  if (m_log) m_log->AppendLogText(text);
  return 1;
}
