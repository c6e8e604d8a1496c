/*
 * Turns engine Values into compact JSON and appends them to a newly created file, one record per
 * line. open() must succeed before write(), which serialises through dump() and hands the line
 * straight to the kernel. _fd is the state they share: negative means no file is open.
 */
#include "engine/io/json_lines.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>

#include <nlohmann/json.hpp>

namespace quorl {

namespace {

// The float's shortest decimal as a double, so 0.1f is written 0.1 and not
// 0.10000000149011612.
double float_as_decimal(float f) {
  char buf[32];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, f);
  double d = 0.0;
  if (ec != std::errc() || std::from_chars(buf, end, d).ec != std::errc()) return static_cast<double>(f);
  return d;
}

// JSON has no NaN or infinity, so those become null.
nlohmann::json real_json(double d) { return std::isfinite(d) ? nlohmann::json(d) : nlohmann::json(nullptr); }

// nlohmann::json's objects are std::map<std::string, ...>: keys compare as
// bytes, which is code-point order for UTF-8.
nlohmann::json to_json(const Value& v) {
  switch (v.type()) {
    case Value::Type::NIL: return nullptr;
    case Value::Type::BOOL: return v.as_bool();
    case Value::Type::INT: return v.as_int();
    case Value::Type::FLOAT: return real_json(v.as_float());
    case Value::Type::STRING: return v.as_string();
    case Value::Type::VEC3: {
      Vec3 p = v.as_vec3();
      nlohmann::json a = nlohmann::json::array();
      for (float c : {p.x, p.y, p.z}) a.push_back(std::isfinite(c) ? nlohmann::json(float_as_decimal(c)) : nullptr);
      return a;
    }
    case Value::Type::ARRAY: {
      nlohmann::json a = nlohmann::json::array();
      for (const Value& item : v.as_array()) a.push_back(to_json(item));
      return a;
    }
    case Value::Type::MAP: {
      nlohmann::json o = nlohmann::json::object();
      for (const auto& [key, item] : v.as_map()) o[key] = to_json(item);
      return o;
    }
  }
  // Reached only if type() holds a value outside the cases above.
  return nullptr;
}

}  // namespace

std::string JsonLines::dump(const Value& v) {
  try {
    // Compact output escapes line breaks inside strings, so a record stays on one line; invalid
    // UTF-8 is replaced rather than thrown on.
    return to_json(v).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  } catch (const std::exception&) {
    return "null";
  }
}

Status JsonLines::open(const std::filesystem::path& path) {
  close();
  // O_EXCL makes an existing file an error, so earlier records are never overwritten.
  _fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (_fd < 0) {
    // Saved first, since building the message may change errno.
    int err = errno;
    return Status::error(Status::Code::IO_ERROR, "cannot create " + path.string() + ": " + std::strerror(err));
  }
  return Status::ok();
}

void JsonLines::close() {
  if (_fd >= 0) ::close(_fd);
  // Makes a second close() harmless and write() refuse.
  _fd = -1;
}

Status JsonLines::write(const Value& record) {
  if (_fd < 0) return Status::error(Status::Code::IO_ERROR, "no file open");
  std::string line = dump(record);
  line += '\n';
  // One write per line: the kernel holds each line whole as soon as it returns.
  size_t done = 0;
  while (done < line.size()) {
    // A short write resumes at done: with 60 of 100 bytes taken, the next call sends the last 40.
    ssize_t n = ::write(_fd, line.data() + done, line.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      return Status::error(Status::Code::IO_ERROR, std::string("cannot write line: ") + std::strerror(err));
    }
    done += static_cast<size_t>(n);
  }
  return Status::ok();
}

}  // namespace quorl
