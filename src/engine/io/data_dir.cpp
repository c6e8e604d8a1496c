/*
 * Finds the per-user data folder from the environment and creates it on demand. path() only
 * computes the location; ensure() builds on it, checks the sub-folder name, then creates the
 * directories and reports trouble as a Status.
 */
#include "engine/io/data_dir.h"

#include <cstdlib>
#include <system_error>

namespace quorl {

namespace fs = std::filesystem;

namespace {

fs::path absolute_env(const char* name) {
  const char* v = std::getenv(name);
  // Unset, empty and relative values all come back as an empty path, so the caller moves on to its
  // next choice.
  if (!v || !*v) return {};
  fs::path p(v);
  return p.is_absolute() ? p : fs::path();
}

}  // namespace

fs::path DataDir::path() {
  fs::path base = absolute_env("XDG_DATA_HOME");
  if (base.empty()) {
    fs::path home = absolute_env("HOME");
    if (home.empty()) return {};
    base = home / ".local" / "share";
  }
  return base / "quorl";
}

Status DataDir::ensure(fs::path& out, std::string_view sub) {
  fs::path dir = path();
  if (dir.empty()) {
    return Status::error(Status::Code::NOT_FOUND, "no data folder: neither XDG_DATA_HOME nor HOME is set");
  }
  try {
    if (!sub.empty()) {
      fs::path rel(sub);
      if (rel.is_absolute() || rel.has_root_name()) {
        return Status::error(Status::Code::INVALID, "data sub-folder must be relative");
      }
      for (const fs::path& part : rel) {
        // Whole components are compared, so a/../b is refused while a..b passes.
        if (part == "..") return Status::error(Status::Code::INVALID, "data sub-folder must not leave the data folder");
      }
      dir /= rel;
    }
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) return Status::error(Status::Code::IO_ERROR, "cannot create " + dir.string() + ": " + ec.message());
    if (!fs::is_directory(dir, ec)) return Status::error(Status::Code::IO_ERROR, dir.string() + " is not a folder");
  } catch (const std::exception& e) {  // path allocation only
    return Status::error(Status::Code::IO_ERROR, e.what());
  }
  // Set only on success; on failure the caller's path keeps its old value.
  out = dir;
  return Status::ok();
}

}  // namespace quorl
