// The creatures in lockstep through the match and the real driver: a hound's
// catch on Level 4 and the horde of Level !.
#include "explore/creatures/br_entities.h"
#include "explore/driver/driver_fixture.h"  // from tests/explore/driver

#include "engine/physics/physics_world.h"

#include <gtest/gtest.h>

namespace quorl::test {
namespace {

class BrEntsDriver : public DriverTest {
 protected:
  // Steps with every chunk task handed back between them.
  void run(int n) {
    for (int i = 0; i < n; ++i) {
      tree->step_lockstep();
      finish_tasks();
    }
  }
  // The player inside level id, standing on its floor, with no spawning.
  Actor& inside(const std::string& id) {
    Actor& me = enter();
    br()->travel_all(id);
    run(30);
    EXPECT_EQ(br()->cur_id, id);
    br()->L.ents.clear();
    ents().clear();
    ents().rng.set_seed(5);
    return me;
  }
  BrEntities& ents() { return *br()->ents.get(); }
};

TEST_F(BrEntsDriver, AHoundRunsDownAStandingPlayerOnLevel4) {
  Actor& me = inside("4");
  ASSERT_TRUE(me.is_on_floor());
  PhysicsWorld* pw = PhysicsWorld::find(me.world());
  ASSERT_NE(pw, nullptr);
  // a heading with a clear floor 7 m ahead
  std::optional<Vec3> at;
  for (int k = 0; k < 16 && !at; ++k) {
    const float yaw = float(k) * TAU / 16.0f;
    const Vec3 fwd(-std::sin(yaw), 0.0f, -std::cos(yaw));
    const Vec3 p = me.feet() + fwd * 7.0f;
    if (pw->ray_blocked(me.eye_pos(), p + Vec3(0.0f, 1.3f, 0.0f), G::L_WORLD)) continue;
    std::optional<RayHit> g = pw->intersect_ray(p + Vec3(0.0f, 1.0f, 0.0f), p - Vec3(0.0f, 1.0f, 0.0f), G::L_WORLD);
    if (!g || std::abs(g->position.y - me.feet().y) > 0.1f) continue;
    me.yaw = yaw;
    at = g->position + Vec3(0.0f, 0.05f, 0.0f);
  }
  ASSERT_TRUE(at) << "no clear heading around the arrival point";
  BrCreature* h = ents().spawn("hound", *at);
  ASSERT_NE(h, nullptr);
  int caught_at = -1;
  for (int i = 0; i < 60 * 10 && caught_at < 0; ++i) {
    run(1);
    if (br()->_fade_to == "the hound ran you down") caught_at = i;
  }
  ASSERT_GE(caught_at, 0) << "the hound caught the player within 10 s";
  EXPECT_GT(caught_at, 60 * 2.8) << "it held its stare first";
  run(1);
  EXPECT_EQ(br()->cur_id, "0");
  EXPECT_TRUE(ents().list.empty());
}

TEST_F(BrEntsDriver, ACollapseMadeBySurvivalEndsTheStepBeforeTheCreatures) {
  Actor& me = inside("4");
  BrCreature* e = ents().spawn("statue", me.feet() + Vec3(0.0f, 0.0f, 30.0f));
  run(1);
  const float life = e->life;
  ASSERT_GT(life, 0.0f);
  br()->hurt(2.0);  // no reason: survival makes the collapse
  run(1);
  EXPECT_EQ(br()->_fade_to, "you blacked out");
  EXPECT_FLOAT_EQ(e->life, life);
  run(1);
  EXPECT_EQ(br()->cur_id, "0");
}

TEST_F(BrEntsDriver, TheHordeStandsAtTheChaseAndRuns) {
  inside("!");
  run(1);
  ASSERT_TRUE(ents().horde);
  ASSERT_EQ(ents().horde_figs.size(), 9u);
  const Vec3 at = ents().horde->global_position();
  EXPECT_NEAR(at.x, br()->chase_x, 1e-3f);
  EXPECT_NEAR(at.y, Backrooms::BASE_Y, 1e-3f);
  std::vector<Vec3> before;
  for (const BrCreature& f : ents().horde_figs) {
    ASSERT_FALSE(f.limbs.empty()) << f.type;
    before.push_back(f.limbs.front()->rotation());
  }
  run(3);
  EXPECT_NEAR(ents().horde->global_position().x, br()->chase_x, 1e-3f);
  for (size_t i = 0; i < before.size(); ++i)
    EXPECT_NE(ents().horde_figs[i].limbs.front()->rotation(), before[i]) << "figure " << i << " moves";
}

}  // namespace
}  // namespace quorl::test
