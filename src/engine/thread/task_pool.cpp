/*
 * Runs work on worker threads, passes the outcome to the main queue and lets callers wait on a
 * handle. Whether the work runs, throws or is refused by the pool, the hand-back is posted first
 * and the handle finished last.
 */
#include "engine/thread/task_pool.h"

#include "engine/thread/main_queue.h"
#include "engine/thread/worker_pool.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace quorl {
namespace {

class PoolTask : public TaskHandle {
 public:
  bool done() const override {
    std::lock_guard<std::mutex> lock(_mutex);
    return _done;
  }
  void wait() override {
    std::unique_lock<std::mutex> lock(_mutex);
    // The predicate covers a task that finished before the wait began, as well as spurious
    // wakeups.
    _cv.wait(lock, [this] { return _done; });
  }
  void finish() {
    {
      std::lock_guard<std::mutex> lock(_mutex);
      _done = true;
    }
    _cv.notify_all();
  }

 private:
  mutable std::mutex _mutex;
  std::condition_variable _cv;
  bool _done = false;
};

class WorkerTaskPool : public TaskPool {
 public:
  explicit WorkerTaskPool(size_t threads) : _pool(threads) {}

  TaskRef submit(std::function<void()> work, std::shared_ptr<MainQueue> queue, uint64_t target,
                 std::function<void(bool failed)> hand_back) override {
    auto task = std::make_shared<PoolTask>();
    // The closure shares ownership of the task, so finish() stays valid if the caller drops its
    // handle.
    auto run = [task, work = std::move(work), queue, target, hand_back]() mutable {
      bool failed = false;
      try {
        work();
      } catch (...) {
        // Catching here keeps the worker running and lets finish() release waiters.
        failed = true;
      }
      // Posted before the handle reads done, so a waiter that then drains the
      // queue finds the hand-back.
      if (queue && hand_back) queue->post_to(target, [hand_back, failed] { hand_back(failed); });
      task->finish();
    };
    // A refused task counts as failed, and its handle still finishes so that wait() returns.
    if (!_pool.submit(std::move(run))) {
      if (queue && hand_back) queue->post_to(target, [hand_back] { hand_back(true); });
      task->finish();
    }
    return task;
  }

 private:
  WorkerPool _pool;
};

}  // namespace

TaskPool& TaskPool::shared() {
  // A quarter of the hardware threads, at least 2: 16 gives 4, while 4, or 0 when the count is
  // unknown, gives 2.
  static WorkerTaskPool pool(std::max<size_t>(2, std::thread::hardware_concurrency() / 4));
  return pool;
}

}  // namespace quorl
