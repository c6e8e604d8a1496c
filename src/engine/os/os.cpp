/*
 * Keeps the process-wide argument list and exit code for the static calls, and reads environment
 * values afresh on each call.
 */
#include "engine/os/os.h"

#include <cstdlib>

namespace quorl {

namespace {
std::vector<std::string>& args_store() {
  static std::vector<std::string> args;
  return args;
}
int g_exit_code = 0;
}  // namespace

void OS::set_cmdline(int argc, const char* const* argv) {
  auto& a = args_store();
  a.clear();
  // Starts at 1 to skip the program name; a null entry becomes empty text, since building a string
  // from null is undefined.
  for (int i = 1; i < argc; ++i) a.emplace_back(argv[i] ? argv[i] : "");
}

const std::vector<std::string>& OS::cmdline_args() { return args_store(); }

void OS::set_exit_code(int code) { g_exit_code = code; }
int OS::exit_code() { return g_exit_code; }

std::string OS::env(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

bool OS::has_display() {
  if (!env("DISPLAY").empty() || !env("WAYLAND_DISPLAY").empty()) return true;
  return env("SDL_VIDEODRIVER") == "offscreen";
}

}  // namespace quorl
