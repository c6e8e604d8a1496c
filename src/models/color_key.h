// ColorKey: the one text form of a colour used in cache keys (materials,
// icons): eight lower-case hexadecimal digits RRGGBBAA, each channel clamped
// to 0..1 and rounded to 8 bits (not a number counts as 0). Two colours that
// round to the same bytes therefore share a key.
#pragma once

#include "engine/math/math.h"

#include <string>
#include <string_view>

namespace quorl {

class ColorKey {
 public:
  static std::string hex(const Vec4& color);
  // name + "|" + hex(color): the material cache key.
  static std::string material(std::string_view name, const Vec4& color);
};

}  // namespace quorl
