/*
 * Runs submitted closures on threads that share one locked queue. submit appends under _mutex and
 * wakes a thread; _run pops from the front, runs the task unlocked, then takes the lock again to
 * update the counters that wait_idle depends on. shutdown sets _stopping, and each loop ends once
 * it also finds the queue empty.
 */
#include "engine/thread/worker_pool.h"

namespace quorl {

WorkerPool::WorkerPool(size_t threads) {
  if (threads < 1) threads = 1;
  _threads.reserve(threads);
  for (size_t i = 0; i < threads; ++i) _threads.emplace_back([this] { _run(); });
}

WorkerPool::~WorkerPool() { shutdown(Shutdown::DROP_QUEUED); }

bool WorkerPool::submit(std::function<void()> task) {
  if (!task) return false;
  {
    std::lock_guard<std::mutex> lock(_mutex);
    if (_stopping) return false;
    _tasks.push_back(std::move(task));
  }
  _wake.notify_one();
  return true;
}

void WorkerPool::wait_idle() {
  std::unique_lock<std::mutex> lock(_mutex);
  _idle.wait(lock, [this] { return _tasks.empty() && _running == 0; });
}

void WorkerPool::shutdown(Shutdown mode) {
  std::deque<std::function<void()>> dropped;
  {
    std::lock_guard<std::mutex> lock(_mutex);
    _stopping = true;
    if (mode == Shutdown::DROP_QUEUED) dropped.swap(_tasks);
  }
  _wake.notify_all();
  for (std::thread& t : _threads) {
    // A thread cannot join itself, so a call made from a worker skips its own entry.
    if (t.joinable() && t.get_id() != std::this_thread::get_id()) t.join();
  }
  // Dropped tasks are destroyed here, outside the lock: their captures may
  // take locks of their own.
  dropped.clear();
  // Dropping the queue can make the pool idle without a task ending, so waiters are woken here
  // too.
  _idle.notify_all();
}

size_t WorkerPool::pending() const {
  std::lock_guard<std::mutex> lock(_mutex);
  return _tasks.size();
}

size_t WorkerPool::failed_tasks() const {
  std::lock_guard<std::mutex> lock(_mutex);
  return _failed;
}

void WorkerPool::_run() {
  std::unique_lock<std::mutex> lock(_mutex);
  for (;;) {
    _wake.wait(lock, [this] { return _stopping || !_tasks.empty(); });
    if (_tasks.empty()) return;  // stopping, and nothing left to finish
    std::function<void()> task = std::move(_tasks.front());
    _tasks.pop_front();
    // Counted before unlocking, so wait_idle cannot take a popped but unfinished task for
    // idleness.
    ++_running;
    lock.unlock();
    bool failed = false;
    try {
      task();
    } catch (...) {
      failed = true;
    }
    task = nullptr;  // release captures before reporting idle
    lock.lock();
    --_running;
    if (failed) ++_failed;
    if (_tasks.empty() && _running == 0) _idle.notify_all();
  }
}

}  // namespace quorl
