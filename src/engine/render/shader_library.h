// ShaderLibrary: finds the GLSL files of the game by file name. It looks in
// QUORL_SOURCE_DIR/shaders, then in "shaders" next to the executable, then in
// the working directory. `#include "file"` lines are expanded (once per
// file, depth-limited); a missing file gives an empty text.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace quorl {

class ShaderLibrary {
 public:
  ShaderLibrary();

  // The folder in use; empty when none was found.
  const std::filesystem::path& folder() const { return _folder; }
  void set_folder(std::filesystem::path folder) { _folder = std::move(folder); _cache.clear(); }

  // "shaders/surface" and "surface" both name shaders/surface<suffix>.
  static std::string base_name(std::string_view name);
  bool exists(std::string_view file) const;
  // File text with includes expanded; nullopt when the file is missing.
  std::optional<std::string> load(std::string_view file);

 private:
  bool _expand(const std::string& file, std::string& out, int depth, std::map<std::string, bool>& seen);

  std::filesystem::path _folder;
  std::map<std::string, std::string, std::less<>> _cache;
};

}  // namespace quorl
