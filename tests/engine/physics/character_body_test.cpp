#include "engine/physics/character_body.h"

#include "engine/physics/physics_world.h"
#include "engine/scene/world3d.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

namespace quorl {
namespace {

constexpr float DT = 1.0f / 60.0f;
constexpr float GRAVITY = 22.0f;
constexpr float MARGIN = 0.02f;

BoxPart box_at(const Vec3& centre, const Vec3& size, const Basis& basis = {}) { return {Transform(basis, centre), size}; }

// A slab whose top face runs from a to b (rising along x), as arenas build ramps.
BoxPart ramp(const Vec3& a, const Vec3& b, float width) {
  Vec3 d = b - a;
  float angle = std::atan2(d.y, d.x);
  Basis basis = Basis::from_axis_angle(Vec3(0, 0, 1), angle);
  float length = glm::length(d) + 0.12f;
  return box_at((a + b) * 0.5f - basis.xform(Vec3(0, 0.1f, 0)), Vec3(length, 0.2f, width), basis);
}

BoxPart floor_box(float top = 0.0f, float x0 = -20.0f, float x1 = 20.0f) {
  return box_at({0.5f * (x0 + x1), top - 0.5f, 0}, {x1 - x0, 1, 40});
}

// A world with the given boxes and one body set up as an actor's.
struct Scene {
  World3D world;
  CharacterBody* body = nullptr;

  explicit Scene(const std::vector<BoxPart>& boxes, const Vec3& feet = {0, 0.02f, 0}) {
    PhysicsWorld::of(world).add_boxes(boxes);
    body = world.make_child<CharacterBody>();
    body->set_shape(ConvexShape::capsule(0.36f, 1.8f));
    body->set_floor_max_angle(deg_to_rad(48.0f));
    body->set_floor_snap_length(0.35f);
    body->set_safe_margin(MARGIN);
    body->set_collision_mask(1);
    body->set_position(feet);
    body->set_on_floor(true);
  }

  // One actor-like step: gravity, then the move.
  void walk(Vec3 horizontal, int steps) {
    for (int i = 0; i < steps; ++i) {
      Vec3 v = body->velocity();
      v.x = horizontal.x;
      v.z = horizontal.z;
      v.y -= GRAVITY * DT;
      body->move_and_slide(v, DT);
    }
  }
  Vec3 feet() const { return body->position(); }
};

TEST(CharacterBodyFloor, LandsFromAFallOnTheFloor) {
  Scene s({floor_box()}, {0, 3, 0});
  s.body->set_on_floor(false);
  int landed_at = -1;
  for (int i = 0; i < 120 && landed_at < 0; ++i) {
    s.walk({0, 0, 0}, 1);
    if (s.body->is_on_floor()) landed_at = i;
  }
  ASSERT_GE(landed_at, 0);
  EXPECT_NEAR(s.feet().y, MARGIN, 2e-3f);
  EXPECT_EQ(s.body->velocity().y, 0.0f);
  EXPECT_NEAR(s.body->floor_normal().y, 1.0f, 1e-4f);
  EXPECT_FALSE(s.body->is_on_wall());
  // resting: stays on the floor, does not sink or creep
  Vec3 rest = s.feet();
  s.walk({0, 0, 0}, 60);
  EXPECT_TRUE(s.body->is_on_floor());
  EXPECT_NEAR(s.feet().y, rest.y, 1e-4f);
  EXPECT_EQ(s.feet().x, rest.x);
}

TEST(CharacterBodySlope, ClimbsARampWithinTheFloorAngle) {
  // 30 degrees, from x = 1 up to x = 1 + 8 cos 30
  const float angle = deg_to_rad(30.0f);
  Vec3 a(1, 0, 0), b(1 + 8 * std::cos(angle), 8 * std::sin(angle), 0);
  Scene s({floor_box(), ramp(a, b, 4)});
  for (int i = 0; i < 60; ++i) {
    s.walk({5.5f, 0, 0}, 1);
    ASSERT_TRUE(s.body->is_on_floor()) << "step " << i;
    ASSERT_LE(s.body->velocity().y, 0.0f);  // no launch off the top later
  }
  Vec3 p = s.feet();
  ASSERT_GT(p.x, 2.5f);
  ASSERT_LT(p.x, b.x - 0.5f);
  EXPECT_TRUE(s.body->is_on_floor());
  EXPECT_NEAR(s.body->floor_normal().y, std::cos(angle), 1e-3f);
  // standing on the slope: the capsule's bottom touches the slope near its axis
  float surface = (p.x - 1.0f) * std::tan(angle);
  EXPECT_GT(p.y, surface - 0.05f);
  EXPECT_LT(p.y, surface + 0.15f);
  // no creeping down when standing still on it
  s.walk({0, 0, 0}, 10);
  Vec3 rest = s.feet();
  s.walk({0, 0, 0}, 60);
  EXPECT_TRUE(s.body->is_on_floor());
  EXPECT_NEAR(s.feet().x, rest.x, 1e-4f);
  EXPECT_NEAR(s.feet().y, rest.y, 1e-4f);
}

TEST(CharacterBodySlope, StopsAtASlopeSteeperThanTheFloorAngle) {
  const float angle = deg_to_rad(60.0f);
  Vec3 a(1, 0, 0), b(1 + 6 * std::cos(angle), 6 * std::sin(angle), 0);
  Scene s({floor_box(), ramp(a, b, 4)});
  float highest = 0.0f;
  for (int i = 0; i < 120; ++i) {
    s.walk({5.5f, 0, 0}, 1);
    highest = std::max(highest, s.feet().y);
  }
  EXPECT_LT(highest, 0.25f);     // never walks up it
  EXPECT_LT(s.feet().x, 1.0f);   // held at its foot
  EXPECT_TRUE(s.body->is_on_floor());
  // dropped onto the steep face, the body slides down it and off
  Scene d({floor_box(), ramp(a, b, 4)}, {3.0f, 4.0f, 0});
  d.body->set_on_floor(false);
  for (int i = 0; i < 120; ++i) d.body->move_and_slide(d.body->velocity() - Vec3(0, GRAVITY * DT, 0), DT);
  EXPECT_LT(d.feet().x, 1.0f);
  EXPECT_NEAR(d.feet().y, MARGIN, 0.01f);
}

TEST(CharacterBodyWall, SlidesAlongAWallKeepingTheTangentialSpeed) {
  Scene s({floor_box(), box_at({3, 2, 0}, {1, 4, 40})});  // face at x = 2.5
  s.walk({4, 0, -3}, 60);
  EXPECT_TRUE(s.body->is_on_wall());
  EXPECT_TRUE(s.body->is_on_floor());
  EXPECT_NEAR(s.body->wall_normal().x, -1.0f, 1e-3f);
  Vec3 v = s.body->velocity();
  EXPECT_NEAR(v.x, 0.0f, 2e-3f);
  EXPECT_NEAR(v.z, -3.0f, 2e-3f);
  EXPECT_NEAR(s.feet().z, -3.0f, 0.02f);  // one second of full tangential speed
  EXPECT_NEAR(s.feet().x, 2.5f - 0.36f - MARGIN, 2e-3f);
}

TEST(CharacterBodySnap, FollowsASmallStepDown) {
  // upper floor x < 2, lower floor 0.25 m down beyond
  Scene s({floor_box(0.0f, -20, 2), floor_box(-0.25f, 2, 20)});
  for (int i = 0; i < 60; ++i) {
    s.walk({5, 0, 0}, 1);
    ASSERT_TRUE(s.body->is_on_floor()) << "step " << i << " x " << s.feet().x;
  }
  EXPECT_GT(s.feet().x, 4.0f);
  EXPECT_NEAR(s.feet().y, -0.25f + MARGIN, 2e-3f);
}

// A floating body flies level off a step without snapping down to the lower
// floor, and flying into a floor slides along it without landing on it.
TEST(CharacterBodyFloating, MeetsNoFloorAndNeverSnaps) {
  Scene s({floor_box(0.0f, -20, 2), floor_box(-0.25f, 2, 20)});
  s.body->set_floating(true);
  EXPECT_FALSE(s.body->is_on_floor());
  for (int i = 0; i < 60; ++i) s.body->move_and_slide({5, 0, 0}, DT);
  EXPECT_GT(s.feet().x, 4.0f);
  EXPECT_NEAR(s.feet().y, 0.02f, 1e-4f);
  for (int i = 0; i < 30; ++i) {
    Vec3 v = s.body->move_and_slide({2, -3, 0}, DT);
    ASSERT_FALSE(s.body->is_on_floor());
    if (s.body->is_on_wall()) EXPECT_NEAR(v.y, 0.0f, 1e-4f);
  }
  EXPECT_GE(s.feet().y, -0.25f);
  EXPECT_TRUE(s.body->is_on_wall());
  // the same start without floating snaps down to the lower floor
  Scene w({floor_box(0.0f, -20, 2), floor_box(-0.25f, 2, 20)});
  for (int i = 0; i < 60; ++i) w.body->move_and_slide({5, 0, 0}, DT);
  EXPECT_NEAR(w.feet().y, -0.25f + MARGIN, 2e-3f);
}

TEST(CharacterBodySnap, DoesNotSnapOffALedgeTallerThanTheSnapLength) {
  Scene s({floor_box(0.0f, -20, 2), floor_box(-1.0f, 2, 20)});
  bool left_floor = false;
  for (int i = 0; i < 90; ++i) {
    s.walk({5, 0, 0}, 1);
    if (!s.body->is_on_floor()) left_floor = true;
    // never pulled down faster than gravity allows
    ASSERT_GT(s.body->last_motion().y, -0.5f);
  }
  EXPECT_TRUE(left_floor);
  EXPECT_TRUE(s.body->is_on_floor());
  EXPECT_NEAR(s.feet().y, -1.0f + MARGIN, 2e-3f);
}

TEST(CharacterBodyFloor, AJumpLeavesTheFloorAndRisesFreely) {
  Scene s({floor_box()});
  s.walk({0, 0, 0}, 10);
  float rest = s.feet().y;
  Vec3 v = s.body->velocity();
  v.y = 6.7f;
  float top = rest;
  for (int i = 0; i < 40; ++i) {
    v.y -= GRAVITY * DT;
    v = s.body->move_and_slide(v, DT);
    top = std::max(top, s.feet().y);
    if (i == 0) {
      EXPECT_FALSE(s.body->is_on_floor());  // no snap while moving up
    }
  }
  EXPECT_NEAR(top - rest, 0.965f, 2e-3f);
  EXPECT_TRUE(s.body->is_on_floor());
}

TEST(CharacterBodyCeiling, AJumpStopsAgainstALowCeiling) {
  Scene s({floor_box(), box_at({0, 2.5f, 0}, {10, 1, 10})});  // ceiling underside at 2.0
  Vec3 v = s.body->move_and_slide({0, 8, 0}, DT);
  bool hit = false;
  for (int i = 0; i < 30 && !hit; ++i) {
    v.y -= GRAVITY * DT;
    v = s.body->move_and_slide(v, DT);
    hit = s.body->is_on_ceiling();
  }
  ASSERT_TRUE(hit);
  EXPECT_LE(s.body->velocity().y, 0.0f);
  EXPECT_NEAR(s.feet().y + 1.8f, 2.0f - MARGIN, 2e-3f);
}

TEST(CharacterBodyInput, NonFiniteInputNeverYieldsANonFinitePosition) {
  Scene s({floor_box(), box_at({3, 2, 0}, {1, 4, 40})});
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  s.walk({0, 0, 0}, 5);
  Vec3 before = s.feet();
  struct Case {
    Vec3 v;
    float dt;
  } cases[] = {{{nan, 0, 0}, DT}, {{0, inf, 0}, DT}, {{-inf, nan, inf}, DT},
               {{1, 0, 0}, nan}, {{1, 0, 0}, inf}, {{1, 0, 0}, -1.0f}, {{1e30f, 0, 0}, DT}};
  for (const Case& c : cases) {
    Vec3 out = s.body->move_and_slide(c.v, c.dt);
    ASSERT_TRUE(is_finite(s.feet()));
    ASSERT_TRUE(is_finite(out));
  }
  EXPECT_EQ(s.feet().y, before.y);
  EXPECT_LT(s.feet().x, 2.5f);  // the huge velocity was stopped by the wall
}

TEST(CharacterBodyShape, StanceSwapKeepsTheFeetAndMovesTheCentre) {
  Scene s({floor_box(), box_at({0, 2.3f, 0}, {4, 1, 4})});  // ceiling at 1.8 m
  s.body->set_shape(ConvexShape::capsule(0.36f, 1.15f));
  s.body->set_collision_layer(2);
  s.walk({0, 0, 0}, 3);
  Vec3 feet = s.feet();
  EXPECT_NEAR(s.body->shape_transform().origin.y, feet.y + 0.575f, 1e-6f);
  PhysicsWorld* pw = s.body->physics();
  ASSERT_NE(pw, nullptr);
  ConvexShape stand = ConvexShape::capsule(0.36f, 1.8f);
  ConvexShape crouch = ConvexShape::capsule(0.36f, 1.15f);
  const BodyId self[] = {s.body->body_id()};
  auto room = [&](const ConvexShape& c, uint32_t mask, std::span<const BodyId> ex) {
    return !pw->overlaps(c, Transform(feet + Vec3(0, 0.5f * c.height() + 0.03f, 0)), mask, ex);
  };
  EXPECT_FALSE(room(stand, 1, self));   // head in the ceiling
  EXPECT_TRUE(room(crouch, 1, self));
  EXPECT_FALSE(room(crouch, 3, {}));    // its own body is found on layer 2 ...
  EXPECT_TRUE(room(crouch, 3, self));   // ... unless excluded
  // the prone capsule is a sphere standing on the feet
  s.body->set_shape(ConvexShape::capsule(0.36f, 0.72f));
  EXPECT_EQ(s.body->shape().kind(), ConvexShape::Kind::SPHERE);
  EXPECT_NEAR(s.body->shape_transform().origin.y, feet.y + 0.36f, 1e-6f);
  EXPECT_EQ(s.feet(), feet);
}

// A scripted run over a floor, a wall, a ramp and a step: walking, turning,
// jumping, stance swaps.
struct Run {
  struct State {
    Vec3 feet, vel;
    bool floor;
    ConvexShape shape;
  };
  static std::vector<BoxPart> layout() {
    const float angle = deg_to_rad(25.0f);
    return {floor_box(), box_at({6, 1.5f, 0}, {1, 3, 12}), ramp({-2, 0, 4}, {-2 - 5 * std::cos(angle), 5 * std::sin(angle), 4}, 3),
            box_at({0, 0.15f, -4}, {3, 0.3f, 3}), box_at({-3, 2.4f, -4}, {2, 0.4f, 2})};
  }
  static void step(CharacterBody& b, int i) {
    static const ConvexShape stand = ConvexShape::capsule(0.36f, 1.8f);
    static const ConvexShape crouch = ConvexShape::capsule(0.36f, 1.15f);
    float yaw = 0.021f * static_cast<float>(i);
    Vec3 v = b.velocity();
    Vec3 wish = yaw_dir(yaw) * (i % 97 < 80 ? 6.0f : 2.0f);
    v.x = wish.x;
    v.z = wish.z;
    if (i % 45 == 0 && b.is_on_floor()) v.y = 6.7f;
    if (i % 70 == 10) b.set_shape(crouch);
    if (i % 70 == 40) b.set_shape(stand);
    v.y -= GRAVITY * DT;
    b.move_and_slide(v, DT);
  }
  static bool same(const State& a, const State& b) {
    return std::memcmp(&a.feet, &b.feet, sizeof(Vec3)) == 0 && std::memcmp(&a.vel, &b.vel, sizeof(Vec3)) == 0 &&
           a.floor == b.floor;
  }
};

TEST(CharacterBodyDeterminism, TwoWorldsGiveBitEqualRuns) {
  Scene a(Run::layout(), {0, 0.02f, 0});
  Scene b(Run::layout(), {0, 0.02f, 0});
  // a third body that only shares the world with the first: it must not disturb it
  auto* other = a.world.make_child<CharacterBody>();
  other->set_position({3, 0.02f, 3});
  bool moved_vertically = false, touched_wall = false;
  for (int i = 0; i < 300; ++i) {
    Run::step(*a.body, i);
    other->move_and_slide({1, -1, 0}, DT);
    Run::step(*b.body, i);
    touched_wall |= a.body->is_on_wall();
    moved_vertically |= a.feet().y > 0.5f;
    ASSERT_TRUE(Run::same({a.feet(), a.body->velocity(), a.body->is_on_floor(), {}},
                          {b.feet(), b.body->velocity(), b.body->is_on_floor(), {}}))
        << "step " << i;
  }
  EXPECT_TRUE(touched_wall);
  EXPECT_TRUE(moved_vertically);
}

TEST(CharacterBodyDeterminism, ReplayFromASavedStateRepeatsTheRun) {
  Scene s(Run::layout(), {0, 0.02f, 0});
  for (int i = 0; i < 150; ++i) Run::step(*s.body, i);
  Run::State saved{s.feet(), s.body->velocity(), s.body->is_on_floor(), s.body->shape()};
  std::vector<Run::State> live;
  for (int i = 150; i < 300; ++i) {
    Run::step(*s.body, i);
    live.push_back({s.feet(), s.body->velocity(), s.body->is_on_floor(), {}});
  }
  // rewind and replay, as a client does after a correction
  s.body->set_position(saved.feet);
  s.body->set_velocity(saved.vel);
  s.body->set_on_floor(saved.floor);
  s.body->set_shape(saved.shape);
  for (int i = 150; i < 300; ++i) {
    Run::step(*s.body, i);
    ASSERT_TRUE(Run::same(live[static_cast<size_t>(i - 150)], {s.feet(), s.body->velocity(), s.body->is_on_floor(), {}}))
        << "step " << i;
  }
}

TEST(CharacterBodyWorld, MovesFreelyOutsideAWorldAndLeavesItsWorldClean) {
  CharacterBody loose;
  loose.move_and_slide({1, -10, 0}, 1.0f);
  EXPECT_EQ(loose.position(), Vec3(1, -10, 0));
  EXPECT_FALSE(loose.is_on_floor());
  World3D world;
  PhysicsWorld& pw = PhysicsWorld::of(world);
  EXPECT_EQ(&PhysicsWorld::of(world), &pw);
  EXPECT_EQ(PhysicsWorld::find(&world), &pw);
  auto* body = world.make_child<CharacterBody>();
  body->move_and_slide({0, 0, 0}, DT);
  EXPECT_TRUE(pw.has_body(body->body_id()));
  BodyId id = body->body_id();
  world.remove_child(body);  // the detached body is discarded here
  EXPECT_FALSE(pw.has_body(id));
}

}  // namespace
}  // namespace quorl
