/*
 * Checks that posted calls run in order when the queue is drained, that calls for rejected targets
 * are dropped, and that posting from several threads loses none.
 */
#include "engine/thread/main_queue.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace quorl {
namespace {

TEST(MainQueue, RunsInPostOrderAndFiltersTargets) {
  MainQueue q;
  std::vector<int> got;
  q.post([&] { got.push_back(1); });
  q.post_to(7, [&] { got.push_back(2); });
  q.post_to(8, [&] { got.push_back(3); });
  q.post([&] { got.push_back(4); });
  // Three calls run; the one for 8 is dropped but still leaves the queue, so nothing stays
  // pending.
  EXPECT_EQ(q.drain([](uint64_t id) { return id == 7; }), 3u);
  EXPECT_EQ(got, (std::vector<int>{1, 2, 4}));
  EXPECT_EQ(q.pending(), 0u);
  q.post_to(7, [&] { got.push_back(5); });
  q.drain(nullptr);  // no way to check a target: targeted calls are dropped
  EXPECT_EQ(got.size(), 3u);
}

TEST(MainQueue, ManyPostersLoseNothing) {
  MainQueue q;
  int total = 0;
  std::vector<std::thread> posters;
  for (int t = 0; t < 4; ++t)
    posters.emplace_back([&] {
      // A plain int is enough: posters only queue the increment, and drain runs it on the test's
      // thread.
      for (int i = 0; i < 1000; ++i) q.post([&] { ++total; });
    });
  size_t ran = 0;
  while (ran < 4000) ran += q.drain(nullptr);  // drains while the posters run
  for (auto& p : posters) p.join();
  EXPECT_EQ(total, 4000);
}

}  // namespace
}  // namespace quorl
