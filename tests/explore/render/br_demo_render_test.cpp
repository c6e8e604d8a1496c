// A demonstration, run only when asked (--gtest_also_run_disabled_tests
// --gtest_filter='*Demo*'): an offline freight match in which injected
// commands walk the player through the secret door and along Level 0, into
// the nearest manila room and on to Level 1, then travel as the pause list
// does to Levels 4, 5 and 37. One picture per stop; chunk counts printed.
#include "core/actor/actor.h"
#include "core/config/g.h"
#include "engine/physics/physics_world.h"
#include "engine/render/render_test_util.h"
#include "explore/driver/backrooms.h"
#include "explore/grid/br_build.h"
#include "frontend/view/player_view.h"
#include "support/arena_match.h"
#include "../driver/nearest_point.h"
#include "support/test_output.h"

#include <cstdio>
#include <string>
#include <vector>

namespace quorl::test {
namespace {

// Stands in for the player's hands after the views wrote their commands.
class Walker : public Node {
 public:
  Walker() : Node("Walker") { set_physics_priority(-8); }
  Actor* a = nullptr;
  Vec2 move{0.0f};

 protected:
  void _physics_process(double) override {
    if (a) a->c_move = move;
  }
};

class BrDemo : public SizedRenderFixture<640, 360> {
 protected:
  void SetUp() override {
    SizedRenderFixture::SetUp();
    G::reset();
    PlayerView::platform.add_target = [r = renderer.get()](const World3D* w) { return r->add_target(w); };
    PlayerView::platform.remove_target = [r = renderer.get()](const std::shared_ptr<RenderTarget>& t) {
      r->remove_target(t);
    };
    Match::hooks.make_view = [](Match& m, Actor* a, int slot, int n) -> std::unique_ptr<Node> {
      auto v = std::make_unique<PlayerView>();
      v->setup(&m, a, slot, n);
      return v;
    };
    Match::hooks.place_view = [](Node& v, const ViewRect& r) { static_cast<PlayerView&>(v).place(r); };
    Match::hooks.make_view_layer = [] { return std::make_unique<Node>("ViewLayer"); };
    Backrooms::install_hook();
  }
  void TearDown() override {
    tree.reset();
    Match::hooks = {};
    PlayerView::platform = {};
    SizedRenderFixture::TearDown();
  }
  void run(int n) {
    for (int i = 0; i < n; ++i) {
      tree->step_lockstep();
      for (const TaskRef& t : br()->_tasks)
        if (t) t->wait();
    }
  }
  Backrooms* br() { return static_cast<Backrooms*>(match->backrooms.get()); }
  void stop(const std::string& name) {
    renderer->render_frame();
    auto* v = static_cast<PlayerView*>(match->views.at(0).get());
    const Image img = renderer->capture_target(*v->sv);
    save_step(img, name);
    std::printf("DEMO %s: level %s, %zu chunks loaded, %zu queued\n", name.c_str(), br()->cur_id.c_str(),
                br()->chunks.size(), br()->queued.size());
  }
  // Turns the player level toward the longest clear view, so a picture
  // shows the level rather than the nearest wall.
  void face_open(Actor& a) {
    World3D* w = a.world();
    if (!w) return;
    PhysicsWorld& pw = PhysicsWorld::of(*w);
    constexpr int DIRS = 24;
    constexpr float REACH = 60.0f;
    float best_yaw = a.yaw, best_d = -1.0f;
    a.pitch = 0.0f;
    for (int i = 0; i < DIRS; ++i) {
      a.yaw = 6.2831853f * float(i) / float(DIRS);
      const Vec3 from = a.eye_pos();
      const std::optional<RayHit> hit = pw.intersect_ray(from, from + a.aim_dir() * REACH, G::L_WORLD);
      const float d = hit ? hit->fraction * REACH : REACH;
      if (d > best_d) {
        best_d = d;
        best_yaw = a.yaw;
      }
    }
    a.yaw = best_yaw;
  }
  // A freight match in play with its player walked up to the secret door
  // until it offers itself; null without a player.
  Actor* to_the_door() {
    ArenaMap* arena = build_arena(*tree, "freight");
    match = start_match(*arena, Value::map({{"mode", "tdm"}, {"bots", 0}, {"local_players", 1}}));
    walker = tree->root()->make_child<Walker>();
    for (int i = 0; i < 600 && match->state != "play"; ++i) run(1);
    Actor* me = match->local_actor();
    if (!me) return nullptr;
    walker->a = me;
    // Two metres before the door, facing it, then forward.
    const Vec3 door = match->arena.secret_door_pos;
    me->teleport(Vec3(door.x, door.y - 1.5f, door.z + 2.2f));
    me->yaw = 0.0f;
    me->pitch = 0.0f;
    walker->move = Vec2(0.0f, 1.0f);
    for (int i = 0; i < 120 && match->interact_prompt(me).empty(); ++i) run(1);
    walker->move = Vec2(0.0f);
    return me;
  }
  Match* match = nullptr;
  Walker* walker = nullptr;
};

TEST_F(BrDemo, DISABLED_DemoDoorLevel0ManilaLevel1AndTravels) {
  Actor* me = to_the_door();
  ASSERT_NE(me, nullptr);
  stop("door");
  ASSERT_EQ(match->interact_prompt(me), "OPEN  ???");
  match->try_interact(*me);
  ASSERT_TRUE(me->in_backrooms);
  run(30);
  face_open(*me);
  run(1);
  stop("level0_arrival");
  walker->move = Vec2(0.0f, 1.0f);
  run(180);
  walker->move = Vec2(0.0f);
  face_open(*me);
  run(1);
  stop("level0_walk");

  Backrooms& b = *br();
  const std::optional<int> manila = b.L.tag_exit("manila");
  ASSERT_TRUE(manila);
  std::optional<BrExitPoint> best;
  for (int i = 0; i < 600 && !best; ++i) {
    run(1);
    best = nearest_point(b, *manila, me->feet());
  }
  ASSERT_TRUE(best);
  me->teleport(best->pos + Vec3(0.0f, 0.1f, 0.0f));
  face_open(*me);
  run(2);
  stop("manila_room");
  ASSERT_EQ(match->interact_prompt(me), "WAIT IN THE MANILA ROOM");
  match->try_interact(*me);
  run(60);
  face_open(*me);
  run(1);
  stop("level1");
  EXPECT_EQ(b.cur_id, "1");
  for (const char* id : {"4", "5", "37"}) {
    b.travel_all(id);
    run(90);
    face_open(*me);
    run(1);
    stop(std::string("level") + id);
    EXPECT_EQ(b.cur_id, id);
  }
}

// The outdoor levels and landmarks in turn, with the places worth a look:
// the sea's ledge, the city's subway stairs, platform and elevated platform,
// the village's castle ramp and the castle.
TEST_F(BrDemo, DISABLED_DemoOutdoorLevelsAndLandmarks) {
  Actor* me = to_the_door();
  ASSERT_NE(me, nullptr);
  match->try_interact(*me);
  ASSERT_TRUE(me->in_backrooms);
  run(30);
  Backrooms& b = *br();
  const float base = float(BrBuild::BASE_Y);
  // Stands the player at a point of the level's own frame, looking by yaw.
  auto at = [&](const Vec3& p, float yaw, const std::string& name) {
    me->teleport(p + Vec3(0.0f, base, 0.0f));
    run(60);
    me->yaw = yaw;
    me->pitch = 0.0f;
    run(1);
    stop(name);
  };
  struct Place {
    Vec3 pos;
    float yaw;
    const char* name;
  };
  struct Stop {
    const char* id;
    std::vector<Place> places;
  };
  const float pi = 3.14159265f;
  const Stop stops[] = {
      {"7", {{{55.0f, -13.0f, 6.0f}, -pi / 2, "level7_ledge"}}},
      {"9", {}},
      {"10", {}},
      {"11",
       {{{9.8f, 0.1f, 172.0f}, -pi / 2, "level11_subway_stairs"},
        {{3.0f, -7.9f, 176.5f}, -1.2f, "level11_subway_platform"},
        // the elevated platform's east end, looking back along it
        {{44.0f, 8.0f, 52.4f}, pi / 2, "level11_rail_platform"}}},
      {"94", {{{-24.0f, 1.1f, -50.0f}, 0.0f, "level94_ramp"}, {{-24.0f, 62.4f, -243.0f}, 0.0f, "level94_castle"}}},
      {"188", {}},
      {"974", {}},
  };
  for (const Stop& s : stops) {
    b.travel_all(s.id);
    run(90);
    EXPECT_EQ(b.cur_id, s.id);
    face_open(*me);
    run(1);
    stop(std::string("level") + s.id);
    for (const Place& p : s.places) at(p.pos, p.yaw, p.name);
  }
}

}  // namespace
}  // namespace quorl::test
