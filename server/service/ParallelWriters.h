// A few threads that help write one notice to many connections at once. Writing to a socket
// wakes its reader, which costs several microseconds a connection; with a thousand monitoring
// clients one thread alone would take ten milliseconds or more to reach the last of them.
//
// ForEach(count, work) calls work(0) .. work(count - 1), each index exactly once, and returns
// when every call has returned. From `spreadFrom` indexes on the calls are spread over the
// helper threads and the calling thread; fewer run on the calling thread alone, since waking
// the helpers would cost more than it saves. The helpers start at the first spread ForEach. One ForEach at a time (the service calls it under the
// server lock); `work` must not take the server lock. The destructor ends and joins them.
#pragma once

#include "SmallStackThread.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class CParallelWriters {
 public:
  CParallelWriters(int helpers, std::size_t spreadFrom);
  ~CParallelWriters();
  CParallelWriters(const CParallelWriters&) = delete;
  CParallelWriters& operator=(const CParallelWriters&) = delete;

  void ForEach(std::size_t count, const std::function<void(std::size_t)>& work);

  // The helper threads running (fewer than asked when some could not be started).
  int Helpers() const { return static_cast<int>(m_threads.size()); }

 private:
  void Start();
  void HelperLoop();
  void TakeIndexes();

  const int m_wanted;
  const std::size_t m_spreadFrom;
  std::vector<std::unique_ptr<CSmallStackThread>> m_threads;

  std::mutex m_mutex;
  std::condition_variable m_wake;      // a new round, or the end
  std::condition_variable m_finished;  // a helper is done with the round
  std::uint64_t m_round = 0;
  int m_done = 0;  // helpers finished with the current round
  bool m_stop = false;

  // The round's work: set before the round starts, read only within it.
  std::size_t m_count = 0;
  const std::function<void(std::size_t)>* m_work = nullptr;
  std::atomic<std::size_t> m_next{0};
};
