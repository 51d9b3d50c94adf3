/*
 * Counts timer ticks since the count was last reset through SetTickCount, calling on-tick on each
 * of the first tickLimit ticks and on-expire once on the next.
 */
#include "client/app/KeepAliveTimer.h"

#include "platform/gui/Window.h"

#include <utility>

CKeepAliveTimer::CKeepAliveTimer(QWidget* window, Callback onExpire, Callback onTick, int timerId, int tickLimit,
                                 std::chrono::milliseconds period)
    : m_tickLimit(tickLimit),
      m_timerId(timerId),
      m_window(window),
      m_onExpire(std::move(onExpire)),
      m_onTick(std::move(onTick)) {
  if (m_window) m_timerStarted = gw::StartTimer(m_window, m_timerId, static_cast<int>(period.count()));
}

CKeepAliveTimer::~CKeepAliveTimer() {
  // Stops only a timer this object started, and only while the window still exists.
  if (m_timerStarted && gw::IsWindow(m_window)) gw::StopTimer(m_window, m_timerId);
}

void CKeepAliveTimer::OnTimer(int timerId) {
  if (timerId != m_timerId || !m_enabled) return;
  // With a limit of 10, calls one to ten fire on-tick and leave the count at 10. Call eleven fires
  // on-expire and leaves 11, so every later call passes both branches.
  if (m_ticks < m_tickLimit) {
    ++m_ticks;
    if (m_onTick) m_onTick();
  } else if (m_ticks == m_tickLimit) {
    // Counted before the call: on-expire may run a modal dialog, during which more ticks come.
    ++m_ticks;
    if (m_onExpire) m_onExpire();
  }
}

int CKeepAliveTimer::SetTickCount(int value) {
  const int old = m_ticks;
  m_ticks = value;
  return old;
}
