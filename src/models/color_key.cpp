/*
 * Builds a fixed-width text key from a float colour by reducing each channel to a byte and writing
 * it as two hex digits, high nibble first.
 */
#include "models/color_key.h"

#include <cmath>

namespace quorl {
namespace {

unsigned channel_byte(float v) {
  if (!(v > 0.0f)) return 0;  // also NaN
  if (v >= 1.0f) return 255;
  // 0.5 gives 127.5, which lround takes away from zero to 128, written as "80".
  return static_cast<unsigned>(std::lround(double(v) * 255.0));
}

}  // namespace

std::string ColorKey::hex(const Vec4& color) {
  static constexpr char DIGITS[] = "0123456789abcdef";
  std::string s(8, '0');
  for (int i = 0; i < 4; ++i) {
    unsigned b = channel_byte(color[i]);
    s[size_t(2 * i)] = DIGITS[b >> 4];
    s[size_t(2 * i + 1)] = DIGITS[b & 15u];
  }
  return s;
}

std::string ColorKey::material(std::string_view name, const Vec4& color) {
  std::string key(name);
  key += '|';
  key += hex(color);
  return key;
}

}  // namespace quorl
