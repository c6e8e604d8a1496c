/*
 * Checks that pool tasks run off the calling thread, report back through a MainQueue, and can
 * overlap in time.
 */
#include "engine/thread/task_pool.h"

#include "engine/thread/main_queue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

namespace quorl {
namespace {

TEST(TaskPool, HandsBackThroughTheQueueAimedAtItsTarget) {
  auto q = std::make_shared<MainQueue>();
  std::vector<int> backs;
  std::atomic<int> ran{0};
  std::vector<TaskRef> tasks;
  std::mutex m;
  std::set<std::thread::id> threads;
  for (int i = 0; i < 8; ++i)
    tasks.push_back(TaskPool::shared().submit(
        [&, i] {
          // Thrown before the counter, so ran ends at 7, while the hand-back still arrives with
          // failed set and records -3.
          if (i == 3) throw std::runtime_error("no");
          std::this_thread::sleep_for(std::chrono::milliseconds(5));
          std::lock_guard<std::mutex> lock(m);
          threads.insert(std::this_thread::get_id());
          ++ran;
        },
        q, i % 2 ? 7 : 8, [&backs, i](bool failed) { backs.push_back(failed ? -i : i); }));
  for (const TaskRef& t : tasks) {
    // The drain below expects the hand-backs to be there, so each must be queued before wait
    // returns.
    t->wait();
    EXPECT_TRUE(t->done());
  }
  EXPECT_EQ(ran, 7);
  EXPECT_EQ(threads.count(std::this_thread::get_id()), 0u);
  // Nothing runs on the main thread until the queue is drained; target 8 is gone.
  EXPECT_TRUE(backs.empty());
  q->drain([](uint64_t id) { return id == 7; });
  // Tasks may finish in any order, so the results are sorted; only odd ones, aimed at 7, remain.
  std::sort(backs.begin(), backs.end());
  EXPECT_EQ(backs, (std::vector<int>{-3, 1, 5, 7}));
}

TEST(TaskPool, TwoTasksRunAtOnce) {
  std::atomic<int> started{0};
  std::atomic<int> met{0};
  // Each task waits until both have started. With a single worker the first would give up after
  // five seconds and met would stop at 1, so the test fails instead of hanging.
  auto meet = [&] {
    ++started;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (started < 2 && std::chrono::steady_clock::now() < end) std::this_thread::yield();
    if (started >= 2) ++met;
  };
  // No queue and no callback: these tasks hand nothing back, and wait alone tells when they end.
  TaskRef a = TaskPool::shared().submit(meet, nullptr, 0, nullptr);
  TaskRef b = TaskPool::shared().submit(meet, nullptr, 0, nullptr);
  a->wait();
  b->wait();
  EXPECT_EQ(met, 2);
}

}  // namespace
}  // namespace quorl
