// Two local players share the window: the top half is slot 0's picture and
// the bottom half slot 1's, each drawn from its own view's camera. A hidden
// window and the real renderer; the walls are unshaded so each half's colour
// says which camera drew it.
#include "render_view_fixture.h"

namespace quorl::test {
namespace {

using SplitViews = RenderViewTest;

TEST_F(SplitViews, TwoPlayersGetTheTopAndBottomHalvesEachFromItsOwnCamera) {
  // Red 10 m north of the first player, green 10 m south of the second.
  wall_mesh(Vec3(0.0f, 2.0f, -10.0f), Vec3(40.0f, 40.0f, 0.5f), Vec3(1.0f, 0.0f, 0.0f));
  wall_mesh(Vec3(60.0f, 2.0f, 10.0f), Vec3(40.0f, 40.0f, 0.5f), Vec3(0.0f, 1.0f, 0.0f));
  start(2);
  Actor* second = views[1]->viewed();
  ASSERT_NE(second, me);
  place(*me, Vec3(0.0f), 0.0f);
  place(*second, Vec3(60.0f, 0.0f, 0.0f), PI);
  me->pitch = second->pitch = 0.0f;
  tree->step_lockstep();
  renderer->render_frame();
  const Image img = renderer->capture_window();

  for (int s = 0; s < 2; ++s) {
    const TargetRect& r = views[static_cast<size_t>(s)]->sv->rect;
    EXPECT_FLOAT_EQ(r.x, 0.0f) << s;
    EXPECT_FLOAT_EQ(r.y, s == 0 ? 0.0f : 0.5f) << s;
    EXPECT_FLOAT_EQ(r.w, 1.0f) << s;
    EXPECT_FLOAT_EQ(r.h, 0.5f) << s;
    EXPECT_EQ(renderer->capture_target(*views[static_cast<size_t>(s)]->sv).height(), H / 2) << s;
  }
  ASSERT_EQ(img.width(), W);
  // Across the whole width, the top half is red and the bottom half green.
  for (int x : {4, W / 2, W - 5}) {
    SCOPED_TRACE(x);
    const Vec3 top = px(img, x, H / 4), bottom = px(img, x, 3 * H / 4);
    EXPECT_GT(top.r, 200.0f);
    EXPECT_LT(top.g, 40.0f);
    EXPECT_GT(bottom.g, 200.0f);
    EXPECT_LT(bottom.r, 40.0f);
  }
}

}  // namespace
}  // namespace quorl::test
