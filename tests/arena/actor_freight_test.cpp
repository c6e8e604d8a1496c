// Actors on the freight arena: every spawn point stands, seeded bots roam
// the real geometry without leaving the world or producing non-finite
// positions, and a replay over that geometry repeats the run bit for bit.
#include "core/actor/actor_fixture.h"
#include "arena/arena_map.h"

#include <cstring>

namespace quorl::test {
namespace {

// Each test gets a fresh scene tree holding a built arena and a host. add() hangs bots under that
// host, and drive() writes their commands from a seeded generator. Two tests advance everything
// through the tree, while the replay test steps one actor directly and compares positions. The raw
// pointers refer to nodes owned by the tree, so they hold only until TearDown resets it.
class ActorFreight : public ::testing::Test {
 protected:
  void SetUp() override {
    G::reset();
    tree = std::make_unique<SceneTree>();
    world = tree->root()->make_child<World3D>("World");
    map = world->make_child<ArenaMap>("freight", true);
    if (!map->is_built()) map->build();
    host = world->make_child<FakeHost>();
  }
  void TearDown() override {
    tree.reset();
    G::reset();
  }
  Actor* add(const Vec3& at, float yaw) {
    auto made = std::make_unique<Actor>();
    made->setup(host, next_id++, "Bot", 0, Actor::Ctl::BOT, true, Value::map());
    auto* a = static_cast<Actor*>(host->add_child(std::move(made)));
    a->spawn(at, yaw);
    return a;
  }
  // Seeded wandering: a new heading, move and sprint every 30 steps, and now
  // and then a jump, a stance tap or a stance hold.
  static void drive(Actor& a, Rng& r, int step) {
    // Step 0 passes this check, so a bot has a heading from its first step; the values then hold
    // for 30 steps. Bots sharing one generator draw in turn, so changing the number or order of
    // draws changes every later path.
    if (step % 30 == 0) {
      a.yaw = r.randf_range(-PI, PI);
      const float mx = r.randf_range(-1.0f, 1.0f);
      const float my = r.randf_range(-0.2f, 1.0f);
      a.c_move = {mx, my};
      a.c_sprint = r.randf() < 0.6f;
    }
    a.c_jump = r.randf() < 0.04f;
    a.c_stance_tap = r.randf() < 0.02f;
    a.c_stance_hold = r.randf() < 0.005f;
  }

  std::unique_ptr<SceneTree> tree;
  World3D* world = nullptr;
  ArenaMap* map = nullptr;
  FakeHost* host = nullptr;
  int64_t next_id = 1;
};

TEST_F(ActorFreight, EverySpawnPointStandsOnTheFloor) {
  ASSERT_TRUE(map->is_built());
  std::vector<Actor*> actors;
  for (const auto& side : map->spawns)
    for (const Vec3& p : side) actors.push_back(add(p, 0.0f));
  ASSERT_EQ(actors.size(), 16u);
  for (int i = 0; i < 30; ++i) tree->step_lockstep();
  for (Actor* a : actors) {
    EXPECT_TRUE(a->grounded);
    EXPECT_NEAR(a->feet().y, 0.02f, 0.03f);
  }
}

TEST_F(ActorFreight, RoamingBotsStayInTheWorld) {
  Rng r(4242);
  std::vector<Actor*> actors;
  // Every second spawn is used: with eight per side, indices 0, 2, 4 and 6 give eight bots in all.
  for (const auto& side : map->spawns)
    for (size_t i = 0; i < side.size(); i += 2) actors.push_back(add(side[i], 0.0f));
  std::vector<Vec3> starts;
  for (Actor* a : actors) starts.push_back(a->feet());
  int airborne = 0;
  float travelled = 0.0f;
  for (int step = 0; step < 1200; ++step) {
    for (Actor* a : actors) drive(*a, r, step);
    tree->step_lockstep();
    for (Actor* a : actors) {
      ASSERT_TRUE(is_finite(a->feet()));
      ASSERT_GT(a->feet().y, -1.0f);
      ASSERT_LT(a->feet().y, 12.0f);
      airborne += !a->grounded;
    }
  }
  // Straight-line distance from start to end, not path length; eight bots must total more than 80.
  for (size_t i = 0; i < actors.size(); ++i) travelled += glm::length(actors[i]->feet() - starts[i]);
  EXPECT_EQ(host->rescues, 0);
  EXPECT_GT(airborne, 100);
  EXPECT_GT(travelled, 10.0f * static_cast<float>(actors.size()));
}

TEST_F(ActorFreight, ReplayOverTheArenaIsBitIdentical) {
  Actor* a = add(map->spawns[0][0], 0.0f);
  for (int i = 0; i < 10; ++i) tree->step_lockstep();
  const ActorState start = a->save_state();
  Rng r(99);
  std::vector<ActorCommands> cmds;
  std::vector<Vec3> live;
  for (int step = 0; step < 900; ++step) {
    drive(*a, r, step);
    // Recorded before the step runs, so the log holds the commands exactly as they went in.
    cmds.push_back(a->commands());
    a->_simulate(DT);
    live.push_back(a->feet());
  }
  a->restore_state(start);
  a->replaying = true;
  int diff = 0;
  for (size_t i = 0; i < cmds.size(); ++i) {
    a->commands() = cmds[i];
    // Only _move is replayed, so the positions match only if nothing else in _simulate affects
    // them.
    a->_move(DT);
    const Vec3 p = a->feet();
    // Comparing bytes is stricter than ==: 0.0 and -0.0 count as different.
    diff += std::memcmp(&p, &live[i], sizeof(Vec3)) != 0;
  }
  EXPECT_EQ(diff, 0);
  // An actor that stood still would replay perfectly, so the run must also have covered ground.
  EXPECT_GT(glm::length(live.back() - start.pos), 3.0f);
}

}  // namespace
}  // namespace quorl::test
