// The player view's look, camera and commands in lockstep on a small box
// world, with real G and actors set as data.
#include "view_fixture.h"

#include <cmath>

namespace quorl::test {
namespace {

constexpr float DT = 1.0f / 60.0f;

TEST_F(ViewTest, FieldOfViewBySplitZoomAndSprint) {
  // Only exactly two local players narrow the view; zoom divides the tangent.
  struct Case {
    int n;
    float ads;
    bool sprint;
  };
  const Case cases[] = {{1, 0, false}, {2, 0, false}, {3, 0, false}, {4, 0, false},
                        {1, 1, false}, {2, 0, true},  {2, 1, true},  {4, 0.5f, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "n=" << c.n << " ads=" << c.ads << " sprint=" << c.sprint);
    TearDown();
    SetUp();
    G::settings.set("fov", 70.0);
    start(c.n);
    PlayerView& v = *views[0];
    EXPECT_FLOAT_EQ(v.base_fov(), c.n == 2 ? 70.0f * 0.72f : 70.0f);
    me->ads_amt = c.ads;
    me->sprinting = c.sprint;
    v.place_camera(1.0f);  // a whole second: the sprint amount has arrived
    const float zoom_w = me->wd().zoom;
    const float s = c.ads * c.ads * (3.0f - 2.0f * c.ads);
    const float zoom = 1.0f + (zoom_w - 1.0f) * s;
    const float b = deg_to_rad(v.base_fov() + (c.sprint ? 4.0f : 0.0f));
    EXPECT_NEAR(v.cam->camera().fov, rad_to_deg(2.0f * std::atan(std::tan(b / 2.0f) / zoom)), 1e-3f);
  }
}

TEST_F(ViewTest, EachCameraSeesOnlyItsOwnViewModelAndItsBodyOnlyWhenDead) {
  start(4);
  for (int s = 0; s < 4; ++s) {
    SCOPED_TRACE(s);
    PlayerView& v = *views[static_cast<size_t>(s)];
    Actor& a = *v.viewed();
    for (bool alive : {true, false}) {
      a.set_alive_state(alive);
      v.place_camera(DT);
      const uint32_t mask = v.cam->camera().cull_mask;
      for (int k = 0; k < 4; ++k) {
        EXPECT_EQ((mask & (G::VL_VM0 << k)) != 0, k == s) << "view model of slot " << k;
        if (k != s) EXPECT_NE(mask & (G::VL_BODY0 << k), 0u) << "body of slot " << k;
      }
      EXPECT_EQ((mask & (G::VL_BODY0 << s)) != 0, !alive) << "own body";
      EXPECT_NE(mask & G::VL_WORLD, 0u);
    }
  }
}

TEST_F(ViewTest, AssistSlowdownEndsAtTheConeEdge) {
  struct Case {
    float angle;
    float factor;
  };
  const Case cases[] = {{0.0f, 0.5f}, {0.055f, 0.75f}, {0.1099f, 0.9995f}, {0.11f, 1.0f}, {0.3f, 1.0f}};
  for (const Case& c : cases) EXPECT_NEAR(PlayerView::assist_slowdown(c.angle), c.factor, 1e-4f) << c.angle;
}

class AimAssist : public ViewTest {
 protected:
  void SetUp() override {
    ViewTest::SetUp();
    start(1);
    v = views[0];
    G::settings.set("aim_assist", true);
    v->input->last_device = "pad";
  }
  // One look of (x, 0), at a target refresh unless told otherwise; the yaw change.
  float look(float x, bool refresh = true) {
    if (refresh) v->_assist_t = 0.0f;
    const float y0 = me->yaw;
    v->apply_look(Vec2(x, 0.0f), DT);
    return wrap_angle(me->yaw - y0);
  }
  PlayerView* v = nullptr;
};

TEST_F(AimAssist, KeyboardAndMouseGetNoneButAutoFireStillSearches) {
  Actor* t = other(1, at_angle(0.02f, 10.0f));
  v->input->last_device = "kbm";
  EXPECT_NEAR(look(0.01f), 0.01f, 1e-7f);  // neither slowed nor pulled
  EXPECT_EQ(v->aim_target(), nullptr);
  EXPECT_FALSE(v->on_enemy);

  G::settings.set("auto_fire", true);
  EXPECT_FLOAT_EQ(look(0.0f), 0.0f);
  EXPECT_EQ(v->aim_target(), t);
  EXPECT_TRUE(v->on_enemy);
}

TEST_F(AimAssist, InsideTheConeLookSlowsAndPullsTowardTheChest) {
  Actor* t = other(1, at_angle(0.05f, 10.0f));
  const float ang = v->angle_to(*t);
  const float y0 = me->yaw;
  const float d = look(0.01f);
  ASSERT_EQ(v->aim_target(), t);
  // The pull first, toward the target (to the right: lower yaw), then the scaled look.
  const Vec3 to = t->chest_pos() - me->eye_pos();
  const float pulled = wrap_angle(std::atan2(-to.x, -to.z) - y0) * std::min(1.0f, DT * 1.3f);
  EXPECT_NEAR(d, pulled + 0.01f * PlayerView::assist_slowdown(ang), 1e-6f);
  EXPECT_LT(d, 0.01f);
}

TEST_F(AimAssist, NoSlowdownOrPullFromTheConeEdgeOnOrWithoutLookOrMovement) {
  other(1, at_angle(0.1102f, 10.0f));
  EXPECT_NEAR(look(0.01f), 0.01f, 1e-7f);
  EXPECT_NE(v->aim_target(), nullptr);  // still the target, for on_enemy

  TearDown();
  SetUp();
  other(1, at_angle(0.05f, 10.0f));
  const float p0 = me->pitch;
  EXPECT_EQ(look(0.0f), 0.0f);  // standing, not looking: not pulled
  EXPECT_EQ(me->pitch, p0);
  me->c_move = Vec2(0.0f, 1.0f);
  EXPECT_LT(look(0.0f), 0.0f);  // walking: pulled
}

TEST_F(AimAssist, YawAndPitchStayInRangeAcrossTheHalfTurn) {
  // Facing +z just left of the seam, looking steeply up; the target sits
  // just across the seam, a little lower, so the pull crosses ±pi while the
  // look pushes the pitch against its limit.
  place(*me, Vec3(0.0f), PI - 0.01f);
  me->pitch = 1.44f;
  const Vec3 eye = me->eye_pos();
  const float chest = 0.72f * Actor::EYES[0];
  const float ty = PI + 0.03f, h = 3.0f;
  Actor* t = other(1, Vec3(eye.x - std::sin(ty) * h, eye.y + h * std::tan(1.40f) - chest, eye.z - std::cos(ty) * h));
  for (int i = 0; i < 120; ++i) {
    v->apply_look(Vec2(0.001f, 0.002f), DT);
    ASSERT_GE(me->yaw, -PI);
    ASSERT_LE(me->yaw, PI);
    ASSERT_GE(me->pitch, -ActorCommands::PITCH_LIMIT);
    ASSERT_LE(me->pitch, ActorCommands::PITCH_LIMIT);
  }
  EXPECT_EQ(v->aim_target(), t);
  EXPECT_LT(me->yaw, 0.0f);  // pulled the short way, across the seam
}

TEST_F(AimAssist, TargetChoiceTakesTheStrictlySmallerAngleAndSkipsTheUnfit) {
  Actor* wide = other(1, at_angle(0.05f, 10.0f));
  Actor* near = other(1, at_angle(-0.04f, 12.0f));
  EXPECT_EQ(v->find_target(), near);
  // On equal angles the earlier actor stays.
  near->teleport(at_angle(-0.05f, 10.0f));
  EXPECT_EQ(v->find_target(), wide);

  TearDown();
  SetUp();
  struct Case {
    const char* what;
    std::function<void(ViewTest&, Actor&)> spoil;
  };
  const Case cases[] = {
      {"behind a wall", [](ViewTest& f, Actor&) { f.wall(Vec3(0.0f, 1.0f, -5.0f), Vec3(4.0f, 4.0f, 0.4f)); }},
      {"beyond 60 m", [](ViewTest& f, Actor& t) { t.teleport(f.at_angle(0.02f, 60.5f)); }},
      {"a team mate", [](ViewTest&, Actor& t) { t.team = 0; }},
      {"dead", [](ViewTest&, Actor& t) { t.set_alive_state(false); }},
      {"exploring", [](ViewTest&, Actor& t) { t.in_backrooms = true; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    Actor* t = other(1, at_angle(0.02f, 10.0f));
    ASSERT_EQ(v->find_target(), t);
    c.spoil(*this, *t);
    EXPECT_EQ(v->find_target(), nullptr);
  }
}

TEST_F(AimAssist, ATargetGoneBetweenRefreshesIsNoTarget) {
  for (bool freed : {false, true}) {
    SCOPED_TRACE(freed ? "freed" : "died");
    TearDown();
    SetUp();
    G::settings.set("auto_fire", true);
    Actor* t = other(1, at_angle(0.01f, 10.0f));
    look(0.0f);
    ASSERT_TRUE(v->on_enemy);
    if (freed) {
      match->_remove_actor(t);
      tree->step_lockstep();  // the node is gone now
    } else {
      t->set_alive_state(false);
    }
    me->c_move = Vec2(0.0f, 1.0f);
    EXPECT_NEAR(look(0.01f, false), 0.01f, 1e-7f);
    EXPECT_FALSE(v->on_enemy);
    EXPECT_EQ(v->aim_target(), nullptr);
  }
}

TEST_F(ViewTest, DeathCameraStopsShortOfAWall) {
  start(1);
  PlayerView& v = *views[0];
  me->set_alive_state(false);
  v.place_camera(1.0f);  // past the 0.8 s rise
  const Vec3 open = v.cam->global_position();
  EXPECT_NEAR(open.z, 3.1f, 1e-4f);
  EXPECT_NEAR(open.y, 2.8f, 1e-4f);
  // Looks at the body.
  const Vec3 fwd = -v.cam->global_transform().basis.z();
  EXPECT_GT(glm::dot(fwd, safe_normalized(Vec3(0.0f, 0.3f, 0.0f) - open)), 0.9999f);

  wall(Vec3(0.0f, 3.0f, 2.0f), Vec3(6.0f, 6.0f, 1.0f));  // its face at z = 1.5
  v.place_camera(DT);
  const Vec3 cam = v.cam->global_position();
  EXPECT_NEAR(cam.z, 1.5f * 0.85f, 1e-3f);
  EXPECT_LT(cam.z, 1.5f);
}

TEST_F(ViewTest, SpectatorViewFollowsTheFirstLivingActorAndKeepsItsCameraWithoutOne) {
  start(1);
  auto sv = std::make_unique<PlayerView>();
  sv->setup(match, nullptr, 0, 1);
  auto* spec = static_cast<PlayerView*>(match->add_child(std::move(sv)));
  me->yaw = 0.0f;
  spec->frame(DT);
  EXPECT_NEAR(glm::length(spec->cam->global_position() - (me->feet() + Vec3(0.9f, 2.3f, 3.4f))), 0.0f, 1e-4f);
  me->set_alive_state(false);
  const Vec3 kept = spec->cam->global_position();
  spec->frame(DT);
  EXPECT_EQ(spec->cam->global_position(), kept);
}

}  // namespace
}  // namespace quorl::test
