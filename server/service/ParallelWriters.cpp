/*
 * Runs indexed work on a pool of helper threads, started at the first spread call, together with
 * the calling thread. ForEach publishes a round under m_mutex: the count, the work pointer, a
 * reset m_next, and a bumped m_round that wakes the helpers. Every participant claims indexes from
 * the atomic m_next. The caller returns only after every started helper has counted itself done.
 */
#include "ParallelWriters.h"

CParallelWriters::CParallelWriters(int helpers, std::size_t spreadFrom)
    : m_wanted(helpers < 0 ? 0 : helpers), m_spreadFrom(spreadFrom) {}

CParallelWriters::~CParallelWriters() {
  {
    std::lock_guard lock(m_mutex);
    m_stop = true;
  }
  m_wake.notify_all();
  m_threads.clear();  // joins
}

void CParallelWriters::Start() {
  while (static_cast<int>(m_threads.size()) < m_wanted) {
    auto thread = std::make_unique<CSmallStackThread>();
    // A thread that fails to start ends the filling, and the pool runs with fewer helpers.
    if (!thread->Start([this] { HelperLoop(); })) break;
    m_threads.push_back(std::move(thread));
  }
}

void CParallelWriters::ForEach(std::size_t count, const std::function<void(std::size_t)>& work) {
  if (count == 0) return;
  if (count < m_spreadFrom || m_wanted == 0) {
    for (std::size_t index = 0; index < count; ++index) work(index);
    return;
  }
  if (m_threads.empty()) Start();
  {
    std::lock_guard lock(m_mutex);
    m_count = count;
    m_work = &work;
    m_next.store(0);
    m_done = 0;
    // The caller waited out the previous round, so no helper is still inside it when these fields
    // change.
    ++m_round;
  }
  m_wake.notify_all();
  TakeIndexes();
  // Every helper must have left the round before `work` goes out of scope.
  std::unique_lock lock(m_mutex);
  // When no helper started, this holds at once (0 == 0), and the caller has done all the work.
  m_finished.wait(lock, [this] { return m_done == static_cast<int>(m_threads.size()); });
  m_work = nullptr;
}

void CParallelWriters::TakeIndexes() {
  // fetch_add hands out each index once. With count 3, the fetches 0, 1 and 2 run, and every later
  // fetch ends the loop.
  for (std::size_t index; (index = m_next.fetch_add(1)) < m_count;) (*m_work)(index);
}

void CParallelWriters::HelperLoop() {
  std::uint64_t seen = 0;
  for (;;) {
    {
      std::unique_lock lock(m_mutex);
      // Comparing against the last seen round means a round announced before this thread waited is
      // not missed.
      m_wake.wait(lock, [&] { return m_stop || m_round != seen; });
      if (m_stop) return;
      seen = m_round;
    }
    TakeIndexes();
    {
      std::lock_guard lock(m_mutex);
      ++m_done;
    }
    m_finished.notify_one();
  }
}
