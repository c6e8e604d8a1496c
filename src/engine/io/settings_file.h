// A typed, sectioned settings file (TOML text): section -> key -> Value, where
// bools, whole numbers, reals, texts, arrays and maps (nested, text keys) come
// back with their types. The game keeps one section "s" in "settings.cfg".
//
// Saving writes a temp file beside the target, syncs it and renames it over the
// old one, so a crash mid-save leaves the old file whole.
#pragma once

#include "engine/core/status.h"
#include "engine/core/value.h"

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace quorl {

class SettingsFile {
 public:
  using Section = Value::Map;
  using Sections = std::map<std::string, Section, std::less<>>;

  explicit SettingsFile(std::filesystem::path path) : _path(std::move(path)) {}
  const std::filesystem::path& path() const { return _path; }

  // Reads the file into `out` (cleared first). NOT_FOUND when there is no file,
  // IO_ERROR when it cannot be read, PARSE_ERROR with "file:line:column: why"
  // when it is malformed; `out` is left empty on any failure, so the caller
  // starts from defaults and the bad file stays for the user to inspect.
  Status load(Sections& out) const;

  // Replaces the file with `sections`. Nulls are left out (the text form has
  // none) and a Vec3 is written as an array of three reals.
  Status save(const Sections& sections) const;

  // Text form, without the file.
  static std::string to_text(const Sections& sections);
  static Status from_text(std::string_view text, Sections& out, std::string_view source = "settings");

  // Test seam: called after the temp file is written and synced, just before
  // the rename; returning false stops the save there (STOPPED), as a crash would.
  void set_before_rename(std::function<bool()> hook) { _before_rename = std::move(hook); }

  // Larger files are refused unread.
  static constexpr size_t MAX_FILE_BYTES = 1 << 20;

 private:
  std::filesystem::path _path;
  std::function<bool()> _before_rename;
};

}  // namespace quorl
