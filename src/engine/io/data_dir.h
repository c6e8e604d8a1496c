// The per-user data folder: $XDG_DATA_HOME/quorl, else $HOME/.local/share/quorl.
// Settings, telemetry and other files the game keeps live under it. Folders are
// created on demand; failures come back as a status, never as an exception.
#pragma once

#include "engine/core/status.h"

#include <filesystem>
#include <string_view>

namespace quorl {

class DataDir {
 public:
  // The folder's path, not created; empty when neither variable gives an
  // absolute path (a relative XDG_DATA_HOME is ignored, as the XDG rules say).
  static std::filesystem::path path();

  // Creates the folder, or its sub-folder `sub` (relative, no ".."; may be
  // nested like "a/b"), with any missing parents, and stores its path in `out`.
  static Status ensure(std::filesystem::path& out, std::string_view sub = "");
};

}  // namespace quorl
