// Shared by the network record fuzz targets: a decoder that accepts bytes must
// give a record that writes back to an accepted record again.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace quorl::fuzz {

[[noreturn]] inline void fail(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  std::abort();
}

inline void check(bool ok, const char* what) {
  if (!ok) fail(what);
}

}  // namespace quorl::fuzz
