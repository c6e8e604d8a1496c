// Readable Values in test failures.
#pragma once

#include "engine/core/value.h"
#include "engine/io/json_lines.h"

#include <ostream>

namespace quorl {
inline void PrintTo(const Value& v, std::ostream* os) {
  *os << Value::type_name(v.type()) << " " << JsonLines::dump(v);
}
}  // namespace quorl
