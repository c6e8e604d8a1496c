/*
 * Turns float colours into packed bytes: each component is clamped, then rounded, so 0.5 gives
 * 127.5 and becomes 128.
 */
#include "engine/ui/color.h"

#include <cmath>

namespace quorl {

namespace {
uint32_t to_byte(float v) {
  if (!(v > 0.0f)) return 0;  // also NaN
  if (v >= 1.0f) return 255;
  return static_cast<uint32_t>(std::lround(v * 255.0f));
}
}  // namespace

uint32_t Color::packed() const {
  return to_byte(r) | (to_byte(g) << 8) | (to_byte(b) << 16) | (to_byte(a) << 24);
}

}  // namespace quorl
