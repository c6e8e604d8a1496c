// Two local players share the window: the top half is slot 0's picture and
// the bottom half slot 1's, each drawn from its own view's camera. A hidden
// window and the real renderer; the walls are unshaded so each half's colour
// says which camera drew it.
#include "../view/view_fixture.h"

#include "engine/render/render_test_util.h"

#include <cstdlib>

namespace quorl::test {
namespace {

class SplitViews : public ViewTest {
 protected:
  static constexpr int W = 128, H = 96;

  static void SetUpTestSuite() {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) setenv("SDL_VIDEODRIVER", "offscreen", 1);
    Window::hold_video();
  }
  void SetUp() override {
    window = make_test_window(W, H);
    ASSERT_TRUE(window->is_open()) << window->error();
    renderer = std::make_unique<Renderer>(*window);
    ASSERT_TRUE(renderer->is_ready()) << renderer->error();
    PlayerView::platform.add_target = [r = renderer.get()](const World3D* w) { return r->add_target(w); };
    PlayerView::platform.remove_target = [r = renderer.get()](const std::shared_ptr<RenderTarget>& t) {
      r->remove_target(t);
    };
    ViewTest::SetUp();
    auto* we = world->make_child<WorldEnvironment>();
    Environment& e = we->edit_environment();
    e.background = Environment::Background::COLOR;
    e.background_color = Vec3(0.0f);
    e.ambient.source = Environment::AmbientSource::DISABLED;
  }
  void TearDown() override {
    ViewTest::TearDown();  // the views hand their targets back first
    PlayerView::platform = {};
    renderer.reset();
    window.reset();
  }
  void wall_mesh(const Vec3& c, const Vec3& size, const Vec3& colour) {
    auto m = std::make_shared<SurfaceMaterial>();
    m->albedo = Vec4(colour, 1.0f);
    m->unshaded = true;
    auto* mi = world->make_child<MeshInstance3D>("wall", PrimitiveMesh::mesh(PrimitiveMesh::box(size)));
    mi->set_position(c);
    mi->set_material_override(std::move(m));
  }
  static Vec3 px(const Image& img, int x, int y) { return Vec3(img.get_pixel(x, y)) * 255.0f; }

  std::unique_ptr<Window> window;
  std::unique_ptr<Renderer> renderer;
};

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
