#include "engine/net/step_wait.h"

#include "engine/net/enet_host.h"

#include <poll.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace quorl {

namespace {
// Hosts are main-thread objects: each thread watches the ones it opened.
thread_local std::vector<EnetHost*> t_hosts;
thread_local std::vector<pollfd> t_fds;
thread_local StepWait::Stats t_stats;

timespec to_timespec(int64_t ns) {
  timespec ts{};
  ts.tv_sec = static_cast<time_t>(ns / 1000000000);
  ts.tv_nsec = static_cast<long>(ns % 1000000000);
  return ts;
}

int64_t monotonic_ns() {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

bool stopped(const std::atomic<bool>* stop) { return stop && stop->load(); }

// An absolute sleep reads no clock before it.
void sleep_plain(int64_t at_ns, const std::atomic<bool>* stop) {
  const timespec ts = to_timespec(at_ns);
  int r = 0;
  while ((r = ::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr)) == EINTR && !stopped(stop)) ++t_stats.wakes;
  ++t_stats.wakes;
}
}  // namespace

void StepWait::sleep_until(std::chrono::steady_clock::time_point at, const std::atomic<bool>* stop) {
  ++t_stats.sleeps;
  const int64_t at_ns = std::chrono::duration_cast<std::chrono::nanoseconds>(at.time_since_epoch()).count();
  if (at_ns <= 0) return;
  bool watch = !t_hosts.empty();
  for (const EnetHost* h : t_hosts) watch = watch && h->_idle;
  if (!watch) {
    for (EnetHost* h : t_hosts) h->_quiet = false;
    sleep_plain(at_ns, stop);
    return;
  }
  t_fds.resize(t_hosts.size());
  for (size_t i = 0; i < t_hosts.size(); ++i) t_fds[i] = pollfd{t_hosts[i]->_fd(), POLLIN, 0};
  int ready = 0;
  for (;;) {
    const timespec left = to_timespec(std::max<int64_t>(at_ns - monotonic_ns(), 0));
    ready = ::ppoll(t_fds.data(), t_fds.size(), &left, nullptr);
    ++t_stats.wakes;
    if (ready >= 0 || errno != EINTR || stopped(stop)) break;
  }
  // A failed wait leaves every host to its service, as does any arrival: a
  // socket read late is worse than one read in vain.
  for (EnetHost* h : t_hosts) h->_quiet = ready == 0;
  if (ready > 0) {
    ++t_stats.early_wakes;
    if (!stopped(stop)) sleep_plain(at_ns, stop);
  }
}

StepWait::Stats StepWait::stats() { return t_stats; }

void* StepWait::_watch(EnetHost* host) {
  if (std::find(t_hosts.begin(), t_hosts.end(), host) == t_hosts.end()) t_hosts.push_back(host);
  return &t_hosts;
}

void StepWait::_unwatch(void* list, EnetHost* host) {
  if (list) std::erase(*static_cast<std::vector<EnetHost*>*>(list), host);
}

}  // namespace quorl
