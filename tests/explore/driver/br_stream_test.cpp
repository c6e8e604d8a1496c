// Chunk streaming: the squares kept around the players, the order and number
// of tasks, late and failed hand-backs, shifting levels, the landmark, the
// lamps' flicker and the falling panels.
#include "driver_fixture.h"

#include "engine/physics/physics_world.h"
#include "engine/scene/world3d.h"

#include <cmath>

namespace quorl::test {
namespace {

// Tasks stay in flight until finish_tasks is called, so a test decides when results come back and
// can look at the state in between.
class BrStream : public DriverTest {
 protected:
  // Streams with these players until nothing is queued or in flight.
  void settle(const std::vector<Actor*>& inside, int max_steps = 400) {
    // A step hands out one task at most, so filling a square takes many rounds. The limit stops
    // the loop if the queue does not drain.
    for (int i = 0; i < max_steps; ++i) {
      br()->_stream(inside, *inside.front());
      finish_tasks();
      if (br()->queued.empty() && br()->jobs == 0) break;
    }
  }
  bool loaded(BrKey k) { return br()->chunk(k) != nullptr; }
  static void put(Actor& a, const Vec3& p) { a.teleport(p); }
};

TEST_F(BrStream, OneTaskAStepTwoInFlightNearestFirstTiesInQueueOrder) {
  Actor& me = enter();
  Backrooms& b = *br();
  const BrKey lk = b.key_of(me.feet());
  ASSERT_TRUE(loaded(lk));  // built at once on arrival
  steps(1);
  EXPECT_EQ(pool.submitted, 1);
  EXPECT_EQ(b.jobs, 1);
  steps(1);
  EXPECT_EQ(pool.submitted, 2);
  steps(3);
  EXPECT_EQ(pool.submitted, 2) << "no third task while two are out";
  EXPECT_EQ(b.jobs, 2);
  // Of the keys one chunk away, (-1, 0) comes first in queue order, then (0, -1).
  finish_tasks();
  EXPECT_EQ(b.jobs, 0);
  EXPECT_TRUE(loaded({lk.first - 1, lk.second}));
  EXPECT_TRUE(loaded({lk.first, lk.second - 1}));
  // The arrival chunk plus the two that were just handed back.
  EXPECT_EQ(b.chunks.size(), 3u);
}

TEST_F(BrStream, LateResultsAreDroppedAndJobsFallBack) {
  Actor& me = enter();
  Backrooms& b = *br();
  steps(2);
  ASSERT_EQ(b.jobs, 2);
  b.travel_all("1");
  // Results for a level that has been left must be thrown away yet still lower jobs; otherwise
  // they would hold both in-flight places for good and nothing more would load.
  const size_t after = b.chunks.size();
  finish_tasks();
  EXPECT_EQ(b.jobs, 0);
  EXPECT_EQ(b.chunks.size(), after) << "results of Level 0 never reach Level 1";

  steps(2);
  ASSERT_EQ(b.jobs, 2);
  match->leave_backrooms(me);
  // One step lets the driver notice that nobody is inside and drop the level, with two tasks still
  // out.
  steps(1);
  EXPECT_EQ(b.cur_id, "");
  finish_tasks();
  EXPECT_EQ(b.jobs, 0);
  EXPECT_TRUE(b.chunks.empty());
}

TEST_F(BrStream, AThrowingTaskHandsBackAndItsKeyIsQueuedAgain) {
  enter();
  Backrooms& b = *br();
  int fails = 1;
  // True on the first call and false from then on, so exactly one task throws.
  pool.fail_next = [&] { return fails-- > 0; };
  steps(1);
  ASSERT_EQ(pool.submitted, 1);
  // Counted while the key is out with its task, so its return shows as one more.
  const size_t queued = b.queued.size();
  finish_tasks();
  EXPECT_EQ(b.jobs, 0);
  EXPECT_EQ(b.queued.size(), queued + 1);
  // Streaming goes on: the key is built in its turn.
  for (int i = 0; i < 60 && !b.queued.empty(); ++i) {
    steps(1);
    finish_tasks();
  }
  EXPECT_TRUE(b.queued.empty());
  // The full square of two chunks each way, 5 by 5, including the key that failed.
  EXPECT_EQ(b.chunks.size(), 25u);
}

TEST_F(BrStream, TwoPlayersFarApartKeepBothSquares) {
  Actor& me = enter();
  Actor& other = actor(1);
  Backrooms& b = *br();
  other.in_backrooms = true;
  // Twelve chunks apart, the squares reach to +2 and from +10, so they share no chunk and the
  // total is 2 * 25.
  put(other, me.feet() + Vec3(float(b.csize) * 12.0f, 0.0f, 0.0f));
  const std::vector<Actor*> both{&me, &other};
  settle(both);
  const BrKey a = b.key_of(me.feet()), o = b.key_of(other.feet());
  for (int dx = -2; dx <= 2; ++dx)
    for (int dz = -2; dz <= 2; ++dz) {
      EXPECT_TRUE(loaded({a.first + dx, a.second + dz}));
      EXPECT_TRUE(loaded({o.first + dx, o.second + dz}));
    }
  EXPECT_EQ(b.chunks.size(), 50u);
  // Once the other leaves the list its square goes, the lead's stays.
  settle({&me});
  EXPECT_EQ(b.chunks.size(), 25u);
  EXPECT_TRUE(loaded(a));
}

TEST_F(BrStream, ShiftingLevelsRebuildAChunkWithAHigherEpoch) {
  Actor& me = enter();
  Backrooms& b = *br();
  struct Case {
    const char* level;
    bool shifts;
  };
  for (const Case c : {Case{"0", true}, Case{"4", false}}) {
    b.travel_all(c.level);
    ASSERT_EQ(b.L.shift, c.shifts) << c.level;
    const Vec3 home = me.feet();
    settle({&me});
    const BrKey k = b.key_of(home);
    // Hashes a chunk generated from the current epochs rather than the loaded one, so comparing it
    // with the later hash shows whether the epoch changed the contents.
    const uint64_t before = br_chunk_hash(
        Backrooms::_job(k, b.gen_id, std::make_shared<const BrLevel>(b.L), b.lmap, b.eps));
    // Ten chunks away is well outside the square, so the home chunk is unloaded and must be built
    // anew on return.
    put(me, home + Vec3(float(b.csize) * 10.0f, 0.0f, 0.0f));
    settle({&me});
    EXPECT_FALSE(loaded(k)) << c.level;
    put(me, home);
    settle({&me});
    EXPECT_TRUE(loaded(k)) << c.level;
    // A key with no entry counts as epoch 0, which is what a level that does not shift must keep.
    const int ep = b.eps.count(k) ? b.eps.at(k) : 0;
    EXPECT_EQ(ep, c.shifts ? 1 : 0) << c.level;
    const uint64_t after = br_chunk_hash(
        Backrooms::_job(k, b.gen_id, std::make_shared<const BrLevel>(b.L), b.lmap, b.eps));
    EXPECT_EQ(before != after, c.shifts) << c.level;
  }
}

TEST_F(BrStream, TheLandmarkChunkIsNeverUnloaded) {
  Actor& me = enter();
  Backrooms& b = *br();
  b.travel_all("94");
  ASSERT_TRUE(loaded(Backrooms::PIN));
  // Nine chunks on, the square has left the arrival area behind, and an ordinary chunk there would
  // be dropped.
  put(me, me.feet() + Vec3(float(b.csize) * 9.0f, 0.0f, 0.0f));
  settle({&me});
  EXPECT_TRUE(loaded(Backrooms::PIN));
}

TEST_F(BrStream, ADriverFreedMidTaskWaitsAndRunsNoHandBack) {
  enter();
  steps(2);
  ASSERT_EQ(pool.unfinished(), 2u);
  const size_t pending = tree->main_queue().pending();
  std::unique_ptr<Node> gone = world->remove_child(match);
  gone.reset();
  // The driver is gone, so the fixture must not be left with a pointer to it.
  match = nullptr;
  EXPECT_EQ(pool.unfinished(), 0u) << "the driver waited for its tasks";
  // The hand-backs are queued all the same, but drain is given a test for whether their owner
  // still exists and must run none of them.
  EXPECT_GE(tree->main_queue().pending(), pending + 2);
  EXPECT_EQ(tree->main_queue().drain([](uint64_t id) { return Node::from_id(id) != nullptr; }), 0u);
}

TEST_F(BrStream, FlickerFollowsTheClockNotTheSteps) {
  Actor& me = enter();
  Backrooms& b = *br();
  BrChunkData d;
  d.lamps.push_back({me.feet() + Vec3(0, 2.5f, 0), Vec3(1.0f), 2.0f, 6.0f, "flicker", Vec3(0.3f, 0.05f, 0.3f)});
  const BrKey k{500, 500};
  b._make_chunk(k, std::move(d));
  BrLampState& l = b.chunk(k)->lamps[0];
  ASSERT_TRUE(l.bulb.get());
  const double s = l.seed;
  auto want = [&](double t) {
    // The lamp is lit while the sum of three sine waves exceeds 0.1. With s = 0 and t = 0 the sum
    // is 0, so it is dark; the seed shifts the pattern from lamp to lamp.
    return std::sin(1.3 * t + s) + 0.6 * std::sin(7.1 * t + 3.0 * s) + 0.3 * std::sin(23.0 * t + s) > 0.1;
  };
  int on = 0, off = 0;
  for (int i = 0; i < 200; ++i) {
    clock_s = 1000.0 + i * 0.137;
    // However many steps run at one time, the state is that of the time.
    for (int n = 0; n <= i % 3; ++n) b._lamps(1.0 / 60.0, {&me});
    EXPECT_EQ(l.on, want(clock_s)) << clock_s;
    EXPECT_EQ(l.light->is_visible(), l.on);
    EXPECT_EQ(l.bulb->is_visible(), l.on);
    (l.on ? on : off)++;
  }
  // Both states have to occur, or a lamp stuck in one of them could go unnoticed.
  EXPECT_GT(on, 0);
  EXPECT_GT(off, 0);
}

TEST_F(BrStream, AnAutoLampLightsOnlyForAPlayerUnderIt) {
  Actor& me = enter();
  Backrooms& b = *br();
  const Vec3 lamp = me.feet() + Vec3(0.0f, 2.0f, 0.0f);
  BrChunkData d;
  d.lamps.push_back({lamp, Vec3(1.0f), 2.0f, 6.0f, "auto", Vec3(1.0f, 0.0f, 2.0f)});
  const BrKey k{501, 501};
  b._make_chunk(k, std::move(d));
  struct Case {
    Vec3 off;  // player minus lamp
    bool on;
  };
  // The extents count as half-widths, 1 m in x and 2 m in z. In height the player's feet may be
  // from 4 m below the lamp to 0.5 m above it, and the rows sit 1 or 2 cm to each side of these
  // limits.
  const Case cases[] = {{{0.0f, -2.0f, 0.0f}, true},   {{0.99f, -2.0f, 1.99f}, true}, {{1.01f, -2.0f, 0.0f}, false},
                        {{0.0f, -2.0f, 2.01f}, false}, {{0.0f, -3.99f, 0.0f}, true},  {{0.0f, -4.01f, 0.0f}, false},
                        {{0.0f, 0.49f, 0.0f}, true},   {{0.0f, 0.51f, 0.0f}, false}};
  for (const Case& c : cases) {
    put(me, lamp + c.off);
    b._lamps(1.0 / 60.0, {&me});
    EXPECT_EQ(b.chunk(k)->lamps[0].on, c.on) << c.off.x << " " << c.off.y << " " << c.off.z;
  }
}

TEST_F(BrStream, AFallingPanelLandsInAboutAThirdOfASecondAndBlocks) {
  Actor& me = enter();
  Backrooms& b = *br();
  b.L.h = 2.8;
  const Vec3 at = me.feet() + Vec3(8.0f, 0.0f, 0.0f);
  BrChunkData d;
  // A floor slab whose top is level with the panel's floor point. It gives the chunk a body that
  // the landed panel can add its own box to.
  d.shapes.push_back({Transform(at + Vec3(0.0f, -0.5f, 0.0f)), Vec3(4.0f, 1.0f, 4.0f)});
  d.fallers.push_back({at, Vec3(1.2f, 0.05f, 0.6f)});
  const BrKey k{502, 502};
  b._make_chunk(k, std::move(d));
  BrFallerState& f = b.chunk(k)->fallers[0];
  PhysicsWorld& pw = PhysicsWorld::of(*world);
  ASSERT_TRUE(pw.has_body(f.body));
  const int boxes = pw.body_child_count(f.body);

  put(me, at + Vec3(12.0f, 0.0f, 0.0f));  // out of reach in x: it hangs
  b._lamps(1.0 / 60.0, {&me});
  // State 0 is hanging, 1 falling and 2 down.
  EXPECT_EQ(f.state, 0);
  // 10.5 m sets the panel off where 12 m did not.
  put(me, at + Vec3(10.5f, 0.0f, 0.0f));
  double t = 0.0;
  for (int i = 0; i < 120 && f.state != 2; ++i) {
    b._lamps(1.0 / 60.0, {&me});
    // Read while the panel is still falling, so t keeps the last value before landing, and the
    // tolerance covers the odd step.
    if (f.state == 1) t = f.t;
  }
  ASSERT_EQ(f.state, 2);
  EXPECT_NEAR(t, 0.35, 0.03);
  EXPECT_EQ(pw.body_child_count(f.body), boxes + 1);
  EXPECT_NEAR(f.node->position().y, at.y + 0.105f, 0.006f);
  // It stays down.
  b._lamps(1.0 / 60.0, {&me});
  EXPECT_EQ(f.state, 2);
  // Still one extra box: a panel that has landed must not add another on later steps.
  EXPECT_EQ(pw.body_child_count(f.body), boxes + 1);
}

TEST_F(BrStream, AFallingPanelHurtsOnlyThoseUnderItAndOnce) {
  Actor& me = enter();
  Backrooms& b = *br();
  b.L.h = 2.8;
  // A lead 1.1 m from the middle is hit and one at 1.3 m is not. The last row is near enough to
  // set the panel off but far from where it lands.
  struct Case {
    float off;  // metres from the panel's floor point when it lands
    float hurt;
  } cases[] = {{0.0f, 0.2f}, {1.1f, 0.2f}, {1.3f, 0.0f}, {10.5f, 0.0f}};
  int n = 0;
  const Vec3 at = me.feet() + Vec3(0.0f, 0.0f, 8.0f);
  for (const Case& c : cases) {
    b._free_chunks();  // only this panel falls
    BrChunkData d;
    d.fallers.push_back({at, Vec3(1.2f, 0.05f, 0.6f)});
    const BrKey k{600 + n++, 600};
    b._make_chunk(k, std::move(d));
    BrFallerState& f = b.chunk(k)->fallers[0];
    put(me, at + Vec3(c.off, 0.0f, 0.0f));
    b.health = 1.0f;
    // Three seconds, far longer than the fall, so harm repeated after landing would cost more than
    // the single 0.2.
    for (int i = 0; i < 180; ++i) b._lamps(1.0 / 60.0, {&me});
    ASSERT_EQ(f.state, 2) << c.off;
    EXPECT_NEAR(b.health, 1.0f - c.hurt, 1e-5f) << c.off;
  }
}

}  // namespace
}  // namespace quorl::test
