/*
 * Collects calls under a mutex and runs them in posting order with the mutex released.
 */
#include "engine/thread/main_queue.h"

namespace quorl {

void MainQueue::post(std::function<void()> fn) { post_to(0, std::move(fn)); }

void MainQueue::post_to(uint64_t target, std::function<void()> fn) {
  // An empty std::function would throw when drain called it.
  if (!fn) return;
  std::lock_guard<std::mutex> lock(_mutex);
  _calls.push_back({target, std::move(fn)});
}

size_t MainQueue::drain(const std::function<bool(uint64_t)>& target_alive) {
  std::vector<Call> batch;
  {
    std::lock_guard<std::mutex> lock(_mutex);
    // The swap empties the queue in one short lock, so a running call can post without deadlocking
    // or extending this batch.
    batch.swap(_calls);
  }
  size_t ran = 0;
  for (Call& c : batch) {
    // Checked per call: an earlier call may have freed the target.
    if (c.target != 0 && !(target_alive && target_alive(c.target))) continue;
    c.fn();
    ++ran;
  }
  return ran;
}

size_t MainQueue::pending() const {
  std::lock_guard<std::mutex> lock(_mutex);
  return _calls.size();
}

}  // namespace quorl
