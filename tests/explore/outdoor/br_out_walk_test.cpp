// Standing and walking on outdoor collision: the arrival points, the castle
// ramp and the courtyard doors, with an actor's body in a real physics world
// built from the chunks' boxes and height fields.
#include "core/actor/actor_fixture.h"
#include "explore/outdoor/br_out_fixture.h"

#include <cmath>
#include <memory>
#include <vector>

namespace quorl::test {
namespace {

// The chunk's collision as the driver loads it: one body of boxes and the
// height field centred on the chunk.
void add_chunk(PhysicsWorld& pw, const BrChunkData& d) {
  std::vector<BoxPart> boxes;
  for (const BrShape& s : d.shapes) boxes.push_back({s.xf, s.size});
  if (!boxes.empty()) ASSERT_NE(pw.add_boxes(boxes), NO_BODY);
  if (d.hmap.empty()) return;
  const float half = float(d.hmap.m - 1) / 2.0f;
  HeightField f;
  f.width = f.depth = d.hmap.m;
  f.cell = 1.0f;
  f.origin = d.hmap.centre - Vec3(half, 0.0f, half);
  f.heights = d.hmap.heights;
  ASSERT_NE(pw.add_height_field(f), NO_BODY);
}

// The arrival chunk (and the landmark) of a level in the world.
void load(PhysicsWorld& pw, const std::string& id, const std::vector<BrKey>& keys) {
  if (cat().find(id)->landmark) add_chunk(pw, make(id).landmark());
  for (const BrKey k : keys) add_chunk(pw, make(id).gen(k));
}

BrKey key_of(const std::string& id, const Vec3& p) {
  const double size = make(id).chunk_size();
  return {int(std::floor(p.x / size)), int(std::floor(p.z / size))};
}

class BrOutWalk : public ActorWorld {
 protected:
  PhysicsWorld& pw() { return PhysicsWorld::of(*world); }

  // Walks with the yaw held until `done` or the time runs out; true when done.
  template <class F>
  bool walk(Actor* a, float yaw, float seconds, F done, bool sprint = false) {
    a->yaw = yaw;
    a->c_move = {0.0f, 1.0f};
    a->c_sprint = sprint;
    for (int i = 0; i < int(seconds * 60.0f); ++i) {
      run(a, 1);
      if (done(a->feet())) return true;
    }
    return false;
  }
};

}  // namespace

TEST_F(BrOutWalk, ArrivalPointsStandOnCollision) {
  struct Case {
    const char* id;
    Vec3 at;  // y above the base height
  };
  for (const Case& c : {Case{"7", {4.6f, -0.5f, 6.0f}}, Case{"9", {3.0f, 0.2f, 18.0f}}, Case{"10", {12.0f, 0.2f, 2.0f}},
                        Case{"94", {0.0f, 0.2f, 8.0f}}, Case{"188", {6.0f, 0.1f, 10.0f}},
                        Case{"974", {3.0f, 0.1f, 3.6f}}}) {
    SCOPED_TRACE(c.id);
    TearDown();
    SetUp();
    const Vec3 p = c.at + Vec3(0.0f, B, 0.0f);
    const bool streamed = c.id != std::string("188") && c.id != std::string("974");
    load(pw(), c.id, streamed ? std::vector<BrKey>{key_of(c.id, p)} : std::vector<BrKey>{});
    const std::optional<RayHit> hit = pw().intersect_ray(p + Vec3(0.0f, 1.0f, 0.0f), p - Vec3(0.0f, 2.0f, 0.0f));
    ASSERT_TRUE(hit.has_value());
    EXPECT_LE(hit->position.y, p.y + 1e-3f);
    EXPECT_GE(hit->position.y, p.y - 0.5f);
  }
}

TEST_F(BrOutWalk, UpTheCastleRampOntoTheCastleFloor) {
  // the ramp's chunks from the village edge to the castle, and the castle
  for (int ky = -6; ky <= -1; ++ky) load(pw(), "94", {{-1, ky}});
  add_chunk(pw(), make("94").landmark());
  Actor* a = add_actor(Actor::Ctl::BOT, {-24.0f, B + 1.0f, -50.0f}, 0.0f);
  run(a, 30);
  ASSERT_TRUE(a->grounded);
  const bool arrived = walk(a, 0.0f, 60.0f, [](const Vec3& f) { return f.z < -243.0f; }, true);
  EXPECT_TRUE(arrived) << "stopped at z " << a->feet().z << " y " << a->feet().y - B;
  run(a, 10);
  EXPECT_NEAR(a->feet().y, B + 62.0f, 0.3f);
  EXPECT_NEAR(a->feet().x, -24.0f, 1.0f);
}

TEST_F(BrOutWalk, ThroughBothCourtyardDoorsAndNotThroughTheWall) {
  struct Case {
    const char* what;
    Vec3 from;
    float yaw;
    bool along_z;  // walks toward -z, else toward +x
    float past;    // the corridor beyond the wall
    bool through;
  };
  const float half_pi = 1.5707963f;
  for (const Case& c : {Case{"door at (-9, -21)", {-9.0f, 0.0f, -18.0f}, 0.0f, true, -22.7f, true},
                        Case{"door at (23, 6)", {20.0f, 0.0f, 6.0f}, -half_pi, false, 24.7f, true},
                        Case{"wall at z -21", {-5.0f, 0.0f, -18.0f}, 0.0f, true, -22.7f, false},
                        Case{"wall at x 23", {20.0f, 0.0f, 0.0f}, -half_pi, false, 24.7f, false}}) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    add_chunk(pw(), make("188").landmark());
    Actor* a = add_actor(Actor::Ctl::BOT, c.from + Vec3(0.0f, B + 0.1f, 0.0f), c.yaw);
    run(a, 20);
    ASSERT_TRUE(a->grounded);
    const bool passed = walk(a, c.yaw, 6.0f, [&](const Vec3& f) { return c.along_z ? f.z < c.past : f.x > c.past; });
    EXPECT_EQ(passed, c.through) << "feet at " << a->feet().x << ", " << a->feet().z;
    EXPECT_NEAR(a->feet().y, B, 0.05f);
  }
}

TEST_F(BrOutWalk, WallsStandWhereTheHazardsAndPointsExpectThem) {
  // Rays at chest height from inside; the hit is the wall's inner face.
  struct Case {
    const char* id;
    Vec3 from, to;
    float want;  // x or z of the face, whichever the ray runs along
  };
  const Case cases[] = {
      {"188", {0, 1, 0}, {40, 1, 0}, 22.75f},     {"188", {0, 1, 0}, {-40, 1, 0}, -22.75f},
      {"188", {0, 1, 0}, {0, 1, 40}, 20.75f},     {"188", {0, 1, 0}, {0, 1, -40}, -20.75f},
      {"188", {0, 1, -16.5f}, {40, 1, -16.5f}, 12.0f},  // the tall block x 12 .. 23
      {"188", {-10, 1, 12}, {-40, 1, 12}, -16.0f},      // the tall block x -23 .. -16
      {"974", {7, 1, 5.7f}, {-5, 1, 5.7f}, 0.1f},       // the flat's outer walls, 0.2 thick
      {"974", {7, 1, 5.7f}, {20, 1, 5.7f}, 13.9f},
      {"94", {-10, 63, -278}, {-10, 63, -300}, -287.5f},  // the castle's back wall, 1 m thick
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.id << " toward " << c.to.x << ", " << c.to.z);
    TearDown();
    SetUp();
    add_chunk(pw(), make(c.id).landmark());
    const Vec3 base(0.0f, B, 0.0f);
    const std::optional<RayHit> hit = pw().intersect_ray(c.from + base, c.to + base);
    ASSERT_TRUE(hit.has_value());
    const bool along_x = std::abs(c.to.x - c.from.x) > std::abs(c.to.z - c.from.z);
    EXPECT_NEAR(along_x ? hit->position.x : hit->position.z, c.want, 1e-3f);
  }
}

}  // namespace quorl::test
