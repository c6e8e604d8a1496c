// Every test binary writes its data (settings, telemetry) below a fresh
// temporary folder, never into the user's own: XDG_DATA_HOME points there
// for the binary's whole run, and the folder is removed at its end.
#pragma once

#include <filesystem>

namespace quorl::test {

class TempDataHome {
 public:
  // The folder XDG_DATA_HOME names while the tests run.
  static std::filesystem::path dir();
};

}  // namespace quorl::test
