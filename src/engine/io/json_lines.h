// A JSON-lines file: one Value map per line, each line written and flushed at
// once, so a file is complete up to its last record when the process dies.
// Keys come out in byte order (code-point order for UTF-8), invalid UTF-8 is
// replaced by U+FFFD, a Vec3 is [x, y, z] and non-finite reals are null.
// Used for match telemetry.
#pragma once

#include "engine/core/status.h"
#include "engine/core/value.h"

#include <filesystem>
#include <string>

namespace quorl {

class JsonLines {
 public:
  JsonLines() = default;
  ~JsonLines() { close(); }
  JsonLines(const JsonLines&) = delete;
  JsonLines& operator=(const JsonLines&) = delete;

  // Creates `path`; fails when it exists already, so a file is never
  // overwritten or shared by two writers. Closes any file open before.
  Status open(const std::filesystem::path& path);
  bool is_open() const { return _fd >= 0; }
  void close();

  // Writes `record` as one line; IO_ERROR (and no line) when not open.
  Status write(const Value& record);

  // The JSON text of `v`, one line, no line break.
  static std::string dump(const Value& v);

 private:
  int _fd = -1;
};

}  // namespace quorl
