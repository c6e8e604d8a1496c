/*
 * Builds one output string by recursion: to_text starts it empty and append adds each nested
 * element in place, with real_text formatting the reals. Texts go in unquoted and unescaped, so
 * the string "1" and the number 1 print alike and the result cannot be parsed back reliably.
 */
#include "engine/core/value_text.h"

#include <cmath>
#include <cstdio>

namespace quorl {
namespace {

std::string real_text(double d) {
  if (std::isnan(d)) return "nan";
  if (std::isinf(d)) return d > 0 ? "inf" : "-inf";
  // The longest %.6g output, such as -1.23457e+308, has 13 characters, so it fits.
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.6g", d);
  std::string s(buf);
  // Negative zero would print as "-0"; its sign is dropped.
  return s == "-0" ? "0" : s;
}

void append(std::string& out, const Value& v) {
  switch (v.type()) {
    case Value::Type::NIL: out += "null"; break;
    case Value::Type::BOOL: out += v.as_bool() ? "true" : "false"; break;
    case Value::Type::INT: out += std::to_string(v.as_int()); break;
    case Value::Type::FLOAT: out += real_text(v.as_float()); break;
    case Value::Type::STRING: out += v.as_string(); break;
    case Value::Type::VEC3: out += to_text(v.as_vec3()); break;
    case Value::Type::ARRAY: {
      out += '[';
      bool first = true;
      for (const Value& e : v.as_array()) {
        if (!first) out += ", ";
        first = false;
        append(out, e);
      }
      out += ']';
      break;
    }
    case Value::Type::MAP: {
      out += '{';
      bool first = true;
      for (const auto& [k, e] : v.as_map()) {
        if (!first) out += ", ";
        first = false;
        out += k;
        out += ": ";
        append(out, e);
      }
      out += '}';
      break;
    }
  }
}

}  // namespace

std::string to_text(const Value& v) {
  std::string out;
  append(out, v);
  return out;
}

std::string to_text(const Vec3& v) {
  // Six digits also hide float error: 0.1f prints as 0.1.
  return "(" + real_text(v.x) + ", " + real_text(v.y) + ", " + real_text(v.z) + ")";
}

std::string to_text(bool b) { return b ? "true" : "false"; }

}  // namespace quorl
