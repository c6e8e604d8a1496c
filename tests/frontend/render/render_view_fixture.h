// ViewTest with a hidden window and the real renderer: the views' targets
// are the renderer's, the world has a black background and no ambient light
// unless a test sets them.
#pragma once

#include "../view/view_fixture.h"

#include "engine/render/render_test_util.h"

#include <cstdlib>

namespace quorl::test {

class RenderViewTest : public ViewTest {
 protected:
  static constexpr int W = 128, H = 96;
  WorldEnvironment* env = nullptr;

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
    env = world->make_child<WorldEnvironment>();
    Environment& e = env->edit_environment();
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

}  // namespace quorl::test
