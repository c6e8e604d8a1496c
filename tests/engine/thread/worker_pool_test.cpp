/*
 * Checks a WorkerPool from the outside by submitting lambdas that record into captured locals,
 * then waiting with wait_idle or shutdown before reading them. The shutdown test blocks the one
 * worker on a gate, which fixes how many tasks are queued when the pool closes.
 */
#include "engine/thread/worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <set>
#include <stdexcept>
#include <thread>

namespace quorl {
namespace {

TEST(WorkerPool, RunsTasksOnItsThreads) {
  WorkerPool pool(3);
  EXPECT_EQ(pool.thread_count(), 3u);
  std::mutex m;
  std::set<std::thread::id> seen;
  std::atomic<int> done{0};
  for (int i = 0; i < 100; ++i) {
    ASSERT_TRUE(pool.submit([&] {
      std::lock_guard<std::mutex> lock(m);
      seen.insert(std::this_thread::get_id());
      ++done;
    }));
  }
  // Needed for more than the counts: the locals the tasks refer to are declared after the pool, so
  // they are destroyed before it.
  pool.wait_idle();
  EXPECT_EQ(done, 100);
  EXPECT_EQ(seen.count(std::this_thread::get_id()), 0u);
  EXPECT_LE(seen.size(), 3u);
  EXPECT_EQ(WorkerPool(0).thread_count(), 1u);
}

// One worker held on a gate so later tasks stay queued at shutdown.
struct Gate {
  std::promise<void> open;
  std::shared_future<void> opened = open.get_future().share();
  std::promise<void> started;
};

TEST(WorkerPool, ShutdownFinishesOrDropsQueuedTasks) {
  for (auto mode : {WorkerPool::Shutdown::FINISH_QUEUED, WorkerPool::Shutdown::DROP_QUEUED}) {
    WorkerPool pool(1);
    Gate gate;
    std::atomic<int> ran{0};
    pool.submit([&] {
      gate.started.set_value();
      gate.opened.wait();
      ++ran;
    });
    // Until the first task has started it could still count as pending, making 6 instead of 5.
    gate.started.get_future().wait();
    // Held by copy in the five queued closures, so the count returns to 1 once they are destroyed,
    // run or not.
    auto counted = std::make_shared<int>(0);
    for (int i = 0; i < 5; ++i) pool.submit([&, counted] { ++ran; });
    EXPECT_EQ(pool.pending(), 5u);
    // Shutdown may wait for the running task, which ends after this thread opens the gate.
    std::thread closer([&] { pool.shutdown(mode); });
    // Open the gate only once shutdown has begun (submit starts refusing).
    while (pool.submit([] {})) std::this_thread::yield();
    gate.open.set_value();
    closer.join();
    const bool finish = mode == WorkerPool::Shutdown::FINISH_QUEUED;
    EXPECT_EQ(ran, finish ? 6 : 1) << "the running task always finishes";
    EXPECT_EQ(counted.use_count(), 1) << "queued tasks released";
    EXPECT_FALSE(pool.submit([] {})) << "no tasks after shutdown";
    pool.shutdown();  // twice is fine
  }
}

TEST(WorkerPool, ThrowingTaskIsCountedAndPoolKeepsWorking) {
  WorkerPool pool(1);
  pool.submit([] { throw std::runtime_error("boom"); });
  std::atomic<bool> after{false};
  pool.submit([&] { after = true; });
  pool.wait_idle();
  EXPECT_TRUE(after);
  EXPECT_EQ(pool.failed_tasks(), 1u);
}

}  // namespace
}  // namespace quorl
