// Revision stamps for CPU data that the renderer uploads lazily. Every change
// takes a fresh, process-wide unique number, so (object, revision) never
// repeats even when an object's address is reused.
#pragma once

#include <atomic>
#include <cstdint>

namespace quorl {

inline uint64_t next_revision() {
  static std::atomic<uint64_t> counter{0};
  return counter.fetch_add(1, std::memory_order_relaxed) + 1;
}

}  // namespace quorl
