// StepWait: a server loop's one sleep a step. While none of the listening
// hosts opened on this thread has a peer (nothing for ENet to resend or time
// out), their sockets raise SIGIO at this thread on an arrival, and a host
// that heard nothing since its last read skips its next service: an idle
// server makes one system call a step, the sleep itself. An arrival breaks
// into the sleep once (the signal then stays off until the next step); the
// rest of the step is slept and the next service reads it. With a peer on
// any host it is the plain absolute sleep and every service reads.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

namespace quorl {

class EnetHost;

class StepWait {
 public:
  struct Stats {
    uint64_t sleeps = 0;       // calls of sleep_until
    uint64_t wakes = 0;        // returns from a blocking wait
    uint64_t early_wakes = 0;  // sleeps an arrival on a watched socket broke into
  };

  // Returns at `at` (steady_clock, which counts CLOCK_MONOTONIC on Linux), or
  // earlier once a signal arrives with `stop` set.
  static void sleep_until(std::chrono::steady_clock::time_point at, const std::atomic<bool>* stop = nullptr);
  // This thread's counters.
  static Stats stats();

 private:
  friend class EnetHost;
  // The list of this thread that now holds `host`; a host leaves the list it
  // joined, whichever thread closes it.
  static void* _watch(EnetHost* host);
  static void _unwatch(void* list, EnetHost* host);
  // Arrivals heard on any watched socket so far.
  static uint64_t _arrivals();
};

}  // namespace quorl
