// Result of a call that can fail: a code and a message for the log.
// Returned instead of throwing across module boundaries.
#pragma once

#include <string>
#include <utility>

namespace quorl {

class Status {
 public:
  enum class Code { OK, NOT_FOUND, IO_ERROR, PARSE_ERROR, INVALID, STOPPED };

  Status() = default;
  static Status ok() { return {}; }
  static Status error(Code code, std::string message) { return Status(code, std::move(message)); }

  bool is_ok() const { return _code == Code::OK; }
  explicit operator bool() const { return is_ok(); }
  Code code() const { return _code; }
  const std::string& message() const { return _message; }

 private:
  Status(Code code, std::string message) : _code(code), _message(std::move(message)) {}
  Code _code = Code::OK;
  std::string _message;
};

}  // namespace quorl
