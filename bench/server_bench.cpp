// What a dedicated server costs: `quorl --server --min-players=0` runs a
// bot-filled match at real time inside a private network namespace, and
// the share of one core it used over the run (start-up included, the
// namespace helper's own set-up not) is the figure, with its peak resident
// memory. QUORL_SERVER_BENCH_SECONDS sets the length (default 120 s).
#include <benchmark/benchmark.h>

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string>
#include <system_error>
#include <thread>

namespace {

double cpu_seconds(const rusage& r) {
  return static_cast<double>(r.ru_utime.tv_sec + r.ru_stime.tv_sec) +
         static_cast<double>(r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
}

int run_seconds() {
  const char* s = std::getenv("QUORL_SERVER_BENCH_SECONDS");
  const int v = s ? std::atoi(s) : 0;
  return v > 0 ? v : 120;
}

struct Run {
  bool ok = false;
  double cpu = 0.0;   // s, of every process the helper started
  double wall = 0.0;  // s
  double peak_mb = 0.0;
};

// Runs `exe args` inside the namespace helper, on `cpu` alone when it is not
// -1, interrupts it after `seconds` (0: lets it end), and takes what the
// waited-for processes used.
Run run_in_namespace(const std::filesystem::path& home, const char* exe, const char* arg1, const char* arg2,
                     int seconds, int cpu = -1) {
  Run r;
  rusage before{};
  ::getrusage(RUSAGE_CHILDREN, &before);
  const auto t0 = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setpgid(0, 0);
    ::setenv("HOME", home.c_str(), 1);
    if (cpu >= 0) {
      cpu_set_t set;
      CPU_ZERO(&set);
      CPU_SET(cpu, &set);
      if (::sched_setaffinity(0, sizeof set, &set) != 0) ::_exit(126);
    }
    if (!std::freopen("/dev/null", "w", stdout) || !std::freopen("/dev/null", "w", stderr)) ::_exit(126);
    ::execl(QUORL_NETNS_RUN, QUORL_NETNS_RUN, exe, arg1, arg2, static_cast<char*>(nullptr));
    ::_exit(127);
  }
  if (pid < 0) return r;
  if (seconds > 0) {
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    ::kill(-pid, SIGINT);
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  r.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  rusage after{};
  ::getrusage(RUSAGE_CHILDREN, &after);
  r.ok = WIFEXITED(status) && WEXITSTATUS(status) != 77 && WEXITSTATUS(status) != 127;
  r.cpu = cpu_seconds(after) - cpu_seconds(before);
  // The largest of the waited-for processes (the server, not the helper), in KiB.
  r.peak_mb = static_cast<double>(after.ru_maxrss) / 1024.0;
  return r;
}

// Making the namespace (a veth pair, addresses, a route) costs tens of
// milliseconds of CPU that is the helper's, not the server's: it is
// measured on its own, the middle of three runs, to be taken off. -1 when
// no namespace can be made.
double helper_cpu(const std::filesystem::path& home) {
  double runs[3] = {};
  for (double& h : runs) {
    const Run t = run_in_namespace(home, "/bin/true", nullptr, nullptr, 0);
    if (!t.ok) return -1.0;
    h = t.cpu;
  }
  std::sort(std::begin(runs), std::end(runs));
  return runs[1];
}

std::filesystem::path bench_home() {
  std::error_code ec;
  std::string name = "quorl_server_bench_";
  name += std::to_string(::getpid());
  return std::filesystem::temp_directory_path(ec) / name;
}

// Runs the server, `cpu` as in run_in_namespace, and reports it under `what`.
void measure(benchmark::State& state, const char* what, int cpu) {
  const int seconds = run_seconds();
  const std::filesystem::path home = bench_home();
  for (auto _ : state) {
    const double helper = helper_cpu(home);
    if (helper < 0.0) {
      state.SkipWithError("no network namespace");
      break;
    }
    const Run r = run_in_namespace(home, QUORL_EXE, "--server", "--min-players=0", seconds, cpu);
    if (!r.ok) {
      state.SkipWithError("the server did not run (no network namespace or no executable)");
      break;
    }
    const double server_cpu = std::max(0.0, r.cpu - helper);
    state.counters["seconds"] = r.wall;
    state.counters["cpu_s"] = server_cpu;
    state.counters["core_pct"] = 100.0 * server_cpu / r.wall;
    state.counters["with_helper_pct"] = 100.0 * r.cpu / r.wall;
    state.counters["peak_mb"] = r.peak_mb;
    std::printf(
        "dedicated server, 12 bots%s: %.2f s of CPU in %.1f s = %.2f%% of one core, peak memory %.1f MB "
        "(with the namespace helper's %.0f ms: %.2f%%)\n",
        what, server_cpu, r.wall, 100.0 * server_cpu / r.wall, r.peak_mb, 1e3 * helper, 100.0 * r.cpu / r.wall);
  }
  std::error_code ec;
  std::filesystem::remove_all(home, ec);
}

void BM_DedicatedServerCpuShare(benchmark::State& state) { measure(state, "", -1); }
BENCHMARK(BM_DedicatedServerCpuShare)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// The same server on a core that never idles: a spinning thread of the
// lowest class shares its CPU and yields to it at once. What a match adds
// to a core already busy with others, without the cost a virtual CPU pays
// to halt and wake up again between steps when nothing else runs on it.
void BM_DedicatedServerOnBusyCore(benchmark::State& state) {
  cpu_set_t mine;
  CPU_ZERO(&mine);
  int cpu = -1;
  if (::sched_getaffinity(0, sizeof mine, &mine) == 0)
    for (int c = 0; c < CPU_SETSIZE; ++c)
      if (CPU_ISSET(c, &mine)) cpu = c;
  if (cpu < 0) {
    state.SkipWithError("no CPU to pin to");
    return;
  }
  std::atomic<bool> stop{false};
  std::atomic<int> spinning{0};  // 1 spinning, -1 could not be placed
  std::thread spinner([&] {
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    const sched_param idle{};
    const bool ok = ::pthread_setaffinity_np(::pthread_self(), sizeof one, &one) == 0 &&
                    ::pthread_setschedparam(::pthread_self(), SCHED_IDLE, &idle) == 0;
    spinning = ok ? 1 : -1;
    if (!ok) return;
    while (!stop.load(std::memory_order_relaxed)) {
    }
  });
  while (spinning == 0) std::this_thread::yield();
  if (spinning > 0)
    measure(state, ", on a busy core", cpu);
  else
    state.SkipWithError("the spinning thread could not be placed on the CPU");
  stop = true;
  spinner.join();
}
BENCHMARK(BM_DedicatedServerOnBusyCore)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
