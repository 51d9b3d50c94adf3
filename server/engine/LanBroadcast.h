// LAN broadcasts of event texts and of the shutdown countdown.
//
// Over TCP (the server's usual mode) a text goes to every name of the LAN group as a LAN
// message "<computer> - <text>", at most 127 characters; without the LAN software, or without a
// computer or group name, it is silently dropped. In shared-memory mode the text is shown in the
// log window instead.
//
// The countdown (event index -1) follows one more rule: a warning is always sent and
// remembered; a cancel reaches the LAN only when a warning has gone out since the last cancel or
// the last end of a countdown without the shutdown (always sent: its last word).
//
// Threads: call under the server lock (it guards the warning memory). The log window must
// outlive this object.
#pragma once

#include "LanFunctions.h"
#include "LogWindow.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

// The LAN functions a broadcast uses; tests replace them.
struct CLanMessenger {
  std::function<std::optional<std::string>()> computerName = GetLanComputerName;
  std::function<std::optional<std::string>()> domainName = GetLanDomainName;
  std::function<std::int32_t(const char* server, const char* recipient, const char* text, std::uint32_t length)>
      sendMessage = SendLanMessage;
};

// Kinds of a broadcast.
constexpr std::int32_t BROADCAST_CLEAR = 0;  // an event cleared, or the countdown was cancelled
constexpr std::int32_t BROADCAST_SET = 1;    // an event set, or a countdown warning
constexpr std::int32_t BROADCAST_END = 2;    // a countdown ended without the shutdown (it failed)

// The event index that stands for the shutdown countdown.
constexpr std::int32_t COUNTDOWN_BROADCAST = -1;

class CLanBroadcaster {
 public:
  // The LAN message buffer: the message and its terminating zero.
  static constexpr std::uint32_t kMessageBuffer = 128;

  // `tcpMode` tells, at each broadcast, whether clients are served over TCP. `log` may be null.
  CLanBroadcaster(std::function<bool()> tcpMode, CLogWindow* log, CLanMessenger messenger = {});
  CLanBroadcaster(const CLanBroadcaster&) = delete;
  CLanBroadcaster& operator=(const CLanBroadcaster&) = delete;

  // Broadcasts `text` for the event `eventIndex` (or COUNTDOWN_BROADCAST) of `kind`. Returns 1
  // when the text was sent or shown (or held back by the countdown's rule), 0 when the LAN names
  // were not available.
  std::int32_t BroadcastAlert(std::int32_t eventIndex, std::int32_t kind, const std::string& text);

 private:
  std::function<bool()> m_tcpMode;
  CLogWindow* m_log;
  CLanMessenger m_messenger;
  bool m_warningSent = false;  // a countdown warning went out since the last cancel or end
};
