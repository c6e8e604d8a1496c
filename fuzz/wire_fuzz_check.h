// Shared by the fuzz targets: a decoder that accepts bytes must give a record
// that writes back to an accepted record again. Each target also counts what
// it accepted, by kind, and prints the counts when the fuzzer exits, so a run
// shows whether the checks behind the outer ones were reached at all.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

namespace quorl::fuzz {

[[noreturn]] inline void fail(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  std::abort();
}

inline void check(bool ok, const char* what) {
  if (!ok) fail(what);
}

inline std::map<std::string, long>& tallies() {
  static std::map<std::string, long>* t = [] {
    auto* m = new std::map<std::string, long>();
    std::atexit([] {
      std::fprintf(stderr, "accepted:");
      for (const auto& [what, n] : tallies()) std::fprintf(stderr, " %s=%ld", what.c_str(), n);
      std::fprintf(stderr, "\n");
    });
    return m;
  }();
  return *t;
}

// One more accepted input of this kind.
inline void tally(const std::string& what) { ++tallies()[what]; }

}  // namespace quorl::fuzz
