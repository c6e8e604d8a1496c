// core/api: what the match core asks of the layers above it (arena, effects,
// player views, soldiers, sound, haptics, touch controls, the shell's menu).
//
// ArenaApi: what the match reads of its arena, as plain values. The arena
// builder lives in a later layer, so whoever builds an arena also describes it
// (ArenaFactory::describe) and hands the description to the match with the
// arena node. The values are final once the arena is built.
#pragma once

#include "engine/math/math.h"

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace quorl {

struct ArenaApi {
  static constexpr int SPAWNS_PER_SIDE = 8;

  std::string map_id;
  // Feet positions of both sides; spawn number = side * 8 + index.
  std::array<std::vector<Vec3>, 2> spawns;
  // Playable box: lowest corner and edge lengths.
  Vec3 bounds_pos{-32.0f, 0.0f, -24.0f};
  Vec3 bounds_size{64.0f, 8.0f, 48.0f};
  Vec3 secret_door_pos{0.0f};
  // 0 or 1 for the two sides' zones, -1 for neither; empty means no zones.
  std::function<int(const Vec3&)> zone_fn;

  int zone_of(const Vec3& pos) const { return zone_fn ? zone_fn(pos) : -1; }
  // The spawn number of a point that is exactly a table point (side 0 first), else -1.
  int spawn_number(const Vec3& p) const {
    for (int side = 0; side < 2; ++side) {
      const auto& list = spawns[static_cast<size_t>(side)];
      for (size_t i = 0; i < list.size(); ++i)
        if (list[i] == p) return side * SPAWNS_PER_SIDE + static_cast<int>(i);
    }
    return -1;
  }
};

}  // namespace quorl
