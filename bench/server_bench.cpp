// What a dedicated server costs: `quorl --server --min-players=0` runs a
// bot-filled match at real time inside a private network namespace, and
// the share of one core it used over the run (start-up included) is the
// figure, with its peak resident memory. QUORL_SERVER_BENCH_SECONDS sets the
// length (default 120 s).
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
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

void BM_DedicatedServerCpuShare(benchmark::State& state) {
  const int seconds = run_seconds();
  std::error_code ec;
  std::string name = "quorl_server_bench_";
  name += std::to_string(::getpid());
  const std::filesystem::path home = std::filesystem::temp_directory_path(ec) / name;
  for (auto _ : state) {
    rusage before{};
    ::getrusage(RUSAGE_CHILDREN, &before);
    const auto t0 = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::setpgid(0, 0);
      ::setenv("HOME", home.c_str(), 1);
      if (!std::freopen("/dev/null", "w", stdout) || !std::freopen("/dev/null", "w", stderr)) ::_exit(126);
      ::execl(QUORL_NETNS_RUN, QUORL_NETNS_RUN, QUORL_EXE, "--server", "--min-players=0", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    if (pid < 0) {
      state.SkipWithError("fork failed");
      break;
    }
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    ::kill(-pid, SIGINT);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    rusage after{};
    ::getrusage(RUSAGE_CHILDREN, &after);
    if (!WIFEXITED(status) || WEXITSTATUS(status) == 77 || WEXITSTATUS(status) == 127) {
      state.SkipWithError("the server did not run (no network namespace or no executable)");
      break;
    }
    const double cpu = cpu_seconds(after) - cpu_seconds(before);
    // The largest of the waited-for processes (the server, not the
    // namespace helper), in KiB.
    const double peak_mb = static_cast<double>(after.ru_maxrss) / 1024.0;
    state.counters["seconds"] = wall;
    state.counters["cpu_s"] = cpu;
    state.counters["core_pct"] = 100.0 * cpu / wall;
    state.counters["peak_mb"] = peak_mb;
    std::printf("dedicated server, 12 bots: %.2f s of CPU in %.1f s = %.2f%% of one core, peak memory %.1f MB\n", cpu,
                wall, 100.0 * cpu / wall, peak_mb);
  }
  std::filesystem::remove_all(home, ec);
}
BENCHMARK(BM_DedicatedServerCpuShare)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
