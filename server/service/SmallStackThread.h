// A joinable thread with a smaller stack than the system's default (8 MiB), for the server's
// many per-connection threads. A receive thread runs whole dispatches: the request handlers,
// the settings readers (which read through a 64 KiB buffer on the stack) and formula
// evaluations, so its stack must hold those; untouched stack pages cost address space only.
// The same size is used with and without the sanitizers, whose larger frames make the
// sanitizer test runs the stricter check. Not copyable; the destructor joins. Start and Join
// from one owning thread.
#pragma once

#include <cstddef>
#include <functional>
#include <pthread.h>

class CSmallStackThread {
 public:
  static constexpr std::size_t kStackSize = 1024 * 1024;

  CSmallStackThread() = default;
  ~CSmallStackThread() { Join(); }
  CSmallStackThread(const CSmallStackThread&) = delete;
  CSmallStackThread& operator=(const CSmallStackThread&) = delete;

  // Starts `body` on a new thread. False when the thread could not be created (or one runs).
  bool Start(std::function<void()> body);
  // Waits for the thread to end; does nothing when none was started.
  void Join();
  bool Running() const { return m_started; }

 private:
  pthread_t m_thread{};
  bool m_started = false;
};
