// WorkerPool: a fixed set of threads running submitted tasks in FIFO order.
// Results go back to the main thread only through a MainQueue. Shutting down
// either finishes the queued tasks or drops them; running tasks always finish.
// An exception escaping a task is caught and counted, never rethrown.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace quorl {

class WorkerPool {
 public:
  enum class Shutdown { FINISH_QUEUED, DROP_QUEUED };

  explicit WorkerPool(size_t threads);  // at least one thread
  ~WorkerPool();                        // shutdown(DROP_QUEUED)
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // tasks
  // False (and the task is dropped) once shutdown has begun.
  bool submit(std::function<void()> task);
  // Blocks until nothing is queued or running.
  void wait_idle();
  // Stops accepting tasks and joins the threads. Safe to call twice.
  void shutdown(Shutdown mode = Shutdown::FINISH_QUEUED);

  // queries
  size_t thread_count() const { return _threads.size(); }
  size_t pending() const;
  size_t failed_tasks() const;

 private:
  void _run();

  mutable std::mutex _mutex;
  std::condition_variable _wake;
  std::condition_variable _idle;
  std::deque<std::function<void()>> _tasks;
  std::vector<std::thread> _threads;
  size_t _running = 0;
  size_t _failed = 0;
  bool _stopping = false;
};

}  // namespace quorl
