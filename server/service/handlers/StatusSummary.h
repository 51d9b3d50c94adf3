// The status summary: the text of reply 301 and of the status notice 301 that the engine sends
// when the communications state or the shutdown countdown changes.
//
//   {communications lost},{power-source text},{battery text},{countdown}
//
// The countdown is "NA" while none runs (seconds left -1); otherwise the seconds left, taken
// modulo 86400, as "MM:SS" below one hour and "HH:MM:SS" from one hour on (300 -> "05:00",
// 3725 -> "01:02:05").
//
// Building the summary also posts the communications state to the server's window, which shows
// it in its status line; posting never waits for the window's thread.
//
// Owned by the server object, which also owns the status record it reads. Build runs under the
// server lock, from receive threads and from the poll, event and countdown timers.
#pragma once

#include "server/interfaces/ServerStatusDisplay.h"
#include "server/model/ServerRecords.h"

#include <cstdint>
#include <string>

class StatusSummary {
 public:
  // `display` may be null (no window).
  StatusSummary(const CUpsStatus& status, ServerStatusDisplay* display) : m_status(status), m_display(display) {}
  StatusSummary(const StatusSummary&) = delete;
  StatusSummary& operator=(const StatusSummary&) = delete;

  // The summary text; posts the window's status line first.
  std::string BuildStatusSummary();

  // The countdown field for `secondsLeft`.
  static std::string CountdownText(std::int32_t secondsLeft);

 private:
  const CUpsStatus& m_status;
  ServerStatusDisplay* m_display;
};
