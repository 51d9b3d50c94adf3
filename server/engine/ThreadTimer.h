// CThreadTimer: a timer that owns one thread. The thread sleeps the interval, calls the
// callback, and sleeps again until the callback returns nonzero or the timer is stopped.
// The poll, data-log and schedule timers, the shutdown countdown and every delayed event
// action run on one of these. No window or message queue is involved.
//
// Guard. Each call of the callback runs with the timer's guard held: the thread takes the
// guard, checks that the timer is still enabled, and only then calls. Disable() and the
// destructor take the same guard. So, once Disable() or the destructor has returned, the
// callback is not running (unless they were called from inside it) and never starts again.
// Give the server lock as the guard to every timer whose callback takes the server lock: a
// timer stopped or replaced by a thread that holds the server lock while its own thread waits
// for that lock then never runs against its replacement. Without a guard the timer uses a
// private lock; its callback must then never wait for a lock that a thread stopping the
// timer may hold.
//
// Ownership. The creator owns the object (std::unique_ptr, or a raw pointer it deletes) and
// deletes it from any thread, the timer's own callback included. Deleting stops the timer;
// the object never deletes itself. When the callback returns nonzero, or after Disable(), the
// thread ends and the object stays, finished, until its owner deletes it. The callback and
// what it captured are released when the thread has ended and the object is gone.
//
// Threads. Interval, Disable, the flags and EventIndex may be used from any thread. The
// destructor waits for the thread to end, except when it runs on the timer's own thread or on
// a thread that holds the guard; the thread then ends on its own as soon as it can take the
// guard, touching nothing but its shared state (which keeps the guard and clock alive).
#pragma once

#include "server/interfaces/RecursiveLock.h"
#include "TimerClock.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

// The guard and clock that a group of timers share; the server keeps one for all of its timers.
struct CTimerContext {
  std::shared_ptr<CRecursiveLock> guard;  // null: each timer has a private guard
  std::shared_ptr<CTimerClock> clock;     // null: the steady clock
};

class CThreadTimer {
 public:
  // Returns 0 to be called again after another interval, nonzero to end the timer.
  using Callback = std::function<std::int32_t(CThreadTimer&)>;

  // Starts the thread at once; the first call comes `interval` milliseconds from now
  // (at once for 0 or less). When no thread can be created the timer exists but never runs.
  CThreadTimer(std::int32_t interval, Callback callback, const CTimerContext& context = {},
               std::int32_t eventIndex = -1);
  ~CThreadTimer();
  CThreadTimer(const CThreadTimer&) = delete;
  CThreadTimer& operator=(const CThreadTimer&) = delete;

  // A delayed action of the event `eventIndex`: the index is in place before the thread starts,
  // so the callback always finds it.
  static std::unique_ptr<CThreadTimer> StartForEvent(std::int32_t interval, Callback callback,
                                                     std::int32_t eventIndex,
                                                     const CTimerContext& context = {});

  // Milliseconds before each call. Read before every sleep: a change during a sleep applies
  // to the next one.
  std::int32_t Interval() const;
  void SetInterval(std::int32_t interval);

  // Stops the timer: no call starts after this returns, and the thread ends without waiting
  // out its sleep.
  void Disable();

  bool IsEnabled() const;   // false once disabled, ended by its callback, or never started
  bool IsFinished() const;  // the thread has left its loop (or was never created)
  std::int32_t EventIndex() const;

  // Blocks until the thread has left its loop. Returns at once on the timer's own thread;
  // must not be called while holding the guard (the thread may need it to leave).
  void WaitFinished() const;

 private:
  struct State;
  static void Run(std::shared_ptr<State> state, CTimerClock::Millis firstDeadline);
  void Stop();

  std::shared_ptr<State> m_state;
  std::thread m_thread;
};
