// Walks through the city's subway and elevated stations with an actor's body
// on the chunks' own collision, stepped like the game steps it.
#include "core/actor/actor.h"
#include "engine/physics/physics_world.h"
#include "engine/scene/world3d.h"
#include "explore/levels/br_catalogue.h"
#include "explore/outdoor/br_out.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace quorl;

namespace {

constexpr double B = BrBuild::BASE_Y;
constexpr float DT = 1.0f / 60.0f;
constexpr float SPEED = 4.0f;

const BrCatalogue& cat() {
  static const BrCatalogue c;
  return c;
}

// The collision of some chunks of a level in a real physics world.
struct Collision {
  World3D world;

  Collision() = default;
  Collision(const char* id, std::initializer_list<BrKey> keys) {
    auto l = std::make_shared<const BrLevel>(*cat().find(id));
    auto lmap = BrLightMap::make(*l, cat().index_of(id), 1);
    for (BrKey k : keys) add(BrOut(l, lmap).gen(k));
  }

  void add(const BrChunkData& d) {
    PhysicsWorld& pw = PhysicsWorld::of(world);
    std::vector<BoxPart> boxes;
    for (const BrShape& s : d.shapes) boxes.push_back({s.xf, s.size});
    if (!boxes.empty()) {
      ASSERT_NE(pw.add_boxes(boxes), NO_BODY);
    }
    if (!d.hmap.empty()) {
      const float half = 0.5f * float(d.hmap.m - 1);
      HeightField f{d.hmap.m, d.hmap.m, 1.0f, d.hmap.centre - Vec3(half, 0.0f, half), d.hmap.heights};
      ASSERT_NE(pw.add_height_field(f), NO_BODY);
    }
  }

  // The height of the first collision below p, or nothing within `depth`.
  std::optional<float> floor_below(const Vec3& p, float depth = 30.0f) const {
    const PhysicsWorld* pw = PhysicsWorld::find(&world);
    auto hit = pw->intersect_ray(p, p - Vec3(0.0f, depth, 0.0f));
    if (!hit) return std::nullopt;
    return hit->position.y;
  }
};

// An actor's body walking at a steady pace under gravity.
struct Walker {
  Actor* body;

  Walker(Collision& c, const Vec3& feet) : body(c.world.make_child<Actor>()) {
    body->set_position(feet);
    body->set_on_floor(true);
  }

  Vec3 at() const { return body->global_position(); }
  float y() const { return at().y - float(B); }

  // Walks along dir until the test holds or the time runs out; true when it held.
  template <typename Until>
  bool walk(const Vec3& dir, float max_s, Until until) {
    for (int i = 0; i < int(max_s / DT); ++i) {
      if (until(at())) return true;
      Vec3 v = body->velocity();
      v.x = dir.x * SPEED;
      v.z = dir.z * SPEED;
      v.y -= Actor::GRAVITY * DT;
      body->move_and_slide(v, DT);
    }
    return until(at());
  }
  // Stands still until it has settled on something.
  void settle() {
    walk(Vec3(0.0f), 1.0f, [](const Vec3&) { return false; });
  }
};

const Vec3 EAST{1, 0, 0}, WEST{-1, 0, 0}, SOUTH{0, 0, 1}, NORTH{0, 0, -1};

}  // namespace

TEST(BrTransitWalk, DownTheSubwayStairsToThePlatformAndTheTracks) {
  // Chunk (0, 3): origin (0, 144).
  Collision c("11", {{0, 3}, {-1, 3}, {1, 3}});
  const float oz = 144.0f;
  Walker w(c, Vec3(9.8f, float(B) + 0.05f, oz + 28.0f));
  w.settle();
  EXPECT_NEAR(w.y(), 0.0f, 0.05f) << "on the street";

  ASSERT_TRUE(w.walk(EAST, 8, [](const Vec3& p) { return p.x > 19.5f; })) << w.at().x;
  w.settle();
  EXPECT_NEAR(w.y(), -4.0f, 0.1f) << "first flight down to the upper landing";

  ASSERT_TRUE(w.walk(SOUTH, 3, [&](const Vec3& p) { return p.z > oz + 30.0f; })) << w.at().z - oz;
  ASSERT_TRUE(w.walk(WEST, 8, [](const Vec3& p) { return p.x < 10.6f; })) << w.at().x;
  w.settle();
  EXPECT_NEAR(w.y(), -8.0f, 0.1f) << "second flight down to the lower landing";

  ASSERT_TRUE(w.walk(SOUTH, 5, [&](const Vec3& p) { return p.z > oz + 33.0f; })) << w.at().z - oz;
  w.settle();
  EXPECT_NEAR(w.y(), -8.0f, 0.1f) << "through the passage onto the platform";

  ASSERT_TRUE(w.walk(SOUTH, 5, [&](const Vec3& p) { return p.z > oz + 36.0f; })) << w.at().z - oz;
  w.settle();
  EXPECT_NEAR(w.y(), -9.0f, 0.1f) << "off the edge onto the track bed";
  // along the tunnel into the next chunk
  ASSERT_TRUE(w.walk(EAST, 12, [](const Vec3& p) { return p.x > 52.0f; })) << w.at().x;
  EXPECT_NEAR(w.y(), -9.0f, 0.1f);
}

TEST(BrTransitWalk, UpTheElevatedStairsToThePlatformAndDownOntoTheDeck) {
  // Chunk (0, 1): origin (0, 48).
  Collision c("11", {{0, 1}, {1, 1}, {0, 0}});
  const float oz = 48.0f;
  Walker w(c, Vec3(12.8f, float(B) + 0.05f, oz + 4.4f));
  w.settle();
  EXPECT_NEAR(w.y(), 0.0f, 0.05f) << "on the street";

  ASSERT_TRUE(w.walk(EAST, 9, [](const Vec3& p) { return p.x > 33.0f; })) << w.at().x << " " << w.y();
  w.settle();
  EXPECT_NEAR(w.y(), 7.9f, 0.1f) << "up the stairs onto the platform";

  ASSERT_TRUE(w.walk(NORTH, 1.6f, [&](const Vec3& p) { return p.z < oz + 1.5f; })) << w.at().z - oz;
  w.settle();
  EXPECT_NEAR(w.y(), 7.0f, 0.1f) << "through the parapet's opening down onto the deck";

  ASSERT_TRUE(w.walk(EAST, 10, [](const Vec3& p) { return p.x > 60.0f; })) << w.at().x;
  EXPECT_NEAR(w.y(), 7.0f, 0.1f) << "along the viaduct into the next chunk";
}

TEST(BrTransitWalk, TheStreetHoleOpensOntoTheFirstFlight) {
  Collision c("11", {{0, 3}});
  const float oz = 144.0f;
  // Over the hole only the flight's own ramp is met: 2 m down at a third of the way.
  const std::optional<float> y = c.floor_below(Vec3(15.0f, float(B) + 1.0f, oz + 28.0f));
  ASSERT_TRUE(y.has_value());
  EXPECT_NEAR(*y - float(B), -2.0f, 0.02f);
  // Beside the hole the street holds.
  EXPECT_NEAR(*c.floor_below(Vec3(9.8f, float(B) + 1.0f, oz + 28.0f)) - float(B), 0.0f, 1e-3f);
}

TEST(BrTransitWalk, ArrivalPointAndViewpointsStandOnCollision) {
  struct Case {
    const char* id;
    const char* what;
    Vec3 at;  // height above the base height
  };
  const Case cases[] = {
      {"11", "arrival", {2.5f, 0.2f, 2.5f}},
      {"11", "city", {60, 0.4f, 50}},
      {"11", "subway_in", {5.5f, 0.2f, 173}},
      {"11", "subway_stairs", {12.2f, -0.3f, 172}},
      {"11", "subway", {3, -7.9f, 177.5f}},
      {"11", "subway_line", {52, -7.9f, 177}},
      {"11", "rail", {4, 0.2f, 53.5f}},
      {"11", "rail_platform", {45, 8, 52.4f}},
  };
  for (const Case& k : cases) {
    auto l = std::make_shared<const BrLevel>(*cat().find(k.id));
    const double size = BrOut(l, nullptr).chunk_size();
    const Vec3 p = k.at + Vec3(0.0f, float(B), 0.0f);
    const BrKey key{int(std::floor(p.x / size)), int(std::floor(p.z / size))};
    Collision c(k.id, {key});
    const std::optional<float> y = c.floor_below(p + Vec3(0.0f, 1.0f, 0.0f), 1.5f);
    ASSERT_TRUE(y.has_value()) << k.id << " " << k.what;
    EXPECT_LE(p.y - *y, 0.5f) << k.id << " " << k.what;
    EXPECT_GE(p.y - *y, -1e-3f) << k.id << " " << k.what;
  }
}

TEST(BrTransitWalk, ATerrainsColliderMeetsItsMeshAtEveryVertex) {
  auto l = std::make_shared<const BrLevel>(*cat().find("7"));
  BrOut o(l, nullptr);
  auto hf = [](double x, double z) { return B - 5 + 3 * std::sin(x * 0.3) + 2 * std::cos(z * 0.17); };
  o.terrain("sea", 40, -80, 40, 20, hf);
  Collision c;
  c.add(o.out);
  for (const Vec3& v : o.out.surf.at("sea").v) {
    // stay off the outer edge, where the ray could slip past the field
    if (v.x < 40.5f || v.x > 79.5f || v.z < -79.5f || v.z > -40.5f) continue;
    const std::optional<float> y = c.floor_below(v + Vec3(0.0f, 2.0f, 0.0f), 4.0f);
    ASSERT_TRUE(y.has_value()) << v.x << "," << v.z;
    ASSERT_NEAR(*y, v.y, 1e-3f) << v.x << "," << v.z;
  }
}
