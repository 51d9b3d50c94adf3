/*
 * Tests that CParallelWriters::ForEach calls its callback once for each index below a count, with
 * 0, 1 or 3 helpers, and returns only after every call has finished, slow ones included.
 */
#include "server/service/ParallelWriters.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {

TEST(ParallelWriters, EveryIndexRunsOnceAndAllHaveRunWhenForEachReturns) {
  for (int helpers : {0, 1, 3}) {
    CParallelWriters writers(helpers, 2);
    for (std::size_t count : {std::size_t{0}, std::size_t{1}, std::size_t{7}, std::size_t{1000}}) {
      for (int round = 0; round < 20; ++round) {
        auto runs = std::make_unique<std::atomic<int>[]>(count + 1);
        writers.ForEach(count, [&](std::size_t i) { runs[i].fetch_add(1); });
        int total = 0;
        for (std::size_t i = 0; i < count; ++i) {
          // Read straight after ForEach returns: 0 means an index was skipped or is still running,
          // 2 means it ran twice.
          ASSERT_EQ(runs[i].load(), 1) << "helpers " << helpers << " count " << count << " index " << i;
          ++total;
        }
        EXPECT_EQ(total, static_cast<int>(count));
      }
    }
    // The helpers actually running may be fewer than asked for, never more.
    EXPECT_LE(writers.Helpers(), helpers);
  }
}

TEST(ParallelWriters, SlowWorkIsWaitedFor) {
  CParallelWriters writers(3, 1);
  std::atomic<int> finished{0};
  writers.ForEach(8, [&](std::size_t) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    finished.fetch_add(1);
  });
  // Eight calls of 5 ms each must all be counted the moment ForEach returns.
  EXPECT_EQ(finished.load(), 8);
}

}  // namespace
