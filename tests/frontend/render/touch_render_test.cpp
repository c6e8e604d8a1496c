// The on-screen controls on the real window with "--touch", drawn over the
// match as the client draws them. The picture is saved in the test output folder.
#include "overlay_render_fixture.h"

#include "frontend/touch/touch_controls.h"
#include "../../support/test_output.h"

namespace quorl::test {
namespace {

Vec4 px(const Image& img, Vec2 p) { return img.get_pixel(static_cast<int>(p.x), static_cast<int>(p.y)); }
float lum(const Vec4& c) { return (c.r + c.g + c.b) / 3.0f; }

using TouchRender = OverlayRenderTest;

TEST_F(TouchRender, FireFillAndStickRingShowAtTheirAnchors) {
  G::parse_args({"--touch"});
  start(1);
  ASSERT_EQ(views.size(), 1u);
  TouchControls& tc = *views[0]->touch;
  ASSERT_TRUE(tc.visible()) << "a phone shows its controls";
  renderer->render_frame();
  const Image img = renderer->capture_window();
  save_step(img, "overlay");
  ASSERT_NEAR(tc.u, 1.0f, 1e-4f);
  // FIRE's red fill, beside its icon and label, against the ground just outside it.
  const Vec2 fire(W - 132.0f, H - 170.0f);
  EXPECT_NEAR(tc.button("fire").pos.x, fire.x, 1e-3f);
  const Vec4 in = px(img, fire + Vec2(40.0f, 0.0f)), out = px(img, fire + Vec2(80.0f, 0.0f));
  EXPECT_GT((in.r - in.g) - (out.r - out.g), 0.06f) << "red inside FIRE";
  // The stick's ring at 78 u around (150, h - 160), brighter than the disc inside it.
  const Vec2 stick(150.0f, H - 160.0f);
  float ring = 0.0f;
  for (float dx = -3.0f; dx <= 2.0f; dx += 1.0f) ring = std::max(ring, lum(px(img, stick + Vec2(-78.0f + dx, 0.0f))));
  const float disc = lum(px(img, stick + Vec2(-60.0f, 0.0f)));
  EXPECT_GT(ring - disc, 0.1f) << "the ring";
}

}  // namespace
}  // namespace quorl::test
