// The exploration view's pass over its picture: a colour cast tints a grey
// wall, full darkening blacks it out, and a missing program leaves the
// picture as it is and is reported once.
#include "render_view_fixture.h"

#include "core/match/backrooms_api.h"
#include "support/test_output.h"

namespace quorl::test {
namespace {

class BrPost : public RenderViewTest {
 protected:
  void SetUp() override {
    RenderViewTest::SetUp();
    wall_mesh(Vec3(0.0f, 1.6f, -5.0f), Vec3(40.0f, 40.0f, 0.5f), Vec3(0.5f));
    start(1);
    v = views[0];
    br = match->backrooms.get();
    ASSERT_NE(br, nullptr);
  }
  Vec3 centre(const char* step) {
    tree->step_lockstep();
    renderer->render_frame();
    const Image img = renderer->capture_target(*v->sv);
    save_step(img, step);
    return px(img, img.width() / 2, img.height() / 2);
  }
  PlayerView* v = nullptr;
  BackroomsApi* br = nullptr;
};

TEST_F(BrPost, ARedCastTurnsGreyRedAndFullDarknessBlack) {
  br->level_keys = Value::map({{"grain", 0.0}});
  v->set_backrooms(true);
  const Vec3 grey = centre("grey");
  EXPECT_GT(grey.g, 60.0f);
  EXPECT_NEAR(grey.r, grey.g, 3.0f);
  EXPECT_NEAR(grey.b, grey.g, 3.0f);

  br->level_keys = Value::map({{"cast", Vec3(1.0f, 0.0f, 0.0f)}, {"grain", 0.0}});
  v->on_level();
  const Vec3 red = centre("red");
  EXPECT_NEAR(red.r, grey.r, 3.0f);
  EXPECT_LT(red.g, 3.0f);
  EXPECT_LT(red.b, 3.0f);

  br->fx.set("dark", 1.0);
  const Vec3 dark = centre("dark");
  EXPECT_LT(dark.r, 10.0f);
  EXPECT_LT(dark.g + dark.b, 4.0f);

  // Leaving the mode ends the pass.
  v->set_backrooms(false);
  const Vec3 arena = centre("arena");
  EXPECT_GT(arena.g, 60.0f);
}

TEST_F(BrPost, AMissingProgramLeavesThePictureAndIsListedOnce) {
  const Vec3 plain = centre("plain");
  v->sv->post.on = true;
  v->sv->post.program = "shaders/no_such_pass";
  v->sv->post.set("cast", Vec3(1.0f, 0.0f, 0.0f));
  const size_t errors = renderer->shader_errors().size();
  for (int i = 0; i < 3; ++i) {
    renderer->render_frame();
    const Image img = renderer->capture_target(*v->sv);
    EXPECT_EQ(px(img, img.width() / 2, img.height() / 2), plain);
  }
  ASSERT_EQ(renderer->shader_errors().size(), errors + 1);
  EXPECT_NE(renderer->shader_errors().back().find("no_such_pass"), std::string::npos);
}

}  // namespace
}  // namespace quorl::test
