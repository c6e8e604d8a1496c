// Every arena as built, one table row each: spawns clear for a standing body
// on the right side of the neutral band, half-turn symmetry of the collision
// except the pieces an arena places once, the one secret door (never
// mirrored, reachable on foot from spawn 3), bounds on the inner faces of
// the boundary, ramps within the floor angle, and builds that repeat exactly.
// Arena-specific edge cases follow the table.
#include "arena/arena_boxes.h"
#include "arena/arena_map.h"
#include "arena/geo_batch.h"
#include "core/config/g.h"
#include "engine/math/rng.h"
#include "engine/physics/physics_world.h"
#include "engine/scene/world3d.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <ostream>
#include <string>
#include <vector>

namespace quorl {
namespace {

constexpr float BODY_RADIUS = 0.36f;
constexpr float BODY_HEIGHT = 1.8f;
// Steepest floor the body walks on.
const float FLOOR_MIN_NY = std::cos(48.0f * PI / 180.0f);

Vec3 mirror(const Vec3& p) { return {-p.x, p.y, -p.z}; }

// An axis-aligned colliding box (centre, full size).
struct Piece {
  Vec3 c;
  Vec3 size;
};

// A ramp as placed on side 0, foot a and top b; its mirror is checked too.
struct RampCase {
  Vec3 a;
  Vec3 b;
};

// A ray to the boundary from an explicit point, and the face it must meet.
struct EdgeProbe {
  Vec3 from;
  Vec3 dir;  // a unit axis
  float face;
};

struct ArenaCase {
  const char* id;
  float zone_x;
  Vec3 door_pos;     // expected interaction point
  Vec3 door_normal;  // outward normal of the wall that carries the door
  // Colliding boxes without a mirror image: centre pieces (their own image)
  // and pieces placed once off the axis.
  std::vector<Piece> once;
  std::vector<RampCase> ramps;
  bool draws_scenery;  // takes values from the arena's generator
  float edge_ray_y;    // height of the rays from spawn 3 to the boundary
  // Where spawn 3 stands indoors (the ferry's deckhouse), these rays replace
  // the ones from spawn 3; their faces may stand up to 0.15 m off the edges.
  std::vector<EdgeProbe> edge_probes = {};
};

// The secret door's collision leaf for a door at floor point `at`, normal n.
Piece leaf(const Vec3& at, const Vec3& n) {
  const Vec3 along(std::fabs(n.z), 0.0f, std::fabs(n.x));
  const Vec3 thin(std::fabs(n.x), 0.0f, std::fabs(n.z));
  return {at - n * 0.04f + Vec3(0.0f, 1.1f, 0.0f), along * 1.0f + Vec3(0.0f, 2.2f, 0.0f) + thin * 0.08f};
}

const std::vector<ArenaCase>& arena_cases() {
  static const std::vector<ArenaCase> cases = {
      {"freight", 18.0f, {22.5f, 1.1f, -23.7f}, {0, 0, 1},
       // ground, warehouse roof, catwalk (freight mirrors its door leaf as a dummy)
       {{{0, -0.25f, 0}, {96, 0.5f, 80}}, {{0, 6.65f, 0}, {20.8f, 0.3f, 14.8f}}, {{0, 3.1f, 0}, {4, 0.2f, 13.6f}}},
       {{{-8.4f, 0, -5.7f}, {-2.0f, 3.2f, -5.7f}}},
       true, 1.0f},
      {"checkpoint", 12.0f, {0, 1.1f, -15.8f}, {0, 0, 1},
       // ground, canopy, the truck under it (cargo box, cab, chassis), door leaf
       {{{0, -0.25f, 0}, {90, 0.5f, 70}},
        {{0, 4.75f, 0}, {11, 0.3f, 13}},
        {{0, 1.85f, -0.6f}, {2.4f, 2.6f, 4.8f}},
        {{0, 1.5f, 2.8f}, {2.3f, 2.1f, 1.8f}},
        {{0, 0.4f, 0.3f}, {1.1f, 0.5f, 6.4f}},
        leaf({0, 0, -16}, {0, 0, 1})},
       {{{-13.0f, 0, -4.8f}, {-19.4f, 3.2f, -4.8f}}},
       false, 1.6f},
      {"rooftop", 9.0f, {1.2f, 1.1f, -10.0f}, {0, 0, 1},
       // roof block, centre block, door leaf
       {{{0, -40, 0}, {31, 80, 27}}, {{0, 0.55f, 0}, {3.2f, 1.1f, 3.2f}}, leaf({1.2f, 0, -10.2f}, {0, 0, 1})},
       {},
       true, 0.6f},
      {"crusher", 11.0f, {14.5f, 1.1f, -18.8f}, {0, 0, 1},
       // ground, both decks, crusher block, block on the second deck, door leaf
       {{{0, -0.25f, 0}, {130, 0.5f, 130}},
        {{0, 2.7f, 0}, {8, 0.2f, 8}},
        {{0, 5.5f, 0}, {8, 0.2f, 4}},
        {{0, 1.3f, 0}, Vec3(2.6f)},
        {{0, 6.3f, 0}, {1.6f, 1.4f, 1.6f}},
        leaf({14.5f, 0, -19.0f}, {0, 0, 1})},
       {{{-9.8f, 0, -3.0f}, {-4.0f, 2.8f, -3.0f}}, {{-2.8f, 2.8f, 3.0f}, {2.8f, 5.6f, 3.0f}}},
       false, 0.6f},
      {"junction", 21.0f, {-13.0f, 1.1f, -23.8f}, {0, 0, 1},
       // ground, clock pillar, door leaf (the four catenary poles stand once
       // each but are each other's mirror images)
       {{{0, -0.25f, 0}, {110, 0.5f, 90}}, {{0, 2.6f, 0}, {1.6f, 5.2f, 1.6f}}, leaf({-13.0f, 0, -24.0f}, {0, 0, 1})},
       {{{-8.0f, 0, -20.85f}, {-14.4f, 3.2f, -20.85f}}},
       true, 1.0f},
      {"ferry", 21.0f, {5.2f, 1.1f, 0}, {1, 0, 0},
       // deck, trailer body and chassis, its cab, door leaf (the inner gallery
       // rails stand once each but are each other's mirror images)
       {{{0, -3.0f, 0}, {70, 6, 21}},
        {{0, 2.0f, 0}, {10, 3, 2.5f}},
        {{0, 0.3f, 0}, {9, 0.6f, 1.2f}},
        {{-6.3f, 1.5f, 0}, {2.0f, 2.2f, 2.4f}},
        leaf({5.0f, 0, 0}, {1, 0, 0})},
       {{{-31.5f, 0, 6.6f}, {-31.5f, 3.0f, 0.5f}}, {{-6.0f, 0, -6.2f}, {-0.2f, 3.0f, -6.2f}}},
       false, 0.6f,
       // end walls of the deckhouses centred on the x edges, bulwarks 0.1
       // outside the z edges
       {{{-28.6f, 0.6f, -1.5f}, {-1, 0, 0}, -32.85f},
        {{28.6f, 0.6f, 1.5f}, {1, 0, 0}, 32.85f},
        {{-4.0f, 0.6f, -2.0f}, {0, 0, -1}, -10.1f},
        {{4.0f, 0.6f, 2.0f}, {0, 0, 1}, 10.1f}}},
  };
  return cases;
}

void PrintTo(const ArenaCase& c, std::ostream* os) { *os << c.id; }

struct Built {
  World3D world;
  ArenaMap* map = nullptr;
  Built(const std::string& id, bool server) {
    map = world.make_child<ArenaMap>(id, server);
    map->build();
  }
  PhysicsWorld& physics() { return PhysicsWorld::of(world); }
  const std::vector<BoxPart>& shapes() const { return map->geo()->shapes; }
};

ConvexShape body_shape() { return ConvexShape::capsule(BODY_RADIUS, BODY_HEIGHT); }
// The standing body on feet point p: centre 1.0 above it.
Transform standing(const Vec3& feet) { return Transform(Basis(), feet + Vec3(0.0f, 1.0f, 0.0f)); }

// --- box comparison under the half turn ----------------------------------------

// Neither upright nor turned by a half turn about the vertical.
bool tilted(const Basis& b) {
  auto is = [&b](const Mat3& t) {
    for (int c = 0; c < 3; ++c)
      for (int r = 0; r < 3; ++r)
        if (std::fabs(b.m[c][r] - t[c][r]) > 1e-4f) return false;
    return true;
  };
  return !is(Mat3(1.0f)) && !is(Mat3(Vec3(-1, 0, 0), Vec3(0, 1, 0), Vec3(0, 0, -1)));
}

// Whether a standing body can walk on the ground (feet at y 0.1) from `from`
// to within one step of `to`, on a grid anchored at `from`. Neighbouring
// cells are closer than the body's radius, so no wall fits between two free
// cells unseen.
bool walkable_on_ground(const PhysicsWorld& pw, const Aabb& bounds, const Vec3& from, const Vec3& to) {
  constexpr float STEP = 0.3f;
  const ConvexShape body = body_shape();
  const int i0 = -static_cast<int>((from.x - bounds.position.x) / STEP);
  const int k0 = -static_cast<int>((from.z - bounds.position.z) / STEP);
  const int ni = static_cast<int>(bounds.size.x / STEP) + 1;
  const int nk = static_cast<int>(bounds.size.z / STEP) + 1;
  auto at = [&](int i, int k) { return Vec3(from.x + STEP * float(i + i0), 0.1f, from.z + STEP * float(k + k0)); };
  std::vector<char> seen(static_cast<size_t>(ni * nk), 0);
  std::deque<std::pair<int, int>> open;
  open.emplace_back(-i0, -k0);
  seen[static_cast<size_t>(-k0 * ni - i0)] = 1;
  while (!open.empty()) {
    const auto [i, k] = open.front();
    open.pop_front();
    const Vec3 p = at(i, k);
    if (std::hypot(p.x - to.x, p.z - to.z) <= STEP) return true;
    const int di[] = {1, -1, 0, 0};
    const int dk[] = {0, 0, 1, -1};
    for (int d = 0; d < 4; ++d) {
      const int a = i + di[d], b = k + dk[d];
      if (a < 0 || b < 0 || a >= ni || b >= nk) continue;
      char& s = seen[static_cast<size_t>(b * ni + a)];
      if (s) continue;
      s = 1;
      const Vec3 q = at(a, b);
      if (!bounds.has_point(Vec3(q.x, 0.0f, q.z))) continue;
      if (pw.overlaps(body, standing(q), G::L_WORLD)) continue;
      open.emplace_back(a, b);
    }
  }
  return false;
}

class AllArenas : public ::testing::TestWithParam<ArenaCase> {};

TEST_P(AllArenas, SpawnsClearForAStandingBodyOnTheirSide) {
  const ArenaCase& c = GetParam();
  Built b(c.id, true);
  const ArenaMap& m = *b.map;
  EXPECT_FLOAT_EQ(m.zone_x, c.zone_x);
  ASSERT_EQ(m.spawns[0].size(), 8u);
  ASSERT_EQ(m.spawns[1].size(), 8u);
  const ConvexShape body = body_shape();
  ASSERT_TRUE(body.valid());
  PhysicsWorld& pw = b.physics();
  for (int n = 0; n < 16; ++n) {
    const Vec3 p = *m.spawn_point(n);
    const int side = n / 8;
    EXPECT_FLOAT_EQ(p.y, 0.1f) << n;
    EXPECT_EQ(m.zone_of(p), side) << "spawn " << n << " at x " << p.x;
    if (side == 1) {
      EXPECT_EQ(p, mirror(m.spawns[0][static_cast<size_t>(n - 8)])) << n;
    }
    EXPECT_EQ(m.spawn_number(p), n);
    for (float lift : {0.9f, 1.0f})
      EXPECT_FALSE(pw.overlaps(body, Transform(Basis(), p + Vec3(0, lift, 0)), G::L_WORLD)) << "spawn " << n;
    auto down = pw.intersect_ray(p + Vec3(0, 1, 0), p - Vec3(0, 2, 0), G::L_WORLD);
    ASSERT_TRUE(down.has_value()) << n;
    EXPECT_NEAR(down->position.y, 0.0f, 1e-3f) << n;
  }
}

TEST_P(AllArenas, CollisionIsHalfTurnSymmetricButForPiecesPlacedOnce) {
  const ArenaCase& c = GetParam();
  Built b(c.id, true);
  const auto& shapes = b.shapes();
  ASSERT_GT(shapes.size(), 20u);
  const Basis half = Basis::from_axis_angle(Vec3(0, 1, 0), PI);
  std::vector<BoxKey> keys;
  for (const BoxPart& s : shapes) keys.push_back(key_of(s.placement.origin, s.placement.basis, s.size));
  std::vector<BoxKey> once;
  for (const Piece& p : c.once) once.push_back(key_of(p.c, Basis(), p.size));
  std::vector<int> once_hits(once.size(), 0);
  for (size_t i = 0; i < shapes.size(); ++i) {
    const Vec3 o = shapes[i].placement.origin;
    const BoxKey img = key_of(mirror(o), half * shapes[i].placement.basis, shapes[i].size);
    size_t found = 0;
    for (size_t j = 0; j < keys.size(); ++j)
      if (j != i && same(keys[j], img)) ++found;
    const bool own_image = same(keys[i], img);
    int listed = -1;
    for (size_t k = 0; k < once.size(); ++k)
      if (same(keys[i], once[k])) listed = static_cast<int>(k);
    if (listed >= 0) {
      ++once_hits[static_cast<size_t>(listed)];
      EXPECT_EQ(found, 0u) << "piece placed once has a mirror at " << o.x << " " << o.y << " " << o.z;
    } else {
      EXPECT_FALSE(own_image) << "centre piece not listed at " << o.x << " " << o.y << " " << o.z;
      EXPECT_EQ(found, 1u) << "box at " << o.x << " " << o.y << " " << o.z << " size " << shapes[i].size.x << " "
                           << shapes[i].size.y << " " << shapes[i].size.z;
    }
  }
  for (size_t k = 0; k < once.size(); ++k)
    EXPECT_EQ(once_hits[k], 1) << "piece placed once, at " << c.once[k].c.x << " " << c.once[k].c.y << " "
                               << c.once[k].c.z;
}

TEST_P(AllArenas, OneSecretDoorNeverMirroredAndReachableOnFoot) {
  const ArenaCase& c = GetParam();
  Built b(c.id, false);
  const ArenaMap& m = *b.map;
  const Vec3 n = c.door_normal;
  EXPECT_TRUE(near(m.secret_door_pos, c.door_pos)) << m.secret_door_pos.x << " " << m.secret_door_pos.z;
  const Vec3 at = m.secret_door_pos - Vec3(0.0f, 1.1f, 0.0f) - n * 0.2f;

  // One door light, a flickering one that is no room light, and none at the mirror.
  ASSERT_NE(m.door_light(), nullptr);
  const Vec3 light_at = at + n * 0.5f + Vec3(0.0f, 0.35f, 0.0f);
  EXPECT_TRUE(near(m.door_light()->position(), light_at));
  for (const auto& r : m.room_lights()) EXPECT_NE(r.get(), m.door_light());
  int here = 0, there = 0;
  for (size_t i = 0; i < m.child_count(); ++i) {
    auto* l = dynamic_cast<OmniLight3D*>(m.child(i));
    if (!l) continue;
    here += glm::length(l->position() - light_at) < 0.3f ? 1 : 0;
    there += glm::length(l->position() - mirror(light_at)) < 0.3f ? 1 : 0;
  }
  EXPECT_EQ(here, 1);
  EXPECT_EQ(there, 0);
  // One glow strip on the floor before the door, none at the mirror.
  int strip = 0, strip_mirror = 0;
  for (const auto& [lo, hi] : drawn_boxes(m, "glow")) {
    const Vec3 mid = (lo + hi) * 0.5f;
    if (hi.y > 0.1f) continue;
    strip += near(mid, at + Vec3(0.0f, 0.02f, 0.0f), 0.1f) ? 1 : 0;
    strip_mirror += near(mid, mirror(at) + Vec3(0.0f, 0.02f, 0.0f), 0.1f) ? 1 : 0;
  }
  EXPECT_EQ(strip, 1);
  EXPECT_EQ(strip_mirror, 0);

  // Standing room in front of the door, ground under it, a clear view of the
  // interaction point, and a way there on foot from spawn 3 of side 0.
  PhysicsWorld& pw = b.physics();
  const Vec3 stand = at + n * 0.6f + Vec3(0.0f, 0.1f, 0.0f);
  EXPECT_FALSE(pw.overlaps(body_shape(), standing(stand), G::L_WORLD));
  auto ground = pw.intersect_ray(stand + Vec3(0, 0.5f, 0), stand - Vec3(0, 1, 0), G::L_WORLD);
  ASSERT_TRUE(ground.has_value());
  EXPECT_NEAR(ground->position.y, at.y, 1e-3f);
  EXPECT_FALSE(pw.intersect_ray(stand + Vec3(0, 1.5f, 0), m.secret_door_pos, G::L_WORLD).has_value());
  EXPECT_TRUE(walkable_on_ground(pw, m.bounds, stand, m.spawns[0][3]));
  // The leaf closes the wall: the door point is not a way out.
  auto through = pw.intersect_ray(m.secret_door_pos, m.secret_door_pos - n * 0.5f, G::L_WORLD);
  ASSERT_TRUE(through.has_value());
  EXPECT_NEAR(glm::dot(through->position - at, n), 0.0f, 0.02f);
}

TEST_P(AllArenas, BoundsHoldSpawnsAndDoorAndMeetTheBoundary) {
  const ArenaCase& c = GetParam();
  Built b(c.id, true);
  const ArenaMap& m = *b.map;
  const Aabb& bd = m.bounds;
  for (int side = 0; side < 2; ++side)
    for (const Vec3& p : m.spawns[static_cast<size_t>(side)]) EXPECT_TRUE(bd.has_point(p)) << p.x << " " << p.z;
  EXPECT_TRUE(bd.has_point(m.secret_door_pos));
  // Rays from spawn 3 of each side stop on the bounds' edges.
  PhysicsWorld& pw = b.physics();
  struct Ray {
    int side;
    Vec3 dir;
    int axis;
    float edge;
  };
  const Ray rays[] = {
      {0, {-1, 0, 0}, 0, bd.position.x}, {1, {1, 0, 0}, 0, bd.end().x},
      {0, {0, 0, -1}, 2, bd.position.z}, {0, {0, 0, 1}, 2, bd.end().z},
  };
  if (c.edge_probes.empty()) {
    for (const Ray& r : rays) {
      Vec3 from = m.spawns[static_cast<size_t>(r.side)][3];
      from.y = c.edge_ray_y;
      auto hit = pw.intersect_ray(from, from + r.dir * 200.0f, G::L_WORLD);
      ASSERT_TRUE(hit.has_value()) << r.axis;
      EXPECT_NEAR(hit->position[r.axis], r.edge, 1e-3f) << "side " << r.side << " axis " << r.axis;
    }
  }
  for (const EdgeProbe& e : c.edge_probes) {
    const int axis = std::fabs(e.dir.x) > 0.5f ? 0 : 2;
    const float edge = (e.dir.x + e.dir.z) < 0.0f ? bd.position[axis] : bd.end()[axis];
    EXPECT_LE(std::fabs(e.face - edge), 0.151f) << "probe from " << e.from.x << " " << e.from.z;
    auto hit = pw.intersect_ray(e.from, e.from + e.dir * 200.0f, G::L_WORLD);
    ASSERT_TRUE(hit.has_value()) << "probe from " << e.from.x << " " << e.from.z;
    EXPECT_NEAR(hit->position[axis], e.face, 1e-3f) << "probe from " << e.from.x << " " << e.from.z;
  }
}

TEST_P(AllArenas, RampsAndTiltedTopsWithinTheFloorAngle) {
  const ArenaCase& c = GetParam();
  Built b(c.id, true);
  PhysicsWorld& pw = b.physics();
  const auto& shapes = b.shapes();
  // Every tilted colliding box whose top a body can stand on.
  int tilted_tops = 0;
  for (size_t i = 0; i < shapes.size(); ++i) {
    const BoxPart& s = shapes[i];
    if (!tilted(s.placement.basis)) continue;
    const Vec3 up = s.placement.basis.orthonormalized().y();
    const Vec3 top = s.placement.origin + up * (s.size.y * 0.5f);
    auto hit = pw.intersect_ray(top + Vec3(0, 0.05f, 0), top - Vec3(0, 0.3f, 0), G::L_WORLD);
    if (!hit || hit->child != static_cast<int>(i)) continue;
    ++tilted_tops;
    EXPECT_GE(hit->normal.y, FLOOR_MIN_NY) << "tilted box at " << s.placement.origin.x << " "
                                           << s.placement.origin.z;
  }
  if (!c.ramps.empty()) {
    EXPECT_GE(tilted_tops, static_cast<int>(c.ramps.size()) * 2);
  }
  // Each ramp and its mirror: the layout slope, and level with the floors at both ends.
  for (const RampCase& r : c.ramps) {
    for (bool mirrored : {false, true}) {
      const Vec3 a = mirrored ? mirror(r.a) : r.a;
      const Vec3 t = mirrored ? mirror(r.b) : r.b;
      Vec3 dir = t - a;
      dir.y = 0.0f;
      dir = glm::normalize(dir);
      const Vec3 mid = (a + t) * 0.5f;
      auto on = pw.intersect_ray(mid + Vec3(0, 1, 0), mid - Vec3(0, 1, 0), G::L_WORLD);
      ASSERT_TRUE(on.has_value());
      EXPECT_NEAR(on->position.y, mid.y, 1e-3f);
      EXPECT_GE(on->normal.y, 0.888f);
      EXPECT_LE(on->normal.y, 0.901f);
      EXPECT_LT(glm::dot(Vec3(on->normal.x, 0.0f, on->normal.z), dir), 0.0f);  // leans toward the foot
      for (const auto& [end, out] : {std::pair{a, -dir}, std::pair{t, dir}}) {
        const Vec3 past = end + out * 0.3f;
        auto floor = pw.intersect_ray(past + Vec3(0, 1, 0), past - Vec3(0, 1, 0), G::L_WORLD);
        ASSERT_TRUE(floor.has_value()) << past.x << " " << past.z;
        EXPECT_NEAR(floor->position.y, end.y, 1e-3f) << past.x << " " << past.z;
        EXPECT_GT(floor->normal.y, 0.999f);
      }
    }
  }
}

TEST_P(AllArenas, EveryBuildIsTheSameAndCollisionIgnoresTheRole) {
  const ArenaCase& c = GetParam();
  Built a(c.id, false);
  Built b(c.id, false);
  Built server(c.id, true);
  ASSERT_EQ(a.shapes().size(), b.shapes().size());
  ASSERT_EQ(a.shapes().size(), server.shapes().size());
  for (size_t i = 0; i < a.shapes().size(); ++i) {
    EXPECT_EQ(a.shapes()[i].placement, b.shapes()[i].placement) << i;
    EXPECT_EQ(a.shapes()[i].size, b.shapes()[i].size) << i;
    EXPECT_EQ(a.shapes()[i].placement, server.shapes()[i].placement) << i;
    EXPECT_EQ(a.shapes()[i].size, server.shapes()[i].size) << i;
  }
  EXPECT_EQ(a.map->spawns, server.map->spawns);
  EXPECT_EQ(a.map->bounds, server.map->bounds);
  EXPECT_EQ(a.map->secret_door_pos, server.map->secret_door_pos);
  // Scenery: the same boxes, colours and draws.
  const auto& ba = a.map->geo()->buckets();
  const auto& bb = b.map->geo()->buckets();
  ASSERT_EQ(ba.size(), bb.size());
  for (size_t i = 0; i < ba.size(); ++i) {
    EXPECT_EQ(ba[i].surface, bb[i].surface);
    EXPECT_EQ(ba[i].positions, bb[i].positions) << ba[i].surface;
    EXPECT_EQ(ba[i].colors, bb[i].colors) << ba[i].surface;
  }
  EXPECT_EQ(a.map->rng().state(), b.map->rng().state());
  const uint64_t untouched = Rng(ArenaMap::SCENERY_SEED).state();
  if (c.draws_scenery)
    EXPECT_NE(a.map->rng().state(), untouched);
  else
    EXPECT_EQ(a.map->rng().state(), untouched);
  // The server draws no scenery at all.
  EXPECT_EQ(server.map->rng().state(), untouched);
  // Theme values are all there, with the arena's own merged over the defaults.
  for (const char* key : {"sun_rot", "sun_col", "sun_mul", "sky_top", "sky_hor", "fog_col", "turbidity"})
    EXPECT_TRUE(a.map->theme.has(key)) << key;
}

INSTANTIATE_TEST_SUITE_P(Arenas, AllArenas, ::testing::ValuesIn(arena_cases()),
                         [](const ::testing::TestParamInfo<ArenaCase>& info) { return std::string(info.param.id); });

// The walk check itself: a pen with a 1.0 m gap is entered, the same pen
// with the gap closed by a post is not.
TEST(WalkCheck, FindsTheGapAndNothingThroughWalls) {
  for (bool closed : {false, true}) {
    World3D world;
    auto* m = world.make_child<ArenaMap>("freight", true);
    m->build_with([closed](ArenaMap& a) {
      a.bounds = Aabb(Vec3(-10, 0, -10), Vec3(20, 8, 20));
      a.box({0, -0.25f, 0}, {20, 0.5f, 20}, "asphalt", ArenaMap::C_ASPHALT, true, false);
      // Pen x 2..6, z -2..2, open to the west in z -0.5..0.5.
      a.box({4, 1, -2}, {4.2f, 2, 0.2f}, "plain", ArenaMap::C_STEEL, true, false);
      a.box({4, 1, 2}, {4.2f, 2, 0.2f}, "plain", ArenaMap::C_STEEL, true, false);
      a.box({6, 1, 0}, {0.2f, 2, 4.2f}, "plain", ArenaMap::C_STEEL, true, false);
      a.box({2, 1, -1.25f}, {0.2f, 2, 1.5f}, "plain", ArenaMap::C_STEEL, true, false);
      a.box({2, 1, 1.25f}, {0.2f, 2, 1.5f}, "plain", ArenaMap::C_STEEL, true, false);
      if (closed) a.box({2, 1, 0}, {0.2f, 2, 0.1f}, "plain", ArenaMap::C_STEEL, true, false);
    });
    const bool in = walkable_on_ground(PhysicsWorld::of(world), m->bounds, {4, 0.1f, 0}, {-8, 0.1f, 3});
    EXPECT_EQ(in, !closed);
  }
}

// --- arena-specific edge cases ------------------------------------------------------

TEST(Checkpoint, DoorGapBehindTheKioskOpenFromBothEnds) {
  Built b("checkpoint", true);
  PhysicsWorld& pw = b.physics();
  const ConvexShape body = body_shape();
  // The gap between the kiosk (z -14.5) and the north wall (z -16) is 1.5 m.
  auto kiosk = pw.intersect_ray({0, 1, -15.5f}, {0, 1, -10}, G::L_WORLD);
  ASSERT_TRUE(kiosk.has_value());
  EXPECT_NEAR(kiosk->position.z, -14.5f, 1e-3f);
  for (float x : {-3.2f, 3.2f}) {
    const SweepResult s = pw.sweep_shape(body, standing({x, 0.1f, -15.3f}), Vec3(0.0f, 1.1f, -15.3f), G::L_WORLD);
    EXPECT_FALSE(s.hit) << "from x " << x << " blocked at " << s.fraction;
  }
  // The mirrored kiosk on the south wall hides no door: the wall behind it is whole.
  auto wall = pw.intersect_ray({0, 1.1f, 15.3f}, {0, 1.1f, 17}, G::L_WORLD);
  ASSERT_TRUE(wall.has_value());
  EXPECT_NEAR(wall->position.z, 16.0f, 1e-3f);
}

TEST(Checkpoint, GuardHouseUpperFloorOverTheInnerRamp) {
  Built b("checkpoint", true);
  PhysicsWorld& pw = b.physics();
  struct Probe {
    Vec3 at;
    float top;
  };
  // Upper floor of both houses, the roof, the canopy top.
  const Probe probes[] = {{{-17, 4, 2}, 3.2f}, {{17, 4, -2}, 3.2f}, {{-17, 9, 2}, 6.7f}, {{0, 9, 6}, 4.9f}};
  for (const Probe& p : probes) {
    auto hit = pw.intersect_ray(p.at, p.at - Vec3(0, 10, 0), G::L_WORLD);
    ASSERT_TRUE(hit.has_value());
    EXPECT_NEAR(hit->position.y, p.top, 1e-3f) << p.at.x << " " << p.at.z;
  }
  // A standing body fits on the upper floor under the roof (3.2 to 6.4).
  EXPECT_FALSE(pw.overlaps(body_shape(), standing({-17, 3.3f, 2}), G::L_WORLD));
}

TEST(Rooftop, ParapetAndBlockersKeepEveryoneOnTheRoof) {
  Built b("rooftop", true);
  PhysicsWorld& pw = b.physics();
  struct Case {
    Vec3 from, dir;
    int axis;
    float expect;
  };
  const Case cases[] = {
      {{-13.7f, 0.6f, 0}, {-1, 0, 0}, 0, -15.0f},   // parapet face
      {{-13.7f, 3.0f, 0}, {-1, 0, 0}, 0, -15.5f},   // blocker above it
      {{-13.7f, 11.5f, 0}, {-1, 0, 0}, 0, -15.5f},  // still at 11.5
      {{13.7f, 3.0f, 0}, {1, 0, 0}, 0, 15.5f},
      {{8, 3.0f, -8}, {0, 0, -1}, 2, -13.5f},
      {{4, 3.0f, 8}, {0, 0, 1}, 2, 13.5f},
  };
  for (const Case& c : cases) {
    auto hit = pw.intersect_ray(c.from, c.from + c.dir * 40.0f, G::L_WORLD);
    ASSERT_TRUE(hit.has_value()) << c.from.y;
    EXPECT_NEAR(hit->position[c.axis], c.expect, 1e-3f) << c.from.x << " " << c.from.y << " " << c.from.z;
  }
  // Nothing far below or around collides: the skyline and the far plane are scenery.
  for (const BoxPart& s : b.shapes()) {
    EXPECT_LE(std::fabs(s.placement.origin.x), 16.0f);
    EXPECT_LE(std::fabs(s.placement.origin.z), 14.0f);
    EXPECT_GE(s.placement.origin.y, -40.0f);
  }
}

TEST(Rooftop, OnlyTheNorthHousingCarriesTheDoor) {
  Built b("rooftop", true);
  int leaves = 0;
  for (const BoxPart& s : b.shapes()) {
    if (!near(s.size, {1.0f, 2.2f, 0.08f})) continue;
    ++leaves;
    EXPECT_TRUE(near(s.placement.origin, {1.2f, 1.1f, -10.24f}));
  }
  EXPECT_EQ(leaves, 1);
  // The south housing at (0, 1.6, 11.5) stands as the plain mirror of the north one.
  PhysicsWorld& pw = b.physics();
  auto south = pw.intersect_ray({-1.2f, 1.1f, 9.0f}, {-1.2f, 1.1f, 12.0f}, G::L_WORLD);
  ASSERT_TRUE(south.has_value());
  EXPECT_NEAR(south->position.z, 10.2f, 1e-3f);
}

TEST(Rooftop, SkylineDrawsSevenValuesPerTowerThenItsBands) {
  Built a("rooftop", false);
  // Replay the documented order of draws on a fresh generator: angle,
  // distance, width, top, depth, shade, band count, then two per band.
  Rng r(ArenaMap::SCENERY_SEED);
  struct Tower {
    Vec3 c;
    int bands;
  };
  std::vector<Tower> expect;
  for (int i = 0; i < 34; ++i) {
    const float a = 2.0f * PI * static_cast<float>(i) / 34.0f + 0.15f * r.randf();
    const float rad = 60.0f + 150.0f * r.randf();
    for (int k = 0; k < 4; ++k) r.randf();
    const int n = 5 + static_cast<int>(r.next_u32() % 6u);
    expect.push_back({Vec3(rad * std::cos(a), 0.0f, rad * std::sin(a)), n});
    for (int k = 0; k < 2 * n; ++k) r.randf();
  }
  EXPECT_EQ(a.map->rng().state(), r.state());
  // 34 towers reaching down to -130 where the draws put them, each with its
  // 5 to 10 window bands.
  std::vector<std::pair<Vec3, Vec3>> towers;
  for (const auto& box : drawn_boxes(*a.map, "plain"))
    if (std::fabs(box.first.y + 130.0f) < 1e-3f) towers.push_back(box);
  ASSERT_EQ(towers.size(), 34u);
  const auto glow = drawn_boxes(*a.map, "glow");
  for (size_t t = 0; t < expect.size(); ++t) {
    const Vec3 c = expect[t].c;
    int found = 0;
    for (const auto& tw : towers) {
      const Vec3 tc = (tw.first + tw.second) * 0.5f;
      found += std::hypot(tc.x - c.x, tc.z - c.z) < 1e-2f ? 1 : 0;
    }
    EXPECT_EQ(found, 1) << "tower " << t;
    int n = 0;
    for (const auto& g : glow) {
      const Vec3 gc = (g.first + g.second) * 0.5f;
      n += std::hypot(gc.x - c.x, gc.z - c.z) < 1e-2f ? 1 : 0;
    }
    EXPECT_EQ(n, expect[t].bands) << "tower " << t;
    EXPECT_GE(n, 5);
    EXPECT_LE(n, 10);
  }
}

TEST(Crusher, TowerLevelsAndTheRoofThatLetsRaysThrough) {
  Built b("crusher", true);
  PhysicsWorld& pw = b.physics();
  struct Probe {
    Vec3 at;
    float top;
  };
  const Probe probes[] = {
      {{2.0f, 12, -1.0f}, 5.6f},    // second deck, through the tower roof at 8.6
      {{0, 12, 0}, 7.0f},           // block on the second deck
      {{-2.0f, 12, 3.0f}, 3.2f},    // upper ramp, 0.8 m up its run
      {{3.0f, 4, -3.0f}, 2.8f},     // first deck beside the mirrored upper ramp's foot
      {{-3.4f, 12, -2.95f}, 5.6f},  // mirrored landing
  };
  for (const Probe& p : probes) {
    auto hit = pw.intersect_ray(p.at, p.at - Vec3(0, 20, 0), G::L_WORLD);
    ASSERT_TRUE(hit.has_value());
    EXPECT_NEAR(hit->position.y, p.top, 1e-3f) << p.at.x << " " << p.at.z;
  }
  // A standing body fits on the second deck and on the first deck under it.
  EXPECT_FALSE(pw.overlaps(body_shape(), standing({-3.0f, 5.7f, 1.0f}), G::L_WORLD));
  EXPECT_FALSE(pw.overlaps(body_shape(), standing({2.0f, 2.9f, -1.0f}), G::L_WORLD));
}

TEST(Crusher, DoorGapAndTheTightestSpawn) {
  Built b("crusher", true);
  PhysicsWorld& pw = b.physics();
  // 1.25 m between the north wall and the mirrored dirt heap.
  auto heap = pw.intersect_ray({14.5f, 0.5f, -18.9f}, {14.5f, 0.5f, -10.0f}, G::L_WORLD);
  ASSERT_TRUE(heap.has_value());
  EXPECT_NEAR(heap->position.z, -17.75f, 1e-3f);
  for (float x : {12.25f, 16.75f}) {
    auto edge = pw.intersect_ray({x + (x < 14.5f ? -1.0f : 1.0f), 0.5f, -15.5f}, {14.5f, 0.5f, -15.5f}, G::L_WORLD);
    ASSERT_TRUE(edge.has_value());
    EXPECT_NEAR(edge->position.x, x, 1e-3f);
  }
  // Spawn 7 clears the south-west heap by 0.19 m, and not by much more (the
  // grown bodies are lifted clear of the ground).
  const Vec3 p = *b.map->spawn_point(7) + Vec3(0.0f, 0.1f, 0.0f);
  const ConvexShape body = body_shape();
  EXPECT_FALSE(pw.overlaps(body.grown(0.18f), standing(p), G::L_WORLD));
  EXPECT_TRUE(pw.overlaps(body.grown(0.2f), standing(p), G::L_WORLD));
}

}  // namespace
}  // namespace quorl

namespace quorl {
namespace {

TEST(ArenaMinimapSize, FourPixelsPerMetreOfTheBounds) {
  struct Row {
    const char* id;
    int width, height;
  };
  const Row rows[] = {{"freight", 256, 192}, {"checkpoint", 216, 128}, {"rooftop", 120, 104},
                      {"crusher", 152, 152}, {"junction", 272, 192},   {"ferry", 264, 80}};
  for (const Row& r : rows) {
    Built b(r.id, false);
    ASSERT_NE(b.map->minimap_tex, nullptr) << r.id;
    EXPECT_EQ(b.map->minimap_tex->width(), r.width) << r.id;
    EXPECT_EQ(b.map->minimap_tex->height(), r.height) << r.id;
  }
}

}  // namespace
}  // namespace quorl
