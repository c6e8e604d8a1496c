// Telemetry: the file one authoritative match writes its notable events to,
// "telemetry/match_<YYYYMMDD_HHMMSS>_<n>.jsonl" in the per-user data folder
// (n a random number 0..999). One JSON object per line, keys in code-point
// order, each line flushed at once. The file is created exclusively: a name
// that already exists draws another number, so an older match is never
// truncated or shared. A folder or file that cannot be made leaves the writer
// closed; lines are then dropped. Nothing here throws.
#pragma once

#include "engine/core/value.h"
#include "engine/io/json_lines.h"
#include "engine/math/rng.h"

#include <cmath>
#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>

namespace quorl {

class Telemetry {
 public:
  static constexpr int NAME_NUMBERS = 1000;  // n in 0..999
  static constexpr const char* FOLDER = "telemetry";

  // Rounded to a decimal step (0.1, 0.01, 0.001) for the lines; dividing by
  // the whole inverse gives the double nearest the decimal, so 33.3 prints
  // as 33.3.
  static double round_to(double v, double step) {
    const double inv = std::round(1.0 / step);
    return std::round(v * inv) / inv;
  }

  // The number generator starts from the clock; tests may reseed rng().
  Telemetry();

  // Closes any open file, then creates a new one in the data folder's
  // "telemetry" folder, named by the local time now. False without a file.
  bool open();
  // The same in `dir` (made with missing parents) with the given stamp.
  bool open_in(const std::filesystem::path& dir, std::string_view stamp);
  bool is_open() const { return _out.is_open(); }
  void close();
  // Writes one line; false when no file is open or the line could not be
  // written.
  bool write(const Value& record);
  // The open file's path; empty while closed.
  const std::filesystem::path& path() const { return _path; }

  // "YYYYMMDD_HHMMSS" of a broken-down local time.
  static std::string stamp(const std::tm& local);
  static std::string stamp_now();
  static std::string file_name(std::string_view stamp, int n);

  Rng& rng() { return _rng; }

 private:
  JsonLines _out;
  std::filesystem::path _path;
  Rng _rng;
};

}  // namespace quorl
