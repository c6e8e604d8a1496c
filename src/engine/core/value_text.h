// The generic text form of a Value for report and console lines: arrays as
// "[a, b]" with texts unquoted, vectors as "(x, y, z)", booleans as "true" and
// "false", maps as "{key: value, ...}" in key order, null as "null". Reals
// print with up to six significant digits ("0.5", "12", "1e+06").
#pragma once

#include "engine/core/value.h"

#include <string>

namespace quorl {

std::string to_text(const Value& v);
std::string to_text(const Vec3& v);
std::string to_text(bool b);

}  // namespace quorl
