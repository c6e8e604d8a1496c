// Fuzz targets that reach the game's data folder (settings, telemetry) get
// a temporary one of their own, removed when the fuzzer exits.
#pragma once

#include "wire_fuzz_check.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

namespace quorl::fuzz {

inline std::string& data_home() {
  static std::string dir;
  return dir;
}

inline void use_temp_data_home() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "quorl_fuzz_XXXXXX").string();
  if (!::mkdtemp(tmpl.data())) fail("no temporary data folder");
  data_home() = tmpl;
  ::setenv("XDG_DATA_HOME", tmpl.c_str(), 1);
  std::atexit([] {
    std::error_code ec;
    std::filesystem::remove_all(data_home(), ec);
  });
}

}  // namespace quorl::fuzz
