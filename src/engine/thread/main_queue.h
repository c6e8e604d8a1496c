// MainQueue: hands work back to the main thread. Any thread may post; the
// SceneTree drains it once per frame on the main thread. A call aimed at a
// node is dropped when that node is gone by the time the queue is drained.
// Targets are node ids (0 = none); the queue itself knows nothing of nodes.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

namespace quorl {

class MainQueue {
 public:
  // posting (any thread)
  void post(std::function<void()> fn);
  void post_to(uint64_t target, std::function<void()> fn);

  // draining (main thread). Runs the calls queued when it starts, in order;
  // calls they post wait for the next drain. `target_alive` decides whether a
  // targeted call still runs. Returns the number of calls run.
  size_t drain(const std::function<bool(uint64_t)>& target_alive);

  size_t pending() const;

 private:
  struct Call {
    uint64_t target;
    std::function<void()> fn;
  };
  mutable std::mutex _mutex;
  std::vector<Call> _calls;
};

}  // namespace quorl
