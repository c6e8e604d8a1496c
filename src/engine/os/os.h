// Operating-system facts the game asks for: its own command-line arguments,
// the exit code, and whether a display can be opened at all.
#pragma once

#include <string>
#include <vector>

namespace quorl {

class OS {
 public:
  // set-up (once, from main)
  static void set_cmdline(int argc, const char* const* argv);

  // The program's own arguments, without the program name.
  static const std::vector<std::string>& cmdline_args();

  static void set_exit_code(int code);
  static int exit_code();

  // True when a window could be opened: an X11 or Wayland display is named,
  // or SDL is told to use its offscreen driver.
  static bool has_display();

  // Value of an environment variable, or the empty text.
  static std::string env(const char* name);
};

}  // namespace quorl
