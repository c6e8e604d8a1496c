// NavGrid: the walk graph of the bots. Built once per authoritative match by
// probing the arena's collision on a 1 m grid (downward rays per column, a
// clearance capsule per floor, two rays per link), so any arena gets one
// without authored data, with floors on several levels. Answers the node
// nearest a position, a shortest path between two positions and a random
// walkable point. Only the part connected to the seed (`main_set`) is ever
// returned. The bot brains walk its paths; spawn choice draws extra
// candidates from it.
//
// Building is deterministic: the same world gives the same ids, links and
// lists. Main thread only.
#pragma once

#include "engine/math/math.h"
#include "engine/math/rng.h"
#include "engine/mesh/aabb.h"
#include "engine/physics/a_star.h"

#include <cstdint>
#include <set>
#include <vector>

namespace quorl {

class PhysicsWorld;

class NavGrid {
 public:
  // probing
  static constexpr float CELL = 1.0f;
  static constexpr float RAY_TOP = 12.0f;
  static constexpr float RAY_BOTTOM = -1.0f;
  static constexpr int MAX_FLOORS = 30;
  static constexpr float WALK_NORMAL_Y = 0.7f;  // slopes under about 45.6 degrees
  static constexpr float MAX_FLOOR_Y = 6.0f;
  static constexpr float BODY_RADIUS = 0.3f;
  static constexpr float BODY_HEIGHT = 1.7f;
  static constexpr float BODY_CENTRE = 0.99f;  // above the floor point
  static constexpr float NEXT_RAY_DROP = 0.32f;
  static constexpr float LOWEST_RAY_START = 0.5f;
  // linking
  static constexpr float MAX_STEP = 0.65f;
  static constexpr float LOW_RAY = 0.45f;
  static constexpr float HIGH_RAY = 1.3f;
  // Hit heights come out of a ray fraction in floats; a step built as
  // exactly MAX_STEP must not fall either side of the limit by chance.
  static constexpr float STEP_TOLERANCE = 1e-3f;
  // nearest: rings of cells searched before the fallback scan
  static constexpr int RINGS = 3;
  // A grid larger than this per axis is refused (an empty grid).
  static constexpr int64_t MAX_COLUMNS = 4096;

  // One floor found in a cell.
  struct Node {
    int64_t id = -1;
    float y = 0.0f;
  };

  // set-up
  // Probes `space` (world layer only) over the columns of `bounds`, links
  // neighbouring floors and keeps the part connected to the point nearest
  // `seed_pos`. Replaces whatever was built before. Non-finite or empty
  // bounds, or a grid of more than MAX_COLUMNS a side, give an empty grid.
  void build(const PhysicsWorld& space, const Aabb& bounds, const Vec3& seed_pos);

  // queries
  // A main-set point id near `pos` (cheap cost over the nearby cells, else
  // the straight-line nearest), or -1 when the main set is empty or `pos`
  // is not finite.
  int64_t nearest(const Vec3& pos) const;
  // Node positions from the node nearest `from` to the node nearest `to`,
  // both included; empty when either has none.
  std::vector<Vec3> find_path(const Vec3& from, const Vec3& to) const;
  // A main-set position chosen uniformly with `rng`; zero when the main set
  // is empty.
  Vec3 random_point(Rng& rng) const;
  bool empty() const { return points.empty(); }
  bool in_main_set(int64_t id) const { return main_set.count(id) != 0; }
  // The nodes of cell (ix, iz), top floor first; nullptr for a cell without
  // nodes or outside the grid.
  const std::vector<Node>* cell(int64_t ix, int64_t iz) const;
  int64_t columns_x() const { return _nx; }
  int64_t columns_z() const { return _nz; }

  // --- read-only after build (the map check reads sizes and positions)
  AStar astar;                    // every accepted floor, ids from 0 in probing order
  Vec3 origin{0.0f};              // minimum corner of the bounds
  std::set<int64_t> main_set;     // ids connected to the seed
  std::vector<Vec3> points;       // main set, in the order the flood reached it
  std::vector<int64_t> point_ids; // parallel to points

 private:
  void _probe(const PhysicsWorld& space);
  void _link(const PhysicsWorld& space);
  void _flood(const Vec3& seed_pos);
  bool _side_has_floor(int64_t ix, int64_t iz, float y) const;
  Vec3 _column_centre(int64_t ix, int64_t iz) const;
  Vec3 _floor_at(int64_t ix, int64_t iz, const Node& n) const;

  int64_t _nx = 0;
  int64_t _nz = 0;
  std::vector<std::vector<Node>> _cells;  // ix * _nz + iz; empty lists for cells without floor
  // ids stay below MAX_COLUMNS^2 * MAX_FLOORS, which fits 32 bits
  struct Near {
    Vec3 pos;
    int32_t id;
  };
  // per cell as _cells: its main-set floors, _near[_near_first[i] .. _near_first[i + 1])
  std::vector<Near> _near;
  std::vector<uint32_t> _near_first;
};

}  // namespace quorl
