// A joinable thread with a small stack, for the server's many per-connection threads: a
// thousand idle clients then cost a thousand small stacks, not a thousand of the system's
// default size. Not copyable; the destructor joins. Start and Join from one owning thread.
#pragma once

#include <cstddef>
#include <functional>
#include <pthread.h>

class CSmallStackThread {
 public:
#if defined(__SANITIZE_ADDRESS__)
  static constexpr std::size_t kStackSize = 512 * 1024;  // the sanitizers' redzones need room
#else
  static constexpr std::size_t kStackSize = 64 * 1024;
#endif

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
