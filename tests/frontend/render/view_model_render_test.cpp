// The first-person gun on screen: in split screen each half shows its own
// gun in its lower right and never the other player's, which stands right
// in front of it; a scoped rifle at full aim shows no gun at all.
#include "render_view_fixture.h"

#include "support/test_output.h"

#include "engine/scene/directional_light_3d.h"

namespace quorl::test {
namespace {

class ViewModelRender : public RenderViewTest {
 protected:
  void SetUp() override {
    RenderViewTest::SetUp();
    Environment& e = env->edit_environment();
    e.background_color = BG;
    e.ambient.source = Environment::AmbientSource::COLOR;
    e.ambient.color = Vec3(0.8f);
    auto* sun = world->make_child<DirectionalLight3D>();
    sun->set_rotation(Vec3(-0.8f, 0.4f, 0.0f));
  }
  // Pixels of a region of `img` (fractions of its size) that differ from the
  // background, as the top left corner shows it.
  static int drawn(const Image& img, float x0, float y0, float x1, float y1) {
    int n = 0;
    const Vec3 bg = px(img, 0, 0);
    for (int y = int(y0 * img.height()); y < int(y1 * img.height()); ++y)
      for (int x = int(x0 * img.width()); x < int(x1 * img.width()); ++x)
        if (glm::length(px(img, x, y) - bg) > 40.0f) ++n;
    return n;
  }
  Image frame() {
    for (int i = 0; i < 40; ++i) tree->step_lockstep();  // the guns settle into their poses
    renderer->render_frame();
    return renderer->capture_window();
  }
  static constexpr Vec3 BG{0.25f, 0.35f, 0.6f};
};

TEST_F(ViewModelRender, EachSplitViewShowsItsOwnGunInTheLowerRight) {
  start(2);
  Actor* second = views[1]->viewed();
  // Face to face 1.2 m apart: each gun lies in the middle of the other's view.
  place(*me, Vec3(0.0f), 0.0f);
  place(*second, Vec3(0.0f, 0.0f, -1.2f), PI);
  me->pitch = second->pitch = 0.0f;
  const Image img = frame();
  save_step(img, "split");
  for (int s = 0; s < 2; ++s) {
    SCOPED_TRACE(s);
    const Image half = renderer->capture_target(*views[static_cast<size_t>(s)]->sv);
    save_step(half, "view" + std::to_string(s));
    const int lower_right = drawn(half, 0.55f, 0.55f, 1.0f, 1.0f);
    EXPECT_GT(lower_right, half.width() * half.height() / 40);
    EXPECT_EQ(drawn(half, 0.0f, 0.0f, 0.45f, 1.0f), 0) << "left half";
    EXPECT_EQ(drawn(half, 0.3f, 0.0f, 0.7f, 0.5f), 0) << "upper middle: the other player's gun";
  }
}

TEST_F(ViewModelRender, ASniperAtFullAimShowsNoGun) {
  start(1);
  me->weapons[0] = Actor::make_weapon("longreach");
  me->widx = 0;
  views[0]->on_weapon_changed();
  Image hip = frame();
  save_step(hip, "hip");
  EXPECT_GT(drawn(hip, 0.5f, 0.5f, 1.0f, 1.0f), 0);
  me->ads_amt = 1.0f;
  me->c_ads = true;
  views[0]->place_camera(1.0f / 60.0f);
  renderer->render_frame();
  Image aimed = renderer->capture_window();
  save_step(aimed, "aimed");
  EXPECT_EQ(drawn(aimed, 0.0f, 0.0f, 1.0f, 1.0f), 0);
}

}  // namespace
}  // namespace quorl::test
