// CKeepAliveTimer: watches that the server keeps talking. A window timer on the main dialog
// ticks every period; each tick after the last received text counts. On the first `tickLimit`
// ticks it calls on-tick (the client sends "190", which the server answers with "191"); on the
// next it calls on-expire once (the server is lost); above that nothing happens until text
// arrives again and the receiver sets the count back to 0.
//
// Made once, at the first accepted registration, and kept for the rest of the run; the Select
// System dialog disables it while it runs. GUI thread only. Not copyable; the destructor stops
// the window timer.
#pragma once

#include <chrono>
#include <functional>

class QWidget;

class CKeepAliveTimer {
 public:
  static constexpr int kTimerId = 1965;
  static constexpr int kTickLimit = 10;
  static constexpr std::chrono::milliseconds kPeriod{10000};

  using Callback = std::function<void()>;

  // Starts the window timer `timerId` on `window` with `period`: ticks 0, enabled. A null
  // window starts no timer (OnTimer still counts when called).
  CKeepAliveTimer(QWidget* window, Callback onExpire, Callback onTick, int timerId = kTimerId,
                  int tickLimit = kTickLimit, std::chrono::milliseconds period = kPeriod);
  ~CKeepAliveTimer();
  CKeepAliveTimer(const CKeepAliveTimer&) = delete;
  CKeepAliveTimer& operator=(const CKeepAliveTimer&) = delete;

  // One tick of window timer `timerId`; other ids and a disabled timer change nothing.
  void OnTimer(int timerId);
  // Sets the tick count; returns the old one.
  int SetTickCount(int value);
  int TickCount() const { return m_ticks; }
  bool IsEnabled() const { return m_enabled; }
  void Enable(bool enable) { m_enabled = enable; }
  int TimerId() const { return m_timerId; }

 private:
  bool m_timerStarted = false;
  int m_ticks = 0;
  int m_tickLimit;
  int m_timerId;
  QWidget* m_window;
  bool m_enabled = true;
  Callback m_onExpire;
  Callback m_onTick;
};
