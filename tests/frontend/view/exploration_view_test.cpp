// The exploration view: entering and leaving, the torch, stop-motion, the
// fades and the torch's light pattern, on a headless match.
#include "view_fixture.h"

#include "core/match/backrooms_api.h"
#include "engine/scene/spot_light_3d.h"

#include <cmath>

namespace quorl::test {
namespace {

// Checks the view's exploration mode by calling its frame functions by hand, so elapsed time is
// just the sum of the steps passed in. ExploreView starts a one-player match and borrows the view
// and the match's backrooms object. A test enters with set_backrooms(true), swaps level keys
// through level(), runs br_frame and reads the view's camera, post-effect, fade and torch state.
// The torch's light image needs no match and is tested on its own.
constexpr float DT = 1.0f / 60.0f;

TEST(TorchCookie, CentreCornersAndRing) {
  const ImageRef img = PlayerView::torch_cookie();
  ASSERT_NE(img, nullptr);
  EXPECT_EQ(img, PlayerView::torch_cookie()) << "made once";
  ASSERT_EQ(img->width(), 256);
  ASSERT_EQ(img->height(), 256);
  EXPECT_TRUE(img->mipmaps);
  const Vec4 c = img->get_pixel(128, 128);
  EXPECT_NEAR(c.r, 1.0f, 0.01f);
  EXPECT_NEAR(c.g, 0.98f, 0.01f);
  EXPECT_NEAR(c.b, 0.93f, 0.01f);
  // The image spans 128 pixels from centre to edge, so a corner lies at r of about 1.41, well
  // outside the lit disc.
  for (auto [x, y] : {std::pair{0, 0}, {255, 0}, {0, 255}, {255, 255}}) EXPECT_EQ(img->get_pixel(x, y).r, 0.0f);
  // Along the row through the centre: a bright ring just past r = 0.6 over a
  // darker band inside it, and darker again outside.
  auto at = [&](float r) { return img->get_pixel(128 + static_cast<int>(std::lround(r * 128.0f)), 128).r; };
  EXPECT_GT(at(0.61f), at(0.55f) + 0.03f);
  EXPECT_GT(at(0.61f), at(0.70f) + 0.05f);
  EXPECT_EQ(at(0.97f), 0.0f);
}

class ExploreView : public ViewTest {
 protected:
  void SetUp() override {
    ViewTest::SetUp();
    start(1);
    v = views[0];
    br = match->backrooms.get();
    ASSERT_NE(br, nullptr);
  }
  // Replaces the whole key map, so nothing carries over from the level before, then has the view
  // take it up. Enter the exploration view first, as the tests do.
  void level(Value L) {
    br->level_keys = std::move(L);
    v->on_level();
  }
  PlayerView* v = nullptr;
  BackroomsApi* br = nullptr;
};

TEST_F(ExploreView, EnteringAndLeavingSwitchCameraTargetAndActor) {
  // Values unlike the 5.6 and false expected after leaving, so those checks prove a reset.
  me->br_cap = 3.0f;
  me->br_swim = true;
  v->set_backrooms(true);
  EXPECT_TRUE(v->in_br);
  EXPECT_TRUE(v->postfx_on);
  EXPECT_EQ(v->fade, 1.0f);
  EXPECT_EQ(v->cam->camera().far, 900.0f);
  EXPECT_EQ(v->cam->environment(), br->env);
  EXPECT_EQ(v->cam->attributes(), br->cam_attr);
  EXPECT_EQ(v->postfx.get("cast").as_vec3(), Vec3(1.0f));
  EXPECT_NEAR(v->postfx.get("grain").as_float(), 0.07, 1e-9);

  v->set_backrooms(false);
  EXPECT_FALSE(v->in_br);
  EXPECT_FALSE(v->postfx_on);
  EXPECT_EQ(v->cam->camera().far, 400.0f);
  EXPECT_EQ(v->cam->environment(), nullptr);
  EXPECT_EQ(v->cam->attributes(), nullptr);
  EXPECT_FALSE(v->flash->is_visible());
  EXPECT_EQ(me->br_cap, 5.6f);
  EXPECT_FALSE(me->br_swim);
}

TEST_F(ExploreView, TheLevelSetsCastAndGrainAndRestartsItsClock) {
  v->set_backrooms(true);
  v->br_frame(0.5f);
  EXPECT_NEAR(v->br_t, 0.5f, 1e-6f);
  level(Value::map({{"cast", Vec3(1.0f, 0.5f, 0.2f)}, {"grain", 0.2}}));
  EXPECT_EQ(v->br_t, 0.0f);
  EXPECT_EQ(v->postfx.get("cast").as_vec3(), Vec3(1.0f, 0.5f, 0.2f));
  EXPECT_NEAR(v->postfx.get("grain").as_float(), 0.2, 1e-9);
  // The walked distance is horizontal only.
  place(*me, Vec3(3.0f, 0.0f, 4.0f), 0.0f);
  me->teleport(Vec3(3.0f, 2.0f, 4.0f));
  v->br_frame(DT);
  // From 3 and 4 along the floor comes 5; counting the 2 of height as well would give about 5.39.
  EXPECT_NEAR(v->br_dist, 5.0f, 1e-4f);
  // The driver's effect values reach the post-effect parameters.
  br->fx.set("dark", 0.75);
  v->br_frame(DT);
  EXPECT_NEAR(v->postfx.get("dark").as_float(), 0.75, 1e-9);
  EXPECT_TRUE(v->postfx.get("under").is_array());
}

TEST_F(ExploreView, FadesOutFasterInTheArena) {
  v->set_backrooms(true);
  v->br_frame(1.0f);
  // From 1 the fade loses 0.7 in a second; the next second would take it to -0.4, so it stops at
  // 0.
  EXPECT_NEAR(v->fade, 0.3f, 1e-5f);
  v->br_frame(1.0f);
  EXPECT_EQ(v->fade, 0.0f);
  v->set_backrooms(false);
  v->arena_frame(0.5f);
  // Leaving raises the fade again from 0. Counted from 1, losing 0.75 in half a second is 1.5 a
  // second, against 0.7 while exploring.
  EXPECT_NEAR(v->fade, 0.25f, 1e-5f);
}

TEST_F(ExploreView, AFreshFirePressTogglesTheTorchByTheLevelsKind) {
  struct Case {
    const char* torch;
    bool shown;
    float range;
    float energy;
  };
  // An empty kind acts like "on". With "none" the switch still flips and clicks, but no light
  // shows.
  const Case cases[] = {{"", true, 26.0f, 4.5f}, {"on", true, 26.0f, 4.5f}, {"dim", true, 7.5f, 2.4f},
                        {"none", false, 26.0f, 4.5f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.torch);
    v->set_backrooms(true);
    level(Value::map({{"torch", c.torch}}));
    br->torch_on = false;
    sound->played.clear();
    v->input->fire = true;
    v->br_frame(DT);
    EXPECT_TRUE(br->torch_on);
    EXPECT_EQ(v->flash->is_visible(), c.shown);
    EXPECT_EQ(v->flash->light().range, c.range);
    EXPECT_EQ(v->flash->light().energy, c.energy);
    ASSERT_EQ(sound->played.size(), 1u);
    EXPECT_EQ(sound->played[0].name, "dry");
    EXPECT_EQ(sound->played[0].db, -8.0f);
    EXPECT_EQ(sound->played[0].pitch, 0.8f);
    v->br_frame(DT);  // held: no new press
    EXPECT_TRUE(br->torch_on);
    v->input->fire = false;
    v->br_frame(DT);
    v->input->fire = true;
    v->br_frame(DT);
    EXPECT_FALSE(br->torch_on);
    EXPECT_FALSE(v->flash->is_visible());
    EXPECT_EQ(sound->played.size(), 2u);
    // A frame with fire released lets the next case's press count as a fresh one.
    v->input->fire = false;
    v->br_frame(DT);
  }
}

TEST_F(ExploreView, StopMotionRendersTwelveTimesASecondUntilLeft) {
  v->set_backrooms(true);
  level(Value::map({{"stopmo", true}}));
  v->br_frame(DT);
  v->sv->take_render();  // the picture on entering
  int renders = 0;
  // 120 frames of 1/60 s make 2 s, so 24 pictures are one in every five frames.
  for (int i = 0; i < 120; ++i) {
    v->br_frame(DT);
    if (v->sv->take_render()) ++renders;
  }
  EXPECT_EQ(v->sv->update, RenderTarget::Update::ONCE);
  EXPECT_EQ(renders, 24);
  // Another level renders every frame again, and so does leaving.
  level(Value::map());
  v->br_frame(DT);
  EXPECT_EQ(v->sv->update, RenderTarget::Update::ALWAYS);
  // Stop-motion is turned on again so that leaving has something to undo; the level before had
  // already gone back to ALWAYS.
  level(Value::map({{"stopmo", true}}));
  v->br_frame(DT);
  v->set_backrooms(false);
  EXPECT_EQ(v->sv->update, RenderTarget::Update::ALWAYS);
  EXPECT_TRUE(v->sv->take_render());
}

TEST_F(ExploreView, TheTorchIsMadeHiddenOnTheExplorationLayer) {
  ASSERT_NE(v->flash, nullptr);
  const LightData& l = v->flash->light();
  EXPECT_FALSE(v->flash->is_visible());
  EXPECT_EQ(l.cull_mask, G::VL_BACKROOMS);
  EXPECT_EQ(l.spot_angle, 30.0f);
  EXPECT_TRUE(l.shadow_enabled);
  // Set before entering, since it is on entering that the torch is checked for having lost its
  // shadow.
  G::settings.set("quality", 0);
  v->set_backrooms(true);
  EXPECT_FALSE(v->flash->light().shadow_enabled);
}

}  // namespace
}  // namespace quorl::test
