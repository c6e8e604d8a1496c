#include "engine/net/step_wait.h"

#include "engine/net/enet_host.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <vector>

namespace quorl {

namespace {
// SIGIO for the watched sockets; the handler counts arrivals and turns the
// signal off again, so a flood costs one extra wake a step, not one a
// datagram. Slots hold the armed descriptors, for the handler to reach.
constexpr size_t MAX_ARMED = 16;
constexpr int QUIET_RUN_MAX = 60;  // steps a quiet host may skip in a row
std::atomic<uint64_t> g_arrivals{0};
// Slot i holds descriptor g_armed_fd[i] - 1: zero is a free slot, so the
// table needs no start-up code.
std::array<std::atomic<int>, MAX_ARMED> g_armed_fd{};
std::atomic<bool> g_handler{false};  // ours is installed
std::atomic<bool> g_handler_taken{false};  // someone else's was there: never arm

// fcntl is safe in a signal handler.
void async_off(int fd) {
  const int fl = ::fcntl(fd, F_GETFL);
  if (fl >= 0) ::fcntl(fd, F_SETFL, fl & ~O_ASYNC);
}

void on_sigio(int) {
  const int saved = errno;
  g_arrivals.fetch_add(1);
  for (auto& slot : g_armed_fd) {
    const int fd = slot.exchange(0) - 1;
    if (fd >= 0) async_off(fd);
  }
  errno = saved;
}

bool install_handler() {
  if (g_handler.load()) return true;
  if (g_handler_taken.load()) return false;
  struct sigaction old {};
  if (::sigaction(SIGIO, nullptr, &old) != 0 || old.sa_handler != SIG_DFL || (old.sa_flags & SA_SIGINFO)) {
    g_handler_taken = true;
    return false;
  }
  struct sigaction sa {};
  sa.sa_handler = on_sigio;
  sa.sa_flags = SA_RESTART;
  ::sigemptyset(&sa.sa_mask);
  if (::sigaction(SIGIO, &sa, nullptr) != 0) {
    g_handler_taken = true;
    return false;
  }
  g_handler = true;
  return true;
}

// Signals for `fd` to this thread alone, until the next arrival.
bool arm(int fd) {
  size_t free_slot = MAX_ARMED;
  for (size_t i = 0; i < MAX_ARMED; ++i) {
    const int at = g_armed_fd[i].load();
    if (at == fd + 1) return true;
    if (at == 0 && free_slot == MAX_ARMED) free_slot = i;
  }
  if (free_slot == MAX_ARMED || !install_handler()) return false;
  f_owner_ex owner{F_OWNER_TID, static_cast<pid_t>(::syscall(SYS_gettid))};
  const int fl = ::fcntl(fd, F_GETFL);
  if (fl < 0 || ::fcntl(fd, F_SETOWN_EX, &owner) != 0) return false;
  int expected = 0;
  if (!g_armed_fd[free_slot].compare_exchange_strong(expected, fd + 1)) return false;
  if (::fcntl(fd, F_SETFL, fl | O_ASYNC) != 0) {
    expected = fd + 1;
    g_armed_fd[free_slot].compare_exchange_strong(expected, 0);
    return false;
  }
  return true;
}

bool armed(int fd) {
  return std::any_of(g_armed_fd.begin(), g_armed_fd.end(), [fd](const std::atomic<int>& s) { return s.load() == fd + 1; });
}

void disarm(int fd) {
  for (auto& slot : g_armed_fd) {
    int expected = fd + 1;
    if (slot.compare_exchange_strong(expected, 0)) async_off(fd);
  }
}

// Hosts are main-thread objects: each thread watches the ones it opened.
thread_local std::vector<EnetHost*> t_hosts;
thread_local StepWait::Stats t_stats;

timespec to_timespec(int64_t ns) {
  timespec ts{};
  ts.tv_sec = static_cast<time_t>(ns / 1000000000);
  ts.tv_nsec = static_cast<long>(ns % 1000000000);
  return ts;
}

bool stopped(const std::atomic<bool>* stop) { return stop && stop->load(); }

// An absolute sleep reads no clock before it. Returns whether an arrival
// on a watched socket broke into it.
bool sleep_plain(int64_t at_ns, const std::atomic<bool>* stop) {
  const timespec ts = to_timespec(at_ns);
  const uint64_t arrivals = g_arrivals.load();
  bool early = false;
  while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR && !stopped(stop)) {
    ++t_stats.wakes;
    early = early || g_arrivals.load() != arrivals;
  }
  ++t_stats.wakes;
  return early;
}
}  // namespace

void StepWait::sleep_until(std::chrono::steady_clock::time_point at, const std::atomic<bool>* stop) {
  ++t_stats.sleeps;
  const int64_t at_ns = std::chrono::duration_cast<std::chrono::nanoseconds>(at.time_since_epoch()).count();
  if (at_ns <= 0) return;
  bool watch = !t_hosts.empty();
  for (const EnetHost* h : t_hosts) watch = watch && h->_idle;
  // A host armed just now may have missed what came while it was not: its
  // next service reads the socket whatever the sleep hears.
  bool fresh = false;
  if (watch)
    for (const EnetHost* h : t_hosts) {
      if (armed(h->_fd())) continue;
      fresh = true;
      if (!arm(h->_fd())) watch = false;
    }
  if (sleep_plain(at_ns, stop)) ++t_stats.early_wakes;
  // Quiet: nothing arrived since the host's last read began and that read
  // left nothing behind. Once a second it reads anyway, in case a signal
  // was lost to a handler installed over ours.
  const bool judged = watch && !fresh;
  const uint64_t arrivals = g_arrivals.load();
  for (EnetHost* h : t_hosts) {
    const bool quiet = judged && h->_drained && h->_arrivals_seen == arrivals && h->_quiet_run < QUIET_RUN_MAX;
    h->_quiet = quiet;
    h->_quiet_run = quiet ? h->_quiet_run + 1 : 0;
  }
}

StepWait::Stats StepWait::stats() { return t_stats; }

uint64_t StepWait::_arrivals() { return g_arrivals.load(); }

void* StepWait::_watch(EnetHost* host) {
  if (std::find(t_hosts.begin(), t_hosts.end(), host) == t_hosts.end()) t_hosts.push_back(host);
  return &t_hosts;
}

void StepWait::_unwatch(void* list, EnetHost* host) {
  if (!list) return;  // a client host: never watched, never armed
  disarm(host->_fd());
  std::erase(*static_cast<std::vector<EnetHost*>*>(list), host);
}

}  // namespace quorl
