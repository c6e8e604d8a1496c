/*
 * Turns the arena's collision into a graph of standing spots and answers position and path queries
 * on it. The build runs in a fixed order: rays down each column find floors, neighbouring floors
 * are linked where a body can pass, a flood from the seed collects the connected part, and that
 * part is flattened per cell for fast lookup. Each stage reads what the one before it stored, so
 * they can't be reordered. Queries first snap a position to a node of the connected part, which
 * keeps paths and random points off isolated roofs and ledges.
 */
#include "core/bots/nav_grid.h"

#include "core/config/g.h"
#include "engine/core/convert.h"
#include "engine/physics/convex_shape.h"
#include "engine/physics/physics_world.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace quorl {

namespace {

struct Offset {
  int dx;
  int dz;
};
// Each pair of neighbouring cells, diagonals included, is visited once.
constexpr std::array<Offset, 4> NEIGHBOURS{{{1, 0}, {0, 1}, {1, 1}, {1, -1}}};

float horizontal_distance(const Vec3& a, const Vec3& b) {
  const float dx = a.x - b.x, dz = a.z - b.z;
  return std::sqrt(dx * dx + dz * dz);
}

// in double: a position far off must not turn every distance into infinity
double squared_distance(const Vec3& a, const Vec3& b) {
  const double dx = static_cast<double>(a.x) - b.x, dy = static_cast<double>(a.y) - b.y,
               dz = static_cast<double>(a.z) - b.z;
  return dx * dx + dy * dy + dz * dz;
}

// The lookup array narrows ids to int32_t. At the limits there are 4096 * 4096 * 30 = 503,316,480
// ids, well inside the range; raising either constant has to keep this true.
static_assert(NavGrid::MAX_COLUMNS * NavGrid::MAX_COLUMNS * NavGrid::MAX_FLOORS <= INT32_MAX);

}  // namespace

// --- build -------------------------------------------------------------------------

void NavGrid::build(const PhysicsWorld& space, const Aabb& bounds, const Vec3& seed_pos) {
  astar.clear();
  main_set.clear();
  points.clear();
  point_ids.clear();
  _cells.clear();
  _near.clear();
  _near_first.clear();
  _nx = _nz = 0;
  origin = bounds.position;
  // The old grid is already cleared here, so a refusal leaves zero columns and no points: cell()
  // then gives nullptr, nearest() gives -1 and find_path() an empty path.
  if (!is_finite(bounds.position) || !is_finite(bounds.size)) {
    origin = Vec3(0.0f);
    return;
  }
  // The size in metres is the column count because CELL is 1. A partial column at the far edge is
  // dropped: 20.7 m gives 20 columns.
  const int64_t nx = real_to_int<int64_t>(std::floor(static_cast<double>(bounds.size.x)));
  const int64_t nz = real_to_int<int64_t>(std::floor(static_cast<double>(bounds.size.z)));
  if (nx <= 0 || nz <= 0 || nx > MAX_COLUMNS || nz > MAX_COLUMNS) return;
  _nx = nx;
  _nz = nz;
  _cells.resize(static_cast<size_t>(nx * nz));
  _probe(space);
  _link(space);
  _flood(seed_pos);
  // What nearest() reads per cell: the main-set floors with their positions,
  // in the cell's own order, all cells in one array.
  _near_first.reserve(_cells.size() + 1);
  for (int64_t ix = 0; ix < _nx; ++ix)
    for (int64_t iz = 0; iz < _nz; ++iz) {
      const size_t i = static_cast<size_t>(ix * _nz + iz);
      // The start offset is recorded before the cell's floors are added, so a cell without any
      // gets an empty range instead of a missing entry.
      _near_first.push_back(static_cast<uint32_t>(_near.size()));
      for (const Node& n : _cells[i])
        if (in_main_set(n.id)) _near.push_back({_floor_at(ix, iz, n), static_cast<int32_t>(n.id)});
    }
  // One closing offset past the last cell, because nearest() reads entry i + 1 for the end of cell
  // i.
  _near_first.push_back(static_cast<uint32_t>(_near.size()));
  // the bots' first searches in play would pack it otherwise
  astar.pack();
}

Vec3 NavGrid::_column_centre(int64_t ix, int64_t iz) const {
  return {origin.x + 0.5f * CELL + static_cast<float>(ix) * CELL, 0.0f,
          origin.z + 0.5f * CELL + static_cast<float>(iz) * CELL};
}

void NavGrid::_probe(const PhysicsWorld& space) {
  const ConvexShape body = ConvexShape::capsule(BODY_RADIUS, BODY_HEIGHT);
  int64_t next_id = 0;
  for (int64_t ix = 0; ix < _nx; ++ix) {
    for (int64_t iz = 0; iz < _nz; ++iz) {
      const Vec3 c = _column_centre(ix, iz);
      std::vector<Node>& nodes = _cells[static_cast<size_t>(ix * _nz + iz)];
      float start = RAY_TOP;
      for (int ray = 0; ray < MAX_FLOORS; ++ray) {
        // Each ray reports one surface, so the column is walked downward by restarting below the
        // last hit. A roof at 3.0 puts the next start at 2.68, which can then find the floor
        // beneath it.
        const auto hit =
            space.intersect_ray(Vec3(c.x, start, c.z), Vec3(c.x, RAY_BOTTOM, c.z), G::L_WORLD);
        if (!hit) break;
        const float y = hit->position.y;
        if (!std::isfinite(y)) break;
        // A surface that is too steep or too high is not kept, but the walk goes on below it, so
        // the floor under a 7 m roof is still found.
        if (hit->normal.y > WALK_NORMAL_Y && y < MAX_FLOOR_Y) {
          const Vec3 p(c.x, y, c.z);
          if (!space.overlaps(body, Transform(p + Vec3(0.0f, BODY_CENTRE, 0.0f)), G::L_WORLD) &&
              astar.add_point(next_id, p)) {
            nodes.push_back({next_id, y});
            // The id advances only when a floor is accepted, which keeps ids consecutive from 0.
            ++next_id;
          }
        }
        // Starting inside a thicker slab passes through it to what lies below.
        start = y - NEXT_RAY_DROP;
        // Ends the column near the ground: a hit at 0 would restart at -0.32, so no further ray is
        // cast.
        if (start < LOWEST_RAY_START) break;
      }
    }
  }
}

// The point a floor was added at, made again from its column and height
// instead of looked up in the graph.
Vec3 NavGrid::_floor_at(int64_t ix, int64_t iz, const Node& n) const {
  const Vec3 c = _column_centre(ix, iz);
  return {c.x, n.y, c.z};
}

const std::vector<NavGrid::Node>* NavGrid::cell(int64_t ix, int64_t iz) const {
  if (ix < 0 || iz < 0 || ix >= _nx || iz >= _nz) return nullptr;
  const std::vector<Node>& nodes = _cells[static_cast<size_t>(ix * _nz + iz)];
  return nodes.empty() ? nullptr : &nodes;
}

bool NavGrid::_side_has_floor(int64_t ix, int64_t iz, float y) const {
  const std::vector<Node>* side = cell(ix, iz);
  if (!side) return false;
  // strictly under the step limit: a side cell exactly at the limit does not count
  return std::any_of(side->begin(), side->end(),
                     [y](const Node& n) { return std::abs(n.y - y) < MAX_STEP - STEP_TOLERANCE; });
}

void NavGrid::_link(const PhysicsWorld& space) {
  const Vec3 low(0.0f, LOW_RAY, 0.0f), high(0.0f, HIGH_RAY, 0.0f);
  for (int64_t ix = 0; ix < _nx; ++ix) {
    for (int64_t iz = 0; iz < _nz; ++iz) {
      const std::vector<Node>* here = cell(ix, iz);
      if (!here) continue;
      for (const Node& a : *here) {
        const Vec3 pa = _floor_at(ix, iz, a);
        for (const Offset& o : NEIGHBOURS) {
          const std::vector<Node>* there = cell(ix + o.dx, iz + o.dz);
          if (!there) continue;
          const bool diagonal = o.dx != 0 && o.dz != 0;
          // No cutting of corners: both side cells need a floor near this height.
          if (diagonal && (!_side_has_floor(ix + o.dx, iz, a.y) || !_side_has_floor(ix, iz + o.dz, a.y))) continue;
          for (const Node& b : *there) {
            // The tolerance is added here but subtracted for side cells: a direct step of exactly
            // 0.65 links, while a diagonal needs side floors less than 0.649 away in height.
            if (std::abs(a.y - b.y) > MAX_STEP + STEP_TOLERANCE) continue;
            const Vec3 pb = _floor_at(ix + o.dx, iz + o.dz, b);
            // The rays run from floor to floor, so they rise with a step. Going from 0 up to 0.65,
            // the low ray climbs from 0.45 to 1.10 and is at 0.775 halfway, above the step's edge.
            // The high ray catches obstacles that the low one passes under.
            if (space.ray_blocked(pa + low, pb + low, G::L_WORLD)) continue;
            if (space.ray_blocked(pa + high, pb + high, G::L_WORLD)) continue;
            astar.connect_points(a.id, b.id);
          }
        }
      }
    }
  }
}

void NavGrid::_flood(const Vec3& seed_pos) {
  if (astar.get_point_count() == 0 || !is_finite(seed_pos)) return;
  const int64_t seed = astar.get_closest_point(seed_pos);
  if (seed < 0) return;
  std::vector<int64_t> stack{seed};
  while (!stack.empty()) {
    const int64_t id = stack.back();
    stack.pop_back();
    // Several neighbours can push the same node before it is popped; the failed insert drops the
    // repeats, so points and point_ids hold each node once.
    if (!main_set.insert(id).second) continue;
    points.push_back(astar.get_point_position(id));
    point_ids.push_back(id);
    for (int64_t next : astar.get_point_connections(id))
      if (!main_set.count(next)) stack.push_back(next);
  }
}

// --- queries -----------------------------------------------------------------------

int64_t NavGrid::nearest(const Vec3& pos) const {
  if (points.empty() || !is_finite(pos)) return -1;
  // Saturating, then clamped just beyond the grid: a far-off position still
  // reaches no cell within the rings and falls through to the scan.
  const int64_t reach = RINGS + 1;
  const int64_t cx = std::clamp(real_to_int<int64_t>(std::floor(static_cast<double>(pos.x) - origin.x)), -reach,
                                _nx + reach);
  const int64_t cz = std::clamp(real_to_int<int64_t>(std::floor(static_cast<double>(pos.z) - origin.z)), -reach,
                                _nz + reach);
  int64_t best = -1;
  float best_cost = 0.0f;
  for (int64_t r = 0; r <= RINGS; ++r) {
    for (int64_t ox = -r; ox <= r; ++ox) {
      for (int64_t oz = -r; oz <= r; ++oz) {
        // Visits just the rim of the square, since the inner cells belonged to smaller rings: at r
        // = 2 that is 16 of 25 cells.
        if (std::max(std::abs(ox), std::abs(oz)) != r) continue;
        const int64_t ix = cx + ox, iz = cz + oz;
        if (ix < 0 || iz < 0 || ix >= _nx || iz >= _nz) continue;
        const size_t cell_i = static_cast<size_t>(ix * _nz + iz);
        for (uint32_t k = _near_first[cell_i]; k < _near_first[cell_i + 1]; ++k) {
          const Near& n = _near[k];
          const Vec3& p = n.pos;
          // Height counts double so that a spot on the same level wins over one above or below: 1
          // m to the side costs 1, while 3 m straight down costs 6.
          const float cost = horizontal_distance(p, pos) + 2.0f * std::abs(p.y - pos.y);
          if (best < 0 || cost < best_cost) {
            best = n.id;
            best_cost = cost;
          }
        }
      }
    }
    // Ring 1 is searched even after a hit in the centre cell, because that hit may lie on another
    // level while a neighbour on the right level costs less.
    if (r >= 1 && best >= 0) return best;
  }
  size_t pick = 0;
  double pick_d = squared_distance(points[0], pos);
  for (size_t i = 1; i < points.size(); ++i) {
    const double d = squared_distance(points[i], pos);
    if (d < pick_d) {
      pick = i;
      pick_d = d;
    }
  }
  return point_ids[pick];
}

std::vector<Vec3> NavGrid::find_path(const Vec3& from, const Vec3& to) const {
  const int64_t a = nearest(from);
  const int64_t b = nearest(to);
  if (a < 0 || b < 0) return {};
  return astar.get_point_path(a, b);
}

Vec3 NavGrid::random_point(Rng& rng) const {
  if (points.empty()) return Vec3(0.0f);
  // The range includes both ends, hence the - 1. An empty set returned earlier, without a draw, so
  // the generator's sequence is untouched in that case.
  const auto i = static_cast<size_t>(rng.randi_range(0, static_cast<int64_t>(points.size()) - 1));
  return points[i];
}

}  // namespace quorl
