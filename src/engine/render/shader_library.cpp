/*
 * Finds the shader folder, then loads shader sources by name with their includes pasted in. The
 * constructor settles the folder once, and without one every lookup fails. `load` answers from the
 * cache or has `_expand` build the text recursively, sharing one set of visited names across the
 * whole expansion.
 */
#include "engine/render/shader_library.h"

#include <fstream>
#include <sstream>
#include <system_error>
#include <unistd.h>

namespace quorl {
namespace {

// Applies to each file read, not to the expanded text.
constexpr size_t MAX_SHADER_BYTES = 1u << 20;

std::filesystem::path exe_dir() {
  std::error_code ec;
  auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path() : p.parent_path();
}

bool read_text(const std::filesystem::path& p, std::string& out) {
  std::error_code ec;
  auto size = std::filesystem::file_size(p, ec);
  if (ec || size > MAX_SHADER_BYTES) return false;
  std::ifstream in(p, std::ios::binary);
  if (!in) return false;
  std::ostringstream ss;
  ss << in.rdbuf();
  out = ss.str();
  return true;
}

}  // namespace

ShaderLibrary::ShaderLibrary() {
  std::error_code ec;
  std::filesystem::path candidates[] = {
#ifdef QUORL_SOURCE_DIR
      std::filesystem::path(QUORL_SOURCE_DIR) / "shaders",
#endif
      exe_dir() / "shaders", std::filesystem::current_path(ec) / "shaders"};
  // The first candidate that is an existing directory wins.
  for (const auto& c : candidates) {
    if (!c.empty() && std::filesystem::is_directory(c, ec)) {
      _folder = c;
      break;
    }
  }
}

std::string ShaderLibrary::base_name(std::string_view name) {
  if (name.starts_with("res://")) name.remove_prefix(6);
  if (name.starts_with("shaders/")) name.remove_prefix(8);
  return std::string(name);
}

bool ShaderLibrary::exists(std::string_view file) const {
  if (_folder.empty()) return false;
  std::error_code ec;
  return std::filesystem::is_regular_file(_folder / std::string(file), ec);
}

std::optional<std::string> ShaderLibrary::load(std::string_view file) {
  if (auto it = _cache.find(file); it != _cache.end()) return it->second;
  std::string out;
  std::map<std::string, bool> seen;
  if (!_expand(std::string(file), out, 0, seen)) return std::nullopt;
  // Only a full expansion is cached; after a failure the partial text is dropped and the next call
  // reads the disk again.
  _cache.emplace(std::string(file), out);
  return out;
}

bool ShaderLibrary::_expand(const std::string& file, std::string& out, int depth, std::map<std::string, bool>& seen) {
  // File names come from code and materials: keep them inside the folder.
  if (_folder.empty() || depth > 8 || file.find("..") != std::string::npos || file.empty() || file[0] == '/')
    return false;
  // Marked before its includes are followed, so a cycle ends here and a file included twice is
  // pasted once.
  if (seen[file]) return true;
  seen[file] = true;
  std::string text;
  if (!read_text(_folder / file, text)) return false;
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  while (std::getline(lines, line)) {
    ++number;
    auto pos = line.find("#include");
    // Only blanks may precede the directive; a commented-out include is copied as ordinary text.
    if (pos != std::string::npos && line.find_first_not_of(" \t") == pos) {
      auto a = line.find('"', pos);
      auto b = a == std::string::npos ? a : line.find('"', a + 1);
      if (b == std::string::npos) return false;
      // The quoted name is resolved from the shader folder, not from the including file's own
      // directory.
      if (!_expand(line.substr(a + 1, b - a - 1), out, depth + 1, seen)) return false;
      continue;
    }
    out += line;
    out += '\n';
  }
  (void)number;
  return true;
}

}  // namespace quorl
