#include "ThreadTimer.h"

#include <algorithm>
#include <atomic>
#include <system_error>

// Everything the timer's thread touches lives here, shared between the thread and the object,
// so the object may be deleted (by its owner, or by its own callback) while the thread is
// anywhere in its loop.
struct CThreadTimer::State : CTimerSleeper {
  Callback callback;
  std::shared_ptr<CRecursiveLock> guard;
  std::shared_ptr<CTimerClock> clock;
  std::atomic<std::int32_t> interval{0};
  std::int32_t eventIndex = -1;

  // Written under the guard; the thread reads it under the guard before every call.
  std::atomic<bool> enabled{true};
  // The object the callback receives; cleared (under the guard) when the object is deleted.
  CThreadTimer* owner = nullptr;

  // Under `mutex`: the thread may begin (the object is complete), and it should stop sleeping.
  bool started = false;
  bool interrupted = false;

  std::atomic<bool> finished{false};
  mutable std::condition_variable done;  // notified under `mutex` when finished is set
};

namespace {

std::int32_t AtLeastZero(std::int32_t interval) { return std::max<std::int32_t>(interval, 0); }

}  // namespace

CThreadTimer::CThreadTimer(std::int32_t interval, Callback callback, const CTimerContext& context,
                           std::int32_t eventIndex)
    : m_state(std::make_shared<State>()) {
  m_state->callback = std::move(callback);
  m_state->guard = context.guard ? context.guard : std::make_shared<CRecursiveLock>();
  m_state->clock = context.clock ? context.clock : SteadyTimerClock();
  m_state->interval = interval;
  m_state->eventIndex = eventIndex;
  m_state->owner = this;

  const auto firstDeadline = m_state->clock->Now() + CTimerClock::Millis{AtLeastZero(interval)};
  try {
    m_thread = std::thread(&CThreadTimer::Run, m_state, firstDeadline);
  } catch (const std::system_error&) {
    m_state->enabled = false;
    m_state->finished = true;
    return;
  }
  {
    std::lock_guard lock(m_state->mutex);
    m_state->started = true;
  }
  m_state->wake.notify_all();
}

std::unique_ptr<CThreadTimer> CThreadTimer::StartForEvent(std::int32_t interval, Callback callback,
                                                          std::int32_t eventIndex,
                                                          const CTimerContext& context) {
  return std::make_unique<CThreadTimer>(interval, std::move(callback), context, eventIndex);
}

CThreadTimer::~CThreadTimer() {
  {
    std::lock_guard guard(*m_state->guard);
    m_state->enabled = false;
    m_state->owner = nullptr;
  }
  Stop();
  if (!m_thread.joinable()) return;
  // Waiting is safe only when the thread cannot be waiting for something this thread holds:
  // it is not this thread, and it cannot be blocked on a guard this thread holds.
  if (m_thread.get_id() == std::this_thread::get_id() || m_state->guard->HeldByCurrentThread()) {
    m_thread.detach();
  } else {
    m_thread.join();
  }
}

std::int32_t CThreadTimer::Interval() const { return m_state->interval.load(); }

void CThreadTimer::SetInterval(std::int32_t interval) { m_state->interval = interval; }

void CThreadTimer::Disable() {
  {
    std::lock_guard guard(*m_state->guard);
    m_state->enabled = false;
  }
  Stop();
}

bool CThreadTimer::IsEnabled() const { return m_state->enabled.load(); }

bool CThreadTimer::IsFinished() const { return m_state->finished.load(); }

std::int32_t CThreadTimer::EventIndex() const { return m_state->eventIndex; }

void CThreadTimer::WaitFinished() const {
  if (m_thread.get_id() == std::this_thread::get_id()) return;
  std::unique_lock lock(m_state->mutex);
  m_state->done.wait(lock, [&] { return m_state->finished.load(); });
}

void CThreadTimer::Stop() {
  {
    std::lock_guard lock(m_state->mutex);
    m_state->interrupted = true;
  }
  m_state->wake.notify_all();
}

void CThreadTimer::Run(std::shared_ptr<State> state, CTimerClock::Millis firstDeadline) {
  {
    std::unique_lock lock(state->mutex);
    state->wake.wait(lock, [&] { return state->started || state->interrupted; });
  }
  auto deadline = firstDeadline;
  for (;;) {
    {
      std::unique_lock lock(state->mutex);
      state->clock->SleepUntil(state, lock, deadline, [&] { return state->interrupted; });
    }
    std::unique_lock guard(*state->guard);
    if (!state->enabled) break;
    // The callback may delete the object or disable the timer; only `state` is used after it.
    const std::int32_t result = state->callback(*state->owner);
    if (result != 0) {
      state->enabled = false;
      break;
    }
    if (!state->enabled) break;
    guard.unlock();
    deadline = state->clock->Now() + CTimerClock::Millis{AtLeastZero(state->interval.load())};
  }
  std::lock_guard lock(state->mutex);
  state->finished = true;
  state->done.notify_all();
}
