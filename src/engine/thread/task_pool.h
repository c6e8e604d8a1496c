// TaskPool: runs work off the main thread and hands the end back through a
// MainQueue, aimed at a node id, so that a hand-back whose node is gone by
// then is dropped. Each submitted task has a handle that tells whether it is
// done and can wait for it. The process-wide pool has two threads or more;
// tests use a pool of their own that runs tasks when told.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace quorl {

class MainQueue;

class TaskHandle {
 public:
  virtual ~TaskHandle() = default;
  // The work has returned or thrown.
  virtual bool done() const = 0;
  // Blocks until done.
  virtual void wait() = 0;
};

using TaskRef = std::shared_ptr<TaskHandle>;

class TaskPool {
 public:
  virtual ~TaskPool() = default;

  // Runs `work` on a worker; afterwards posts `hand_back(failed)` to `queue`
  // aimed at `target` (failed: the work threw). A task that cannot start (the
  // pool has shut down) is handed back as failed. Any thread.
  virtual TaskRef submit(std::function<void()> work, std::shared_ptr<MainQueue> queue, uint64_t target,
                         std::function<void(bool failed)> hand_back) = 0;

  // The process-wide pool.
  static TaskPool& shared();
};

}  // namespace quorl
