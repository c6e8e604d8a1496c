#include "core/match/telemetry.h"

#include "engine/io/data_dir.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <system_error>

namespace quorl {

namespace {

// Random picks before the writer walks the numbers in turn: two matches of
// the same second rarely clash twice, and a full second still finds a hole.
constexpr int RANDOM_TRIES = 16;

}  // namespace

Telemetry::Telemetry() {
  const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
  _rng.set_seed(static_cast<uint64_t>(ticks) ^ (static_cast<uint64_t>(::getpid()) << 32));
}

std::string Telemetry::stamp(const std::tm& t) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d%02d%02d_%02d%02d%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour,
                t.tm_min, t.tm_sec);
  return buf;
}

std::string Telemetry::stamp_now() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (!::localtime_r(&now, &local)) return "00000000_000000";
  return stamp(local);
}

std::string Telemetry::file_name(std::string_view st, int n) {
  return "match_" + std::string(st) + "_" + std::to_string(n) + ".jsonl";
}

bool Telemetry::open() {
  close();
  std::filesystem::path dir;
  if (!DataDir::ensure(dir, FOLDER)) return false;
  return open_in(dir, stamp_now());
}

bool Telemetry::open_in(const std::filesystem::path& dir, std::string_view st) {
  close();
  try {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec || !std::filesystem::is_directory(dir, ec)) return false;
    int n = static_cast<int>(_rng.randi_range(0, NAME_NUMBERS - 1));
    for (int attempt = 0; attempt < RANDOM_TRIES + NAME_NUMBERS; ++attempt) {
      if (attempt > 0) {
        n = attempt < RANDOM_TRIES ? static_cast<int>(_rng.randi_range(0, NAME_NUMBERS - 1)) : (n + 1) % NAME_NUMBERS;
      }
      const std::filesystem::path p = dir / file_name(st, n);
      if (_out.open(p)) {
        _path = p;
        return true;
      }
      // Only a name that is taken is worth another number; anything else
      // (no permission, no space) fails the same way for every name.
      if (!std::filesystem::exists(p, ec)) return false;
    }
  } catch (const std::exception&) {
    // path allocation only
  }
  _out.close();
  _path.clear();
  return false;
}

void Telemetry::close() {
  _out.close();
  _path.clear();
}

bool Telemetry::write(const Value& record) {
  if (!_out.is_open()) return false;
  try {
    return _out.write(record).is_ok();
  } catch (const std::exception&) {
    return false;  // out of memory for the line: drop it, keep the match
  }
}

}  // namespace quorl
