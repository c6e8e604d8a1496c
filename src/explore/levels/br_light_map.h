// The lamps of a level: 64 x 64 cells of two bytes, row-major by (j, i).
// Byte (j * 64 + i) * 2 is the lamp state of cell (i, j) (0 none, 128
// flickering, 255 lit), the next byte its colour variant (0 first colour,
// 255 second). Grid builders read it with cell coordinates modulo 64; the
// same bytes become the shaders' two-channel light texture.
//
// A new map is made on every level switch and never written afterwards, so
// builders on any thread share it through a pointer to const.
#pragma once

#include "explore/levels/br_level.h"

#include <array>
#include <cstdint>
#include <memory>

namespace quorl {

struct BrLightMap {
  static constexpr int SIDE = 64;
  static constexpr uint8_t NONE = 0;
  static constexpr uint8_t FLICKER = 128;
  static constexpr uint8_t LIT = 255;

  std::array<uint8_t, SIDE * SIDE * 2> bytes{};

  uint8_t state(int i, int j) const { return bytes[(j * SIDE + i) * 2]; }
  uint8_t variant(int i, int j) const { return bytes[(j * SIDE + i) * 2 + 1]; }

  // The map of a level: its index in the catalogue order salts the lamps, and
  // on Level "1" also the switch count, so that level looks new on every
  // visit while every other level looks the same each time.
  static std::shared_ptr<const BrLightMap> make(const BrLevel& level, int order_index, int switch_count);
};

}  // namespace quorl
