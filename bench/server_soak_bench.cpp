// A long soak of a dedicated server: its bot-filled match with 4 headless
// clients on links of 100 ms delay and 5 % loss, for 30 minutes of play
// (QUORL_SOAK_SECONDS sets another length), through tools/load inside the
// project's network namespace. The figures are the load tool's: memory after
// the first minute and at the end, the 99th-percentile step time, non-finite
// positions the clients saw, matches ended and summary lines printed.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>

namespace {

int soak_seconds() {
  const char* s = std::getenv("QUORL_SOAK_SECONDS");
  const int v = s ? std::atoi(s) : 0;
  return v >= 5 && v <= 3600 ? v : 1800;
}

// The key=value fields of the tool's "LOAD " line.
std::map<std::string, std::string> load_fields(const std::string& line) {
  std::map<std::string, std::string> f;
  std::istringstream in(line.substr(5));
  std::string kv;
  while (in >> kv) {
    const size_t eq = kv.find('=');
    if (eq != std::string::npos) f[kv.substr(0, eq)] = kv.substr(eq + 1);
  }
  return f;
}

void BM_ServerSoak(benchmark::State& state) {
  const int seconds = soak_seconds();
  // Every part of the command is fixed at build time but the length, a number.
  const std::string cmd = std::string(QUORL_NETNS_RUN) + " " + QUORL_LOAD_TOOL + " /nonexistent quorl=" + QUORL_EXE +
                          " client=" + QUORL_CLIENT + " junker=" + QUORL_JUNK + " clients=4 lag=100 loss=5 port=30900" +
                          " seconds=" + std::to_string(seconds) + " 2>&1";
  for (auto _ : state) {
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) {
      state.SkipWithError("could not start the load tool");
      break;
    }
    std::string line, last;
    char buf[4096];
    while (std::fgets(buf, sizeof buf, p)) {
      line = buf;
      std::fputs(buf, stderr);
      if (line.rfind("LOAD ", 0) == 0) last = line;
    }
    ::pclose(p);
    if (last.empty()) {
      state.SkipWithError("the load tool printed no figures");
      break;
    }
    for (const auto& [k, v] : load_fields(last)) {
      if (k == "mem_1min_mib" || k == "mem_end_mib" || k == "peak_mem_mib" || k == "step_p99_ms" ||
          k == "nonfinite" || k == "matches_ended" || k == "pillars_lines" || k == "server_cpu_pct" ||
          k == "corrections_per_client_min")
        state.counters[k] = std::atof(v.c_str());
    }
  }
}
BENCHMARK(BM_ServerSoak)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
