// Shared set-up of the renderer tests: SDL's offscreen driver (EGL on Mesa,
// no X server), one hidden window per test, a scene tree with a World3D and
// helpers to place boxes and cameras and read pixels back.
#pragma once

#include "engine/mesh/primitive_mesh.h"
#include "engine/mesh/surface_material.h"
#include "engine/render/renderer.h"
#include "engine/render/window.h"
#include "engine/scene/camera_3d.h"
#include "engine/scene/mesh_instance_3d.h"
#include "engine/scene/scene_tree.h"
#include "engine/scene/world3d.h"
#include "engine/scene/world_environment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>

namespace quorl::test {

inline float srgb(float v) {
  v = v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
  return v <= 0.0031308f ? v * 12.92f : 1.055f * std::pow(v, 1.0f / 2.4f) - 0.055f;
}

// A hidden, fixed-size window for pixel tests.
inline std::unique_ptr<Window> make_test_window(int width, int height) {
  Window::Options o;
  o.width = width;
  o.height = height;
  o.hidden = true;
  o.resizable = false;
  return std::make_unique<Window>(o);
}

// The window's size is the template's; most tests take RenderFixture.
template <int Width, int Height>
class SizedRenderFixture : public ::testing::Test {
 protected:
  static constexpr int W = Width, H = Height;

  static void SetUpTestSuite() {
    // Must come before the video hold, since SDL reads the driver name when video starts. The
    // final 1 overrides a value already set in the environment.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    Window::hold_video();
  }

  void SetUp() override {
    window = make_test_window(W, H);
    // A failed ASSERT leaves SetUp at once and the test body is skipped, but TearDown still runs,
    // with the later pointers null.
    ASSERT_TRUE(window->is_open()) << window->error();
    renderer = std::make_unique<Renderer>(*window);
    ASSERT_TRUE(renderer->is_ready()) << renderer->error();
    tree = std::make_unique<SceneTree>();
    world = tree->root()->make_child<World3D>("world");
  }
  void TearDown() override {
    // Reverse of the set-up order: the renderer was built on the window, so the window goes last.
    tree.reset();
    renderer.reset();
    window.reset();
  }

  std::shared_ptr<SurfaceMaterial> mat(const Vec3& color, bool unshaded = false) {
    auto m = std::make_shared<SurfaceMaterial>();
    m->albedo = Vec4(color, 1.0f);
    m->unshaded = unshaded;
    return m;
  }
  MeshInstance3D* box(Node* parent, const Vec3& pos, const Vec3& size, MaterialRef m) {
    auto* mi = parent->make_child<MeshInstance3D>("box", PrimitiveMesh::mesh(PrimitiveMesh::box(size)));
    mi->set_position(pos);
    mi->set_material_override(std::move(m));
    return mi;
  }
  Camera3D* camera(Node* parent, const Vec3& pos, const Vec3& look_dir, bool current = true) {
    auto* c = parent->make_child<Camera3D>("cam");
    c->set_transform(Transform(Basis::looking_at(look_dir), pos));
    // Pass false for a further camera in the same world that a target picks with set_camera.
    if (current) c->make_current();
    return c;
  }
  // Plain environment: flat background, no ambient light, linear tone mapping.
  WorldEnvironment* flat_env(Node* parent, const Vec3& bg) {
    auto* we = parent->make_child<WorldEnvironment>();
    Environment& e = we->edit_environment();
    e.background = Environment::Background::COLOR;
    e.background_color = bg;
    // With no ambient light, a shaded surface that no lamp reaches stays black, so shadow tests
    // can compare against near zero.
    e.ambient.source = Environment::AmbientSource::DISABLED;
    return we;
  }
  Image frame() {
    // Blend 0 draws interpolated nodes at the start of their last step; tests of blending call
    // render_frame themselves.
    renderer->render_frame(0.0f);
    return renderer->capture_window();
  }
  // Pixel as 0..255 RGB.
  static Vec3 px(const Image& img, int x, int y) { return Vec3(img.get_pixel(x, y)) * 255.0f; }
  // For example, linear 0.5 becomes about 0.735, so 187.5 is expected.
  static Vec3 expect_srgb(const Vec3& linear) {
    return Vec3(srgb(linear.r), srgb(linear.g), srgb(linear.b)) * 255.0f;
  }

  std::unique_ptr<Window> window;
  std::unique_ptr<Renderer> renderer;
  std::unique_ptr<SceneTree> tree;
  // Owned by the tree; a test that replaces the tree must set this again.
  World3D* world = nullptr;
};

using RenderFixture = SizedRenderFixture<128, 96>;

// Copies both colours first, so an argument that renders a frame runs once, not once per channel.
#define EXPECT_PIXEL_NEAR(actual, expected, tol)                                            \
  do {                                                                                      \
    Vec3 a_ = (actual), e_ = (expected);                                                    \
    EXPECT_NEAR(a_.r, e_.r, tol) << "green " << a_.g << " blue " << a_.b;                   \
    EXPECT_NEAR(a_.g, e_.g, tol) << "red " << a_.r << " blue " << a_.b;                     \
    EXPECT_NEAR(a_.b, e_.b, tol) << "red " << a_.r << " green " << a_.g;                    \
  } while (0)

}  // namespace quorl::test
