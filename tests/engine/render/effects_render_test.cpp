// Screen-space passes and exposure: ambient occlusion, reflections, indirect
// light, edge and temporal anti-aliasing, the roughness limiter, light size
// and automatic exposure, each compared
// with itself switched off on a small scene; switching every effect on, off
// and on again leaves no GL error and no GL object behind.
#include "render_test_util.h"
#include "support/test_output.h"

#include "engine/mesh/shader_material.h"
#include "engine/scene/directional_light_3d.h"
#include "engine/scene/fog_volume_3d.h"
#include "engine/scene/reflection_probe_3d.h"
#include "engine/render/shader_library.h"
#include "engine/scene/spot_light_3d.h"

#include <epoxy/gl.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace quorl::test {
namespace {

class EffectsRender : public ::testing::Test {
 protected:
  static constexpr int W = 256, H = 144;

  static void SetUpTestSuite() {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    Window::hold_video();
  }
  void SetUp() override {
    Window::Options o;
    o.width = W;
    o.height = H;
    o.hidden = true;
    o.resizable = false;
    window = std::make_unique<Window>(o);
    ASSERT_TRUE(window->is_open()) << window->error();
    renderer = std::make_unique<Renderer>(*window);
    ASSERT_TRUE(renderer->is_ready()) << renderer->error();
    tree = std::make_unique<SceneTree>();
    world = tree->root()->make_child<World3D>("world");
    env_node = world->make_child<WorldEnvironment>();
    Environment& e = env_node->edit_environment();
    e.background = Environment::Background::COLOR;
    e.background_color = Vec3(0.0f);
    e.ambient.source = Environment::AmbientSource::DISABLED;
    target = renderer->add_target(world);
  }
  void TearDown() override {
    tree.reset();
    renderer.reset();
    window.reset();
  }

  Environment& env() { return env_node->edit_environment(); }

  std::shared_ptr<SurfaceMaterial> mat(const Vec3& color, bool unshaded = false, float roughness = 1.0f) {
    auto m = std::make_shared<SurfaceMaterial>();
    m->albedo = Vec4(color, 1.0f);
    m->unshaded = unshaded;
    m->roughness = roughness;
    return m;
  }
  MeshInstance3D* add(MeshSurface s, const Vec3& pos, MaterialRef m) {
    auto* mi = world->make_child<MeshInstance3D>("mesh", PrimitiveMesh::mesh(std::move(s)));
    mi->set_position(pos);
    mi->set_material_override(std::move(m));
    return mi;
  }
  Camera3D* look(const Vec3& from, const Vec3& at) {
    cam = world->make_child<Camera3D>("cam");
    cam->set_transform(Transform(Basis::looking_at(safe_normalized(at - from)), from));
    cam->make_current();
    return cam;
  }
  // Window pixel of a world point seen by the current camera.
  glm::ivec2 screen(const Vec3& p) const {
    Mat4 vp = cam->projection_matrix(float(W) / float(H)) * glm::inverse(cam->transform().to_mat4());
    Vec4 c = vp * Vec4(p, 1.0f);
    Vec2 ndc = Vec2(c) / c.w;
    return {int((ndc.x * 0.5f + 0.5f) * W), int((0.5f - ndc.y * 0.5f) * H)};
  }
  // Renders a frame, checks GL stayed clean and saves it under the test's name.
  Image frame(const std::string& step) {
    renderer->render_frame(0.0f);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << step;
    Image img = renderer->capture_window();
    test::save_step(img, step);
    return img;
  }
  // How much redder than grey a pixel is (0..255).
  static float redness(const Image& img, glm::ivec2 p) {
    Vec4 c = img.get_pixel(p.x, p.y) * 255.0f;
    return c.r - 0.5f * (c.g + c.b);
  }
  // A few frames, for what reads the frame before; the last one.
  Image settle(const std::string& step, int frames = 3) {
    Image img;
    for (int i = 0; i < frames; ++i) img = frame(step + "_" + std::to_string(i));
    return img;
  }
  static float lum(const Image& img, glm::ivec2 p) {
    Vec3 c = Vec3(img.get_pixel(p.x, p.y)) * 255.0f;
    return (c.r + c.g + c.b) / 3.0f;
  }
  // Pixels of the picture strictly between the two colours of a hard edge.
  static int in_between(const Image& img, float lo, float hi) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) {
        float v = lum(img, {x, y});
        if (v > lo && v < hi) ++n;
      }
    return n;
  }

  std::unique_ptr<Window> window;
  std::unique_ptr<Renderer> renderer;
  std::unique_ptr<SceneTree> tree;
  World3D* world = nullptr;
  WorldEnvironment* env_node = nullptr;
  std::shared_ptr<RenderTarget> target;
  Camera3D* cam = nullptr;
};

TEST_F(EffectsRender, TheContextMakesEveryPass) {
  EXPECT_EQ(renderer->kind(), RendererKind::FORWARD_PLUS);
  for (const std::string& e : renderer->shader_errors()) ADD_FAILURE() << e;
}

// A white floor under white ambient light with a box standing on it.
class AmbientOcclusion : public EffectsRender {
 protected:
  void SetUp() override {
    EffectsRender::SetUp();
    Environment& e = env();
    e.ambient.source = Environment::AmbientSource::COLOR;
    e.ambient.color = Vec3(0.6f);
    add(PrimitiveMesh::box({12.0f, 0.1f, 12.0f}), {0.0f, -0.05f, 0.0f}, mat(Vec3(1.0f)));
    add(PrimitiveMesh::box(Vec3(1.0f)), {0.0f, 0.5f, 0.0f}, mat({0.9f, 0.6f, 0.3f}));
    look({0.0f, 2.5f, 4.0f}, {0.0f, 0.0f, 0.5f});
  }
  glm::ivec2 at_foot() const { return screen({0.0f, 0.0f, 0.56f}); }   // floor touching the box's front face
  glm::ivec2 a_metre() const { return screen({0.0f, 0.0f, 1.6f}); }    // a metre in front of it
};

TEST_F(AmbientOcclusion, DarkensTheFloorWhereItMeetsTheBoxAndNotAMetreAway) {
  Image off = frame("off");
  ASSERT_GT(lum(off, a_metre()), 100.0f);
  EXPECT_NEAR(lum(off, at_foot()), lum(off, a_metre()), 3.0f);

  env().ssao.enabled = true;
  Image on = frame("on");
  EXPECT_LT(lum(on, at_foot()), lum(off, at_foot()) - 25.0f);
  EXPECT_NEAR(lum(on, a_metre()), lum(off, a_metre()), 8.0f);
  // the open floor far off, seen at a grazing angle, does not occlude itself
  for (float z = -5.0f; z <= 2.0f; z += 0.25f) {
    glm::ivec2 p = screen({3.0f, 0.0f, z});
    EXPECT_NEAR(lum(on, p), lum(off, p), 6.0f) << "z " << z;
  }

  // Direct light is left alone unless asked: a sun straight down adds the same at the foot.
  auto* sun = world->make_child<DirectionalLight3D>();
  sun->set_transform(Transform(Basis::looking_at({0.0f, -1.0f, 0.0f}, {0.0f, 0.0f, -1.0f}), Vec3(0.0f)));
  sun->edit().energy = 0.3f;
  Image lit = frame("sun");
  float gain = lum(lit, at_foot()) - lum(on, at_foot());
  env().ssao.light_affect = 1.0f;
  Image affected = frame("light_affect");
  EXPECT_LT(lum(affected, at_foot()) - lum(on, at_foot()), gain - 5.0f);
}

TEST_F(AmbientOcclusion, FadesOutWithDistanceAndSurvivesBadValues) {
  env().ssao.enabled = true;
  Image near = frame("near");
  RenderingSettings row;
  row.ssao = RenderingSettings::Ssao{};
  row.ssao->fadeout_from = 0.5f;
  row.ssao->fadeout_to = 1.0f;
  renderer->apply_rendering_settings(row);
  Image faded = frame("faded");
  EXPECT_GT(lum(faded, at_foot()), lum(near, at_foot()) + 20.0f);

  struct Case {
    const char* name;
    float radius, intensity, power;
    int blur_passes;
  } cases[] = {
      {"nan_radius", NAN, 2.0f, 1.5f, 2},
      {"negative_radius", -3.0f, 2.0f, 1.5f, 2},
      {"infinite_intensity", 1.0f, INFINITY, 1.5f, 2},
      {"zero_power", 1.0f, 2.0f, 0.0f, -4},
  };
  row.ssao = RenderingSettings::Ssao{};
  renderer->apply_rendering_settings(row);
  for (const Case& c : cases) {
    env().ssao.radius = c.radius;
    env().ssao.intensity = c.intensity;
    env().ssao.power = c.power;
    row.ssao->blur_passes = c.blur_passes;
    renderer->apply_rendering_settings(row);
    Image img = frame(c.name);
    // the floor away from the box stays lit: no NaN spread, no black frame
    EXPECT_GT(lum(img, screen({3.0f, 0.0f, 2.0f})), 60.0f) << c.name;
  }
}

// Pixel-to-pixel noise along the rows y0..y1 from x0 to x1, where the true
// value changes smoothly: what a pass's sampling leaves when nothing blurs it.
float band_noise(const Image& img, glm::ivec2 from, glm::ivec2 to, float (*value)(const Image&, glm::ivec2)) {
  float sum = 0.0f;
  int n = 0;
  for (int y = from.y; y <= to.y; ++y)
    for (int x = from.x + 1; x < to.x; ++x, ++n)
      sum += std::abs(value(img, {x, y}) - 0.5f * (value(img, {x - 1, y}) + value(img, {x + 1, y})));
  return sum / float(std::max(n, 1));
}

float max_difference(const Image& a, const Image& b) {
  float m = 0.0f;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      Vec4 d = glm::abs(a.get_pixel(x, y) - b.get_pixel(x, y)) * 255.0f;
      m = std::max({m, d.r, d.g, d.b});
    }
  return m;
}

// ULTRA spends its samples by the adaptive target: the crease along the
// box's foot is less noisy the more is spent, and at 0.5 it takes about what
// 1 gives, while the open floor, which any count gets right, stays the same.
TEST_F(AmbientOcclusion, TheAdaptiveTargetSpendsSamplesWhereTheFloorMeetsTheBox) {
  env().ssao.enabled = true;
  RenderingSettings row;
  row.ssao = RenderingSettings::Ssao{RenderQuality::ULTRA, false, 0.5f, 0};
  auto at = [&](float target, const char* step) {
    row.ssao->adaptive_target = target;
    renderer->apply_rendering_settings(row);
    return frame(step);
  };
  Image none = at(0.0f, "target_0"), half = at(0.5f, "target_half"), all = at(1.0f, "target_1");
  // the floor along the box's front face, up to a quarter metre out
  const glm::ivec2 from = screen({-0.45f, 0.0f, 0.52f}), to = screen({0.45f, 0.0f, 0.75f});
  ASSERT_GT(to.x - from.x, 15);
  ASSERT_GT(to.y - from.y, 2);
  float n0 = band_noise(none, from, to, lum), n_half = band_noise(half, from, to, lum),
        n1 = band_noise(all, from, to, lum);
  EXPECT_LT(n1, n0 * 0.7f) << n0 << " " << n1;
  EXPECT_LT(n_half, n0 * 0.7f) << n0 << " " << n_half;
  // the crease still darkens as much
  EXPECT_LT(lum(all, at_foot()), lum(all, a_metre()) - 25.0f);
  for (const Vec3& p : {Vec3(3.0f, 0.0f, 2.0f), Vec3(-3.0f, 0.0f, -3.0f), Vec3(0.0f, 0.0f, 2.2f)}) {
    EXPECT_NEAR(lum(all, screen(p)), lum(none, screen(p)), 3.0f) << p.x << " " << p.z;
    EXPECT_NEAR(lum(half, screen(p)), lum(none, screen(p)), 3.0f) << p.x << " " << p.z;
  }
}

// A target out of range or not finite draws as its clamp (the default when
// not finite); below ULTRA the target is not read.
TEST_F(AmbientOcclusion, AnAdaptiveTargetOutOfRangeDrawsAsItsClamp) {
  env().ssao.enabled = true;
  struct Case {
    const char* name;
    RenderQuality quality;
    float target, drawn_as;
  } cases[] = {
      {"nan", RenderQuality::ULTRA, NAN, 0.5f},
      {"infinite", RenderQuality::ULTRA, INFINITY, 0.5f},
      {"negative", RenderQuality::ULTRA, -2.0f, 0.0f},
      {"above_one", RenderQuality::ULTRA, 7.0f, 1.0f},
      {"high_ignores_it", RenderQuality::HIGH, 0.0f, 1.0f},
  };
  for (const Case& c : cases) {
    RenderingSettings row;
    row.ssao = RenderingSettings::Ssao{c.quality, false, c.target, 1};
    renderer->apply_rendering_settings(row);
    Image bad = frame(std::string(c.name) + "_given");
    row.ssao->adaptive_target = c.drawn_as;
    renderer->apply_rendering_settings(row);
    Image clamped = frame(std::string(c.name) + "_clamped");
    EXPECT_EQ(max_difference(bad, clamped), 0.0f) << c.name;
  }
}

// A bright green box on a metal floor, nothing else lit, a black background:
// the floor shows only what it reflects.
class Reflections : public EffectsRender {
 protected:
  void SetUp() override {
    EffectsRender::SetUp();
    floor_mat = mat(Vec3(1.0f), false, 0.05f);
    floor_mat->metallic = 1.0f;
    add(PrimitiveMesh::box({12.0f, 0.1f, 12.0f}), {0.0f, -0.05f, 0.0f}, floor_mat);
    add(PrimitiveMesh::box(Vec3(1.0f)), {0.0f, 0.5f, 0.0f}, mat({0.1f, 1.0f, 0.1f}, true));
    look({0.0f, 1.5f, 4.0f}, {0.0f, 0.3f, 0.0f});
  }
  // the floor point whose mirror ray meets the middle of the box's front face
  glm::ivec2 mirror_of_box() const { return screen({0.0f, 0.0f, 1.375f}); }
  glm::ivec2 mirror_of_nothing() const { return screen({2.5f, 0.0f, 1.375f}); }
  static float green(const Image& img, glm::ivec2 p) { return img.get_pixel(p.x, p.y).g * 255.0f; }
  std::shared_ptr<SurfaceMaterial> floor_mat;
};

TEST_F(Reflections, ASmoothFloorShowsTheBoxAndARoughOneDoesNot) {
  Image off = settle("off");
  EXPECT_LT(green(off, mirror_of_box()), 10.0f);
  env().ssr.enabled = true;
  Image on = settle("on");
  EXPECT_GT(green(on, mirror_of_box()), 120.0f);
  EXPECT_LT(green(on, mirror_of_nothing()), 10.0f);
  // the box itself is untouched
  EXPECT_NEAR(green(on, screen({0.0f, 0.5f, 0.5f})), green(off, screen({0.0f, 0.5f, 0.5f})), 2.0f);

  floor_mat->roughness = 0.8f;
  Image rough = settle("rough");
  EXPECT_LT(green(rough, mirror_of_box()), 15.0f);
}

TEST_F(Reflections, BadStepsAndTolerancesStillDraw) {
  env().ssr.enabled = true;
  struct Case {
    const char* name;
    int steps;
    float fade_in, fade_out, tolerance;
  } cases[] = {
      {"zero_steps", 0, 0.15f, 2.0f, 0.2f},
      {"negative_steps", -5, 0.15f, 2.0f, 0.2f},
      {"nan_fades", 64, NAN, NAN, 0.2f},
      {"negative_tolerance", 64, 0.15f, 2.0f, -1.0f},
      {"huge_steps", 1 << 30, 0.15f, INFINITY, INFINITY},
  };
  for (const Case& c : cases) {
    env().ssr.max_steps = c.steps;
    env().ssr.fade_in = c.fade_in;
    env().ssr.fade_out = c.fade_out;
    env().ssr.depth_tolerance = c.tolerance;
    Image img = settle(c.name);
    // the box still shows and nothing turns the floor white or NaN-black everywhere
    EXPECT_GT(green(img, screen({0.0f, 0.5f, 0.5f})), 200.0f) << c.name;
    EXPECT_LT(green(img, mirror_of_nothing()), 10.0f) << c.name;
  }
}

// A red wall lit by the sun beside a white floor; no ambient light.
class IndirectLight : public EffectsRender {
 protected:
  void SetUp() override {
    EffectsRender::SetUp();
    add(PrimitiveMesh::box({12.0f, 0.1f, 12.0f}), {0.0f, -0.05f, 0.0f}, mat(Vec3(0.8f)));
    wall = add(PrimitiveMesh::box({0.1f, 3.0f, 6.0f}), {-1.05f, 1.5f, 0.0f}, mat({0.9f, 0.05f, 0.05f}));
    auto* sun = world->make_child<DirectionalLight3D>();
    sun->set_transform(Transform(Basis::looking_at(safe_normalized({-0.6f, -0.8f, 0.0f})), Vec3(0.0f)));
    sun->edit().energy = 0.6f;
    look({3.0f, 2.2f, 3.5f}, {-0.3f, 0.3f, 0.0f});
  }
  glm::ivec2 beside_wall() const { return screen({-0.8f, 0.0f, 0.5f}); }
  glm::ivec2 far_from_wall() const { return screen({3.5f, 0.0f, -1.5f}); }
  MeshInstance3D* wall = nullptr;
};

TEST_F(IndirectLight, TheRedWallTintsTheFloorBesideItOnly) {
  Image off = settle("off");
  ASSERT_GT(lum(off, beside_wall()), 80.0f);
  EXPECT_LT(std::abs(redness(off, beside_wall())), 3.0f);
  env().ssil.enabled = true;
  env().ssil.radius = 2.0f;
  Image on = settle("on");
  EXPECT_GT(redness(on, beside_wall()), 5.0f);
  EXPECT_LT(std::abs(redness(on, far_from_wall())), 3.0f);
  // the intensity scales it all the way down
  env().ssil.intensity = 0.0f;
  EXPECT_LT(std::abs(redness(settle("no_intensity"), beside_wall())), 3.0f);
}

// As with occlusion: more spent, less noise in the tint beside the wall,
// and 0.5 spends about as much there as 1; the floor far off stays the same.
TEST_F(IndirectLight, TheAdaptiveTargetSpendsSamplesBesideTheWall) {
  env().ssil.enabled = true;
  env().ssil.radius = 2.0f;
  RenderingSettings row;
  row.ssil = RenderingSettings::Ssil{RenderQuality::ULTRA, false, 0.5f, 0};
  auto at = [&](float target, const char* step) {
    row.ssil->adaptive_target = target;
    renderer->apply_rendering_settings(row);
    return settle(step);
  };
  Image none = at(0.0f, "target_0"), half = at(0.5f, "target_half"), all = at(1.0f, "target_1");
  // the floor from beside the wall out to the right of it on screen
  const glm::ivec2 from = beside_wall(), to = from + glm::ivec2(24, 3);
  float n0 = band_noise(none, from, to, redness), n_half = band_noise(half, from, to, redness),
        n1 = band_noise(all, from, to, redness);
  EXPECT_LT(n1, n0 * 0.7f) << n0 << " " << n1;
  EXPECT_LT(n_half, n0 * 0.7f) << n0 << " " << n_half;
  EXPECT_GT(redness(all, beside_wall()), 5.0f);
  for (const Vec3& p : {Vec3(3.5f, 0.0f, -1.5f), Vec3(2.0f, 0.0f, 2.0f)}) {
    EXPECT_NEAR(redness(all, screen(p)), redness(none, screen(p)), 2.0f) << p.x << " " << p.z;
    EXPECT_NEAR(redness(half, screen(p)), redness(none, screen(p)), 2.0f) << p.x << " " << p.z;
  }
}

TEST_F(IndirectLight, GlobalIlluminationTintsTheFloorAndADynamicWallAddsNothing) {
  Image off = settle("off");
  env().sdfgi.enabled = true;
  Image on = settle("on");
  EXPECT_GT(redness(on, beside_wall()), redness(off, beside_wall()) + 5.0f);
  // occlusion keeps what the probes in the open hand the floor
  env().sdfgi.use_occlusion = true;
  EXPECT_GT(redness(settle("occlusion", 4), beside_wall()), redness(off, beside_wall()) + 5.0f);
  env().sdfgi.use_occlusion = false;
  // the floor still sees the light it bounces: lit, not black
  EXPECT_GT(lum(on, far_from_wall()), lum(off, far_from_wall()) - 3.0f);

  // a wall marked as moving receives the light but adds none to it
  wall->set_gi_mode(GeometryInstance3D::GiMode::DISABLED);
  Image dynamic = settle("dynamic_wall");
  EXPECT_LT(redness(dynamic, beside_wall()), redness(off, beside_wall()) + 2.0f);
  EXPECT_GT(lum(dynamic, screen({-1.0f, 1.5f, 0.0f})), 20.0f);

  // probes that do not gather the sky add to an ambient colour, never take its place
  env().ambient.source = Environment::AmbientSource::COLOR;
  env().ambient.color = Vec3(0.3f);
  env().sdfgi.enabled = false;
  Image ambient = settle("ambient");
  env().sdfgi.enabled = true;
  EXPECT_GE(lum(settle("ambient_and_gi"), far_from_wall()), lum(ambient, far_from_wall()) - 1.0f);
}

TEST_F(IndirectLight, SixCascadesReachWhatFourDoNot) {
  // cells this small keep four cascades within a few metres of the camera
  Image off = settle("off");
  env().sdfgi.enabled = true;
  env().sdfgi.min_cell_size = 0.02f;
  env().sdfgi.cascades = 4;
  Image four = settle("four", 4);
  EXPECT_LT(redness(four, beside_wall()), redness(off, beside_wall()) + 2.0f);
  env().sdfgi.cascades = 6;
  Image six = settle("six", 4);
  EXPECT_GT(redness(six, beside_wall()), redness(off, beside_wall()) + 5.0f);
}

// A closed, roofed room beside a sunlit yard, seen from inside: the only
// light in the room is what the yard's probes hand through the wall.
class WallBetween : public EffectsRender {
 protected:
  void SetUp() override {
    EffectsRender::SetUp();
    add(PrimitiveMesh::box({14.0f, 0.1f, 14.0f}), {0.0f, -0.05f, 0.0f}, mat(Vec3(0.8f)));
    // the wall between, lit red on its yard side
    add(PrimitiveMesh::box({0.4f, 3.2f, 14.0f}), {0.2f, 1.6f, 0.0f}, mat({0.9f, 0.05f, 0.05f}));
    add(PrimitiveMesh::box({0.2f, 3.2f, 6.4f}), {-4.1f, 1.6f, 0.0f}, mat(Vec3(0.8f)));
    for (float z : {-3.1f, 3.1f}) add(PrimitiveMesh::box({4.4f, 3.2f, 0.2f}), {-2.0f, 1.6f, z}, mat(Vec3(0.8f)));
    add(PrimitiveMesh::box({4.4f, 0.2f, 6.4f}), {-2.0f, 3.3f, 0.0f}, mat(Vec3(0.8f)));
    auto* sun = world->make_child<DirectionalLight3D>();
    sun->set_transform(Transform(Basis::looking_at(safe_normalized({-0.6f, -0.8f, 0.0f})), Vec3(0.0f)));
    sun->edit().energy = 1.0f;
    sun->edit().shadow_enabled = true;
    look({-2.0f, 1.6f, 0.0f}, {0.0f, 1.2f, 0.8f});
    env().sdfgi.enabled = true;
  }
  glm::ivec2 inner_face() const { return screen({-0.01f, 1.2f, 0.8f}); }
};

TEST_F(WallBetween, OcclusionKeepsTheYardsLightOutOfTheRoom) {
  env().sdfgi.enabled = false;
  Image off = settle("off");
  ASSERT_LT(lum(off, inner_face()), 3.0f) << "the room is not closed";
  env().sdfgi.enabled = true;
  float leak = redness(settle("leak", 4), inner_face());
  ASSERT_GT(leak, 30.0f) << "the fixture shows no leak to stop";
  // from a fresh start: what leaked in already would bounce on for a while
  env().sdfgi.enabled = false;
  frame("restart");
  env().sdfgi.enabled = true;
  env().sdfgi.use_occlusion = true;
  Image closed = settle("occluded", 4);
  EXPECT_LT(redness(closed, inner_face()), 0.1f * leak);
  EXPECT_LT(lum(closed, inner_face()), 3.0f);
}

// Two views side by side: each one's probes are relit in turn, one view a
// frame, except that a view whose cascades start over is lit at once; both
// pictures still take the wall's colour.
TEST_F(IndirectLight, SplitViewsRelightTheirProbesInTurn) {
  env().sdfgi.enabled = true;
  const float whole_red = redness(settle("one_view"), beside_wall());
  target->rect = RenderTarget::split_rect(0, 2);
  auto other = renderer->add_target(world);
  other->rect = RenderTarget::split_rect(1, 2);
  other->set_camera(cam);
  renderer->render_frame(0.0f);
  EXPECT_EQ(renderer->frame_stats().gi_updates, 2) << "a new view's cascades are fresh";
  int turns[2] = {};
  for (int i = 0; i < 6; ++i) {
    renderer->render_frame(0.0f);
    EXPECT_EQ(renderer->frame_stats().gi_updates, 1) << "frame " << i;
    turns[0] += target->stats.gi_updates;
    turns[1] += other->stats.gi_updates;
  }
  EXPECT_EQ(turns[0], 3);
  EXPECT_EQ(turns[1], 3);
  // the static geometry changes: every view's cascades start over at once
  wall->set_gi_mode(GeometryInstance3D::GiMode::DISABLED);
  renderer->render_frame(0.0f);
  EXPECT_EQ(renderer->frame_stats().gi_updates, 2);
  wall->set_gi_mode(GeometryInstance3D::GiMode::STATIC);
  settle("split", 8);
  for (const auto& t : {target, other}) {
    Image img = renderer->capture_target(*t);
    test::save_step(img, t == target ? "left" : "right");
    // the same point in a view of half the width and the same height (the
    // picture keeps its height, so it loses a quarter of the width each side)
    const glm::ivec2 p = beside_wall();
    const glm::ivec2 q{p.x - W / 4, p.y};
    ASSERT_TRUE(q.x >= 0 && q.x < img.width());
    EXPECT_GT(redness(img, q), whole_red * 0.5f);
    EXPECT_GT(redness(img, q), 5.0f);
  }
}

TEST_F(IndirectLight, GlobalIlluminationSurvivesBadValues) {
  env().sdfgi.enabled = true;
  struct Case {
    const char* name;
    int cascades;
    float cell, y_scale, energy;
    int rays, frames;
  } cases[] = {
      {"zero_cascades", 0, 0.2f, 0.75f, 1.0f, 64, 20},
      {"many_cascades", 99, 0.2f, 0.75f, 1.0f, 64, 20},
      {"nan_cell", 4, NAN, 0.75f, 1.0f, 64, 20},
      {"negative_cell", 4, -1.0f, 0.75f, 1.0f, 64, 20},
      {"zero_scale", 4, 0.2f, 0.0f, INFINITY, 0, 0},
  };
  for (const Case& c : cases) {
    env().sdfgi.cascades = c.cascades;
    env().sdfgi.min_cell_size = c.cell;
    env().sdfgi.y_scale = c.y_scale;
    env().sdfgi.energy = c.energy;
    RenderingSettings row;
    row.sdfgi = RenderingSettings::Sdfgi{c.rays, c.frames, 4};
    renderer->apply_rendering_settings(row);
    Image img = settle(c.name, 2);
    EXPECT_GT(lum(img, beside_wall()), 60.0f) << c.name;
    EXPECT_LT(lum(img, beside_wall()), 254.0f) << c.name;
  }
}

// Volumetric fog seen down a corridor toward a wall 6 m away.
class VolumetricFog : public EffectsRender {
 protected:
  void SetUp() override {
    EffectsRender::SetUp();
    look({0.0f, 1.0f, 0.0f}, {0.0f, 1.0f, -6.0f});
    env().volumetric_fog.enabled = true;
    env().volumetric_fog.density = 0.08f;
    env().volumetric_fog.length = 20.0f;
  }
  // a spot light shining straight down 3 m ahead, to the right
  SpotLight3D* beam() {
    auto* spot = world->make_child<SpotLight3D>();
    spot->set_transform(Transform(Basis::looking_at({0.0f, -1.0f, 0.0f}, {0.0f, 0.0f, -1.0f}), {1.0f, 3.0f, -3.0f}));
    spot->edit().range = 6.0f;
    spot->edit().energy = 6.0f;
    spot->edit().spot_angle = 15.0f;
    return spot;
  }
};

TEST_F(VolumetricFog, ASpotBeamBrightensTheFogInFrontOfADarkWall) {
  add(PrimitiveMesh::box({20.0f, 10.0f, 0.1f}), {0.0f, 0.0f, -6.0f}, mat(Vec3(0.0f)));
  SpotLight3D* spot = beam();
  glm::ivec2 in_beam = screen({1.0f, 1.0f, -3.0f}), beside = screen({-1.5f, 1.0f, -3.0f});
  env().volumetric_fog.enabled = false;
  Image off = frame("off");
  EXPECT_LT(lum(off, in_beam), 3.0f);
  env().volumetric_fog.enabled = true;
  Image on = frame("on");
  EXPECT_GT(lum(on, in_beam), lum(off, in_beam) + 25.0f);
  EXPECT_LT(lum(on, beside), lum(on, in_beam) - 20.0f);
  // the temporal filter lights a share of the cells each frame and reprojects
  // the rest: held still, the picture settles on the same beam
  RenderingSettings row;
  row.volumetric_fog_filter = true;
  renderer->apply_rendering_settings(row);
  Image filtered;
  for (int i = 0; i < 40; ++i) filtered = frame(i % 10 == 0 ? "filtered_" + std::to_string(i) : "filtered");
  EXPECT_NEAR(lum(filtered, in_beam), lum(on, in_beam), 6.0f);
  EXPECT_NEAR(lum(filtered, beside), lum(on, beside), 6.0f);
  // a grid without history lights a share of its slices and copies them into
  // the rest: its first frame already holds the beam, and once each slice has
  // been lit in its turn the copies are gone
  env().volumetric_fog.enabled = false;
  frame("filtered_dropped");
  env().volumetric_fog.enabled = true;
  Image fresh = frame("filtered_fresh");
  EXPECT_NEAR(lum(fresh, in_beam), lum(on, in_beam), 8.0f);
  EXPECT_NEAR(lum(fresh, beside), lum(on, beside), 6.0f);
  for (int i = 0; i < 4; ++i) fresh = frame("filtered_fresh_" + std::to_string(i));
  EXPECT_NEAR(lum(fresh, in_beam), lum(on, in_beam), 6.0f);
  EXPECT_NEAR(lum(fresh, beside), lum(on, beside), 6.0f);
  row.volumetric_fog_filter = false;
  renderer->apply_rendering_settings(row);
  // a light with no fog energy adds none
  spot->edit().volumetric_fog_energy = 0.0f;
  Image none = frame("no_fog_energy");
  EXPECT_LT(lum(none, in_beam), 5.0f);
}

// A thick white fog that scatters evenly gives back what it takes from the
// sun spread over every direction: a quarter of what a white matte face
// turned to the same sun shows. Forward scattering brightens it toward the
// sun and dims it away from it.
TEST_F(VolumetricFog, SunlitFogScattersNoMoreLightThanItTakesIn) {
  add(PrimitiveMesh::box({20.0f, 10.0f, 0.1f}), {0.0f, 0.0f, -6.0f}, mat(Vec3(0.0f), true));
  auto* sun = world->make_child<DirectionalLight3D>();
  sun->set_transform(Transform(Basis::looking_at({0.0f, -1.0f, 0.0f}, {0.0f, 0.0f, -1.0f}), Vec3(0.0f)));
  const float energy = 1.6f;
  sun->edit().energy = energy;
  env().volumetric_fog.density = 1.5f;
  env().volumetric_fog.albedo = Vec3(1.0f);
  env().volumetric_fog.anisotropy = 0.0f;
  const glm::ivec2 mid = screen({0.0f, 1.0f, -6.0f});
  const float even = lum(frame("even"), mid);

  // the reference: no fog, a white matte face square to a sun of a quarter the energy
  env().volumetric_fog.enabled = false;
  sun->edit().energy = energy * 0.25f;
  add(PrimitiveMesh::box({20.0f, 10.0f, 0.1f}), {0.0f, 0.0f, -5.0f}, mat(Vec3(1.0f)));
  sun->set_transform(Transform(Basis::looking_at({0.0f, 0.0f, -1.0f}), Vec3(0.0f)));
  const float face = lum(frame("white_face"), mid);
  EXPECT_GT(face, 60.0f);
  EXPECT_NEAR(even, face, face * 0.12f) << "fog " << even << " face " << face;

  // the sun behind the camera: forward scattering sends less back this way
  env().volumetric_fog.enabled = true;
  sun->edit().energy = energy;
  sun->set_transform(Transform(Basis::looking_at({0.0f, 0.0f, -1.0f}), Vec3(0.0f)));
  env().volumetric_fog.anisotropy = 0.45f;
  const float away = lum(frame("forward_sun_behind"), mid);
  EXPECT_LT(away, even - 10.0f);
}

TEST_F(VolumetricFog, AFogVolumeShiftsWhatLiesBehindTowardItsAlbedo) {
  add(PrimitiveMesh::box({20.0f, 10.0f, 0.1f}), {0.0f, 0.0f, -6.0f}, mat(Vec3(0.8f), true));
  env().ambient.source = Environment::AmbientSource::COLOR;
  env().ambient.color = Vec3(0.8f);
  env().volumetric_fog.density = 0.0f;
  env().volumetric_fog.ambient_inject = 1.0f;
  glm::ivec2 behind = screen({0.0f, 1.0f, -6.0f}), clear = screen({-3.0f, 1.0f, -6.0f});
  Image before = frame("no_volume");
  auto* vol = world->make_child<FogVolume3D>();
  vol->set_position({0.0f, 1.0f, -3.0f});
  vol->size = Vec3(2.0f);
  vol->density = 2.0f;
  vol->albedo = {1.0f, 0.1f, 0.1f};
  vol->edge_fade = 0.2f;
  struct Case {
    const char* name;
    FogVolume3D::Shape shape;
  } cases[] = {{"ellipsoid", FogVolume3D::Shape::ELLIPSOID}, {"box", FogVolume3D::Shape::BOX}};
  for (const Case& c : cases) {
    vol->shape = c.shape;
    Image img = frame(c.name);
    EXPECT_GT(redness(img, behind), redness(before, behind) + 30.0f) << c.name;
    EXPECT_NEAR(lum(img, clear), lum(before, clear), 3.0f) << c.name;
  }
  // a density texture of zeros clears it
  auto empty = std::make_shared<Image>(4, 16, Image::Format::L8);
  vol->density_texture = empty;
  vol->density_texture_depth = 4;
  EXPECT_NEAR(redness(frame("empty_texture"), behind), redness(before, behind), 3.0f);
  // an image that does not split into the slices it claims counts as none
  vol->density_texture_depth = 5;
  EXPECT_GT(redness(frame("uneven_texture"), behind), redness(before, behind) + 30.0f);
}

TEST_F(VolumetricFog, BadValuesAreClampedAndTheFrameStillDraws) {
  add(PrimitiveMesh::box({20.0f, 10.0f, 0.1f}), {0.0f, 0.0f, -6.0f}, mat(Vec3(0.6f), true));
  beam();
  auto* vol = world->make_child<FogVolume3D>();
  vol->set_position({0.0f, 1.0f, -3.0f});
  struct Case {
    const char* name;
    float density, length, spread;
    Vec3 size;
    int grid;
  } cases[] = {
      {"nan_density", NAN, 20.0f, 2.0f, Vec3(2.0f), 64},
      {"negative_length", 0.08f, -5.0f, 2.0f, Vec3(2.0f), 64},
      {"zero_spread", 0.08f, 20.0f, 0.0f, Vec3(2.0f), 64},
      {"flat_volume", 0.08f, 20.0f, 2.0f, Vec3(2.0f, 0.0f, 2.0f), 64},
      {"nan_volume", 0.08f, 20.0f, 2.0f, Vec3(NAN), 64},
      {"zero_grid", 0.08f, 20.0f, 2.0f, Vec3(2.0f), 0},
      {"huge_grid", 0.08f, 20.0f, 2.0f, Vec3(2.0f), 1 << 20},
  };
  for (const Case& c : cases) {
    env().volumetric_fog.density = c.density;
    env().volumetric_fog.length = c.length;
    env().volumetric_fog.detail_spread = c.spread;
    vol->size = c.size;
    RenderingSettings row;
    row.volumetric_fog = RenderingSettings::VolumetricFog{c.grid, c.grid};
    renderer->apply_rendering_settings(row);
    Image img = frame(c.name);
    // the wall still shows through
    EXPECT_GT(lum(img, screen({-3.0f, 1.0f, -6.0f})), 40.0f) << c.name;
  }
}

// Depth fog with aerial perspective takes the sky's colour along each ray,
// but the sun's disc does not shine through a wall the fog lies in front of.
TEST_F(EffectsRender, AerialFogTakesTheSkyButNotTheSunDisc) {
  Environment& e = env();
  e.background = Environment::Background::SKY;
  e.sky.kind = Environment::SkyKind::PHYSICAL;
  e.sky.physical.mie_coefficient = 0.0f;  // no glow around the sun: the sky is even near it
  e.sky.physical.sun_disk_scale = 12.0f;
  e.fog.enabled = true;
  e.fog.density = 0.05f;
  e.fog.light_color = Vec3(0.0f);
  e.fog.aerial_perspective = 1.0f;
  const Vec3 to_sun = safe_normalized(Vec3(0.0f, std::sin(glm::radians(12.0f)), -std::cos(glm::radians(12.0f))));
  auto* sun = world->make_child<DirectionalLight3D>();
  sun->set_transform(Transform(Basis::looking_at(-to_sun), Vec3(0.0f)));
  sun->edit().size = 0.5f;
  add(PrimitiveMesh::box({400.0f, 200.0f, 0.1f}), to_sun * 60.0f, mat(Vec3(0.0f), true))
      ->set_transform(Transform(Basis::looking_at(to_sun), to_sun * 60.0f));
  look(Vec3(0.0f), to_sun * 10.0f);
  const Image img = frame("wall_before_the_sun");
  const glm::ivec2 at_sun = screen(to_sun * 60.0f), aside = at_sun + glm::ivec2(W / 5, 0);
  // the fog shows the sky's colour, and the same toward the sun as beside it
  EXPECT_GT(lum(img, aside), 40.0f);
  EXPECT_NEAR(lum(img, at_sun), lum(img, aside), 8.0f) << "at the sun " << lum(img, at_sun);
}

// Two mirror boxes under a blue sky, a red wall behind the camera: the one
// inside the probe's box reflects the wall, the other the sky.
class Probes : public EffectsRender {
 protected:
  void SetUp() override {
    EffectsRender::SetUp();
    Environment& e = env();
    e.background = Environment::Background::SKY;
    e.sky.procedural.top_color = {0.1f, 0.3f, 0.9f};
    e.sky.procedural.horizon_color = {0.2f, 0.4f, 0.9f};
    e.sky.procedural.ground_horizon_color = {0.2f, 0.4f, 0.9f};
    e.sky.procedural.ground_bottom_color = {0.1f, 0.3f, 0.9f};
    e.sky.procedural.sun_angle_max = 0.0f;
    auto mirror = mat(Vec3(1.0f), false, 0.0f);
    mirror->metallic = 1.0f;
    add(PrimitiveMesh::box(Vec3(1.0f)), {-1.0f, 1.0f, 0.0f}, mirror);
    add(PrimitiveMesh::box(Vec3(1.0f)), {1.5f, 1.0f, 0.0f}, mirror);
    wall = add(PrimitiveMesh::box({12.0f, 8.0f, 0.1f}), {0.0f, 1.0f, 7.0f}, mat({0.9f, 0.1f, 0.1f}, true));
    look({-0.25f, 1.0f, 4.0f}, {-0.25f, 1.0f, 0.0f});
  }
  ReflectionProbe3D* probe_at_inner() {
    auto* p = world->make_child<ReflectionProbe3D>();
    p->set_position({-1.0f, 1.0f, 0.0f});
    p->edit().size = {2.0f, 3.0f, 2.5f};
    p->edit().blend_distance = 0.1f;
    p->edit().max_distance = 20.0f;
    return p;
  }
  glm::ivec2 inner() const { return screen({-1.0f, 1.0f, 0.5f}); }
  glm::ivec2 outer() const { return screen({1.5f, 1.0f, 0.5f}); }
  static float blueness(const Image& img, glm::ivec2 p) {
    Vec4 c = img.get_pixel(p.x, p.y) * 255.0f;
    return c.b - 0.5f * (c.r + c.g);
  }
  MeshInstance3D* wall = nullptr;
};

TEST_F(Probes, AMirrorInsideTheBoxReflectsTheWallAndOneOutsideTheSky) {
  Image sky_only = frame("no_probe");
  EXPECT_GT(blueness(sky_only, inner()), 60.0f);
  EXPECT_GT(blueness(sky_only, outer()), 60.0f);
  ReflectionProbe3D* p = probe_at_inner();
  Image probed = frame("probe");
  EXPECT_GT(redness(probed, inner()), 100.0f);
  EXPECT_NEAR(blueness(probed, outer()), blueness(sky_only, outer()), 3.0f);
  EXPECT_GT(renderer->effect_objects(), 0u);

  // captured once: the wall moved away stays in the reflection until the probe changes
  wall->set_position({0.0f, 1.0f, 30.0f});
  EXPECT_GT(redness(frame("wall_gone_once"), inner()), 100.0f);
  p->edit().update_mode = ReflectionProbeData::UpdateMode::ALWAYS;
  EXPECT_GT(blueness(frame("wall_gone_always"), inner()), 60.0f);
  wall->set_position({0.0f, 1.0f, 7.0f});

  // an interior capture has no sky; its own ambient colour lights what is inside
  p->edit().interior = true;
  p->edit().cull_mask = 0;  // and it shows no wall either
  Image interior = frame("interior");
  EXPECT_LT(lum(interior, inner()), 10.0f);
  EXPECT_NEAR(blueness(interior, outer()), blueness(sky_only, outer()), 3.0f);

  // removed, the box goes back to the sky and the captures are freed
  world->remove_child(p);
  Image removed = frame("removed");
  EXPECT_GT(blueness(removed, inner()), 60.0f);
  EXPECT_EQ(renderer->effect_objects(), 0u);
}

TEST_F(Probes, ANewViewShowsAtOnceAndItsCapturesFollowOnePerFrame) {
  probe_at_inner();
  ReflectionProbe3D* second = probe_at_inner();
  second->set_position({1.5f, 1.0f, 0.0f});
  // the first frame takes no capture: both mirrors show the sky
  Image first = frame("first");
  EXPECT_GT(blueness(first, inner()), 60.0f);
  EXPECT_GT(blueness(first, outer()), 60.0f);
  // then the nearer probe, and the other one a frame later
  Image next = frame("second");
  EXPECT_GT(redness(next, inner()), 100.0f);
  EXPECT_GT(blueness(next, outer()), 60.0f);
  Image both = frame("third");
  EXPECT_GT(redness(both, inner()), 100.0f);
  EXPECT_GT(redness(both, outer()), 100.0f);
}

// A white square turned 20 degrees on black: a hard stair-stepped edge.
class EdgeSmoothing : public EffectsRender {
 protected:
  void SetUp() override {
    EffectsRender::SetUp();
    auto* sq = add(PrimitiveMesh::box({3.0f, 3.0f, 0.1f}), Vec3(0.0f), mat(Vec3(1.0f), true));
    sq->set_rotation(Vec3(0.0f, 0.0f, deg_to_rad(20.0f)));
    look({0.0f, 0.0f, 4.0f}, Vec3(0.0f));
  }
};

TEST_F(EdgeSmoothing, EachAntiAliasingGivesInBetweenValuesOnASlantedEdge) {
  Image hard = frame("none");
  EXPECT_EQ(in_between(hard, 10.0f, 245.0f), 0);
  ASSERT_GT(lum(hard, {W / 2, H / 2}), 250.0f);

  struct Case {
    const char* name;
    bool smaa, taa;
    int frames;
  } cases[] = {{"smaa", true, false, 1}, {"taa", false, true, 12}};
  for (const Case& c : cases) {
    target->settings().smaa = c.smaa;
    target->settings().taa = c.taa;
    Image img;
    for (int i = 0; i < c.frames; ++i) img = frame(std::string(c.name) + "_" + std::to_string(i));
    // four 3 m sides at about 23 px per metre: some 280 edge pixels
    EXPECT_GT(in_between(img, 10.0f, 245.0f), 120) << c.name;
    // the inside and the background keep their colours
    EXPECT_GT(lum(img, {W / 2, H / 2}), 250.0f) << c.name;
    EXPECT_LT(lum(img, {4, 4}), 2.0f) << c.name;
  }
  target->settings().smaa = target->settings().taa = false;
  EXPECT_EQ(in_between(frame("none_again"), 10.0f, 245.0f), 0);
}

// Multisampled edges mix what lies on both sides of them: the square's
// white with a red wall behind it, or with a red background where nothing is
// behind. A sample left out of a pixel would show the black it was cleared to.
TEST_F(EdgeSmoothing, MultisampledEdgesMixBothSidesAndLoseNoSample) {
  struct Case {
    const char* name;
    ViewportSettings::Msaa msaa;
    bool wall;
  } cases[] = {{"msaa2_wall", ViewportSettings::Msaa::X2, true},
               {"msaa4_wall", ViewportSettings::Msaa::X4, true},
               {"msaa4_background", ViewportSettings::Msaa::X4, false}};
  // the wall slants away so that its depth changes across each pixel
  auto* wall = add(PrimitiveMesh::box({40.0f, 40.0f, 0.1f}), {0.0f, 0.0f, -3.0f}, mat({1.0f, 0.0f, 0.0f}, true));
  wall->set_rotation(Vec3(deg_to_rad(20.0f), deg_to_rad(-15.0f), 0.0f));
  for (const Case& c : cases) {
    wall->set_visible(c.wall);
    env().background_color = c.wall ? Vec3(0.0f) : Vec3(1.0f, 0.0f, 0.0f);
    target->settings().msaa_3d = c.msaa;
    Image img = frame(c.name);
    // around the square, which spans about 45 px each way from the centre
    int mixed = 0, lost = 0;
    for (int y = H / 2 - 55; y < H / 2 + 55; ++y)
      for (int x = W / 2 - 55; x < W / 2 + 55; ++x) {
        Vec4 v = img.get_pixel(x, y) * 255.0f;
        if (v.g > 10.0f && v.g < 245.0f) ++mixed;
        if (v.r < 250.0f) ++lost;
      }
    EXPECT_GT(mixed, 120) << c.name;
    EXPECT_EQ(lost, 0) << c.name;
  }
}

// On a software rasteriser a multisampled draw that lies wholly behind what
// is in front is left out of the lit pass; one that shows anywhere is drawn.
TEST_F(EdgeSmoothing, MultisampledDrawsHiddenBehindOthersAreLeftOutAndOnlyThose) {
  auto* back = add(PrimitiveMesh::box({1.0f, 1.0f, 0.5f}), {0.0f, 0.0f, -2.0f}, mat({1.0f, 0.0f, 0.0f}, true));
  struct Case {
    const char* name;
    ViewportSettings::Msaa msaa;
    Vec3 at;  // of the red box behind the square
    bool shows;
    int draws;
  } cases[] = {
      {"hidden_msaa4", ViewportSettings::Msaa::X4, {0.0f, 0.0f, -2.0f}, false, 1},
      {"hidden_msaa2", ViewportSettings::Msaa::X2, {0.0f, 0.0f, -2.0f}, false, 1},
      {"hidden_no_msaa", ViewportSettings::Msaa::OFF, {0.0f, 0.0f, -2.0f}, false, 2},
      {"beside_msaa4", ViewportSettings::Msaa::X4, {2.4f, 0.0f, -2.0f}, true, 2},
  };
  const auto* gl_name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  const bool software = gl_name && std::string(gl_name).find("llvmpipe") != std::string::npos;
  for (const Case& c : cases) {
    back->set_position(c.at);
    target->settings().msaa_3d = c.msaa;
    Image img = frame(c.name);
    EXPECT_EQ(renderer->frame_stats().draw_calls, software ? c.draws : 2) << c.name;
    int red = 0;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        Vec4 v = img.get_pixel(x, y) * 255.0f;
        if (v.r > 60.0f && v.g < 20.0f) ++red;
      }
    EXPECT_EQ(red > 0, c.shows) << c.name << ": " << red << " red pixels";
  }
}

// A material that leaves a parameter of its shader out gets the shader's own
// value, not the one the material drawn before it set.
TEST_F(EffectsRender, ShaderParameterLeftOutTakesTheShadersValueWhateverWasDrawnBefore) {
  look({0.0f, 0.0f, 4.0f}, Vec3(0.0f));
  auto dim = std::make_shared<ShaderMaterial>("shaders/glow");
  dim->set_param("energy", 0.02);
  auto plain = std::make_shared<ShaderMaterial>("shaders/glow");  // "energy" 1 in the shader
  // the dim box is nearer, so it is drawn first
  auto* first = add(PrimitiveMesh::box({1.0f, 1.0f, 1.0f}), {-1.0f, 0.0f, 0.5f}, dim);
  add(PrimitiveMesh::box({1.0f, 1.0f, 1.0f}), {1.0f, 0.0f, 0.0f}, plain);
  const glm::ivec2 px = screen({1.0f, 0.0f, 0.5f});
  const float both = lum(frame("both"), px);
  first->set_visible(false);
  const float alone = lum(frame("alone"), px);
  EXPECT_GT(alone, 100.0f);
  EXPECT_NEAR(both, alone, 2.0f);
}

// A still camera's history converges to a sharp picture: only the pixels
// the edge crosses stay in between, not a band that widens frame by frame.
TEST_F(EdgeSmoothing, TemporalHistoryOfAStillCameraStaysSharp) {
  target->settings().taa = true;
  Image img;
  for (int i = 0; i < 40; ++i) img = frame("converge_" + std::to_string(i));
  const int band = in_between(img, 10.0f, 245.0f);
  EXPECT_GT(band, 120);
  EXPECT_LT(band, 600) << "about 280 edge pixels, each crossed by the edge at most twice over";
}

TEST_F(EdgeSmoothing, TemporalHistoryFollowsTheCamera) {
  target->settings().taa = true;
  for (int i = 0; i < 8; ++i) frame("still_" + std::to_string(i));
  // After the camera turns, the reprojected history does not leave a ghost
  // of the square where it used to be.
  cam->set_position({1.5f, 0.0f, 4.0f});
  Image moved;
  for (int i = 0; i < 3; ++i) moved = frame("moved_" + std::to_string(i));
  glm::ivec2 old_left = {int(W / 2 - 1.3f * 23.0f), H / 2};
  Image ref;
  target->settings().taa = false;
  ref = frame("moved_reference");
  EXPECT_NEAR(lum(moved, old_left), lum(ref, old_left), 30.0f);
  EXPECT_NEAR(lum(moved, screen({0.0f, 0.0f, 0.05f})), 255.0f, 10.0f);
}

TEST_F(EffectsRender, RoughnessLimiterWidensTheHighlightOfACurvedSurfaceOnly) {
  auto* sun = world->make_child<DirectionalLight3D>();
  sun->set_transform(Transform(Basis::looking_at(safe_normalized({0.0f, -0.3f, -1.0f})), Vec3(0.0f)));
  sun->edit().energy = 2.0f;
  // a small shiny sphere (curved within a few pixels) over a shiny flat floor
  add(PrimitiveMesh::sphere(0.5f, 1.0f, 48, 24), {0.0f, 1.0f, 0.0f}, mat(Vec3(0.02f), false, 0.05f));
  add(PrimitiveMesh::box({30.0f, 0.1f, 30.0f}), {0.0f, -0.05f, 0.0f}, mat(Vec3(0.3f), false, 0.3f));
  look({0.0f, 1.0f, 9.0f}, {0.0f, 1.0f, 0.0f});
  glm::ivec2 c = screen({0.0f, 1.0f, 0.0f});
  auto bright_on_sphere = [&](const Image& img) {
    int n = 0;
    for (int y = c.y - 5; y <= c.y + 5; ++y)
      for (int x = c.x - 5; x <= c.x + 5; ++x) n += lum(img, {x, y}) > 120.0f ? 1 : 0;
    return n;
  };
  Image sharp = frame("off");
  RenderingSettings row;
  row.roughness_limiter = RenderingSettings::RoughnessLimiter{true, 0.25f, 0.18f};
  renderer->apply_rendering_settings(row);
  Image limited = frame("on");
  EXPECT_GE(bright_on_sphere(limited), 2 * std::max(bright_on_sphere(sharp), 1));
  glm::ivec2 floor_px = screen({2.0f, 0.0f, 3.0f});
  EXPECT_NEAR(lum(limited, floor_px), lum(sharp, floor_px), 2.0f);
}

TEST_F(EffectsRender, ASizedSpotLightCastsAWiderPenumbra) {
  add(PrimitiveMesh::box({20.0f, 0.1f, 20.0f}), {0.0f, -0.05f, 0.0f}, mat(Vec3(1.0f)));
  // the blocker's edge sits under the light: the shadow's edge is the line x = 0
  add(PrimitiveMesh::box({2.0f, 0.1f, 2.0f}), {-1.0f, 1.5f, 0.0f}, mat(Vec3(1.0f)));
  auto* spot = world->make_child<SpotLight3D>();
  spot->set_transform(Transform(Basis::looking_at({0.0f, -1.0f, 0.0f}, {0.0f, 0.0f, -1.0f}), {0.0f, 4.0f, 0.0f}));
  LightData& ld = spot->edit();
  ld.range = 10.0f;
  ld.energy = 8.0f;
  ld.spot_angle = 50.0f;
  ld.shadow_enabled = true;
  cam = world->make_child<Camera3D>("cam");
  cam->set_transform(Transform(Basis::looking_at({0.0f, -1.0f, 0.0f}, {0.0f, 0.0f, -1.0f}), {0.0f, 1.0f, 0.0f}));
  cam->edit().projection = CameraData::Projection::ORTHOGONAL;
  cam->edit().size = 6.0f;  // 24 px per metre
  cam->make_current();
  auto penumbra_px = [&](const Image& img) {
    float lit = lum(img, screen({1.5f, 0.0f, 0.0f}));
    int n = 0;
    for (int x = screen({-1.5f, 0.0f, 0.0f}).x; x <= screen({1.5f, 0.0f, 0.0f}).x; ++x) {
      // a few rows averaged: the filter's per-pixel rotation is noise, not edge
      float v = 0.0f;
      for (int y = H / 2 - 3; y <= H / 2 + 3; ++y) v += lum(img, {x, y}) / 7.0f;
      n += v > lit * 0.15f && v < lit * 0.85f ? 1 : 0;
    }
    return n;
  };
  struct Case {
    const char* name;
    float size, blur;
  } cases[] = {{"hard", 0.0f, 1.0f}, {"sized", 1.0f, 1.0f}, {"blurred", 0.0f, 6.0f}};
  int widths[3] = {};
  for (int i = 0; i < 3; ++i) {
    spot->edit().size = cases[i].size;
    spot->edit().shadow_blur = cases[i].blur;
    Image img = frame(cases[i].name);
    ASSERT_GT(lum(img, screen({1.5f, 0.0f, 0.0f})), 100.0f);
    EXPECT_LT(lum(img, screen({-1.5f, 0.0f, 0.0f})), 10.0f);
    widths[i] = penumbra_px(img);
  }
  EXPECT_LE(widths[0], 4);
  // a metre-wide light 2.5 m above the blocker that is 1.5 m above the floor:
  // some 0.6 m (14 px) of soft edge, the middle 70 % of it counted
  EXPECT_GE(widths[1], 8);
  EXPECT_GE(widths[1], 2 * widths[0]);
  EXPECT_GT(widths[2], widths[0]);
}

TEST_F(EffectsRender, AutoExposureBrightensADarkSceneOverFramesUpToItsLimit) {
  add(PrimitiveMesh::box({20.0f, 20.0f, 0.1f}), Vec3(0.0f), mat(Vec3(0.02f), true));
  look({0.0f, 0.0f, 3.0f}, Vec3(0.0f));
  CameraAttributes& ca = env_node->edit_camera_attributes();
  ca.auto_exposure = true;
  ca.auto_exposure_speed = 20.0f;
  ca.auto_exposure_max_sensitivity = 400.0f;  // at most 4x
  float first = lum(frame("first"), {W / 2, H / 2});
  EXPECT_NEAR(first, 255.0f * srgb(0.02f), 3.0f);
  float last = first, prev = first;
  for (int i = 0; i < 400 && !(i > 3 && std::abs(last - prev) < 0.01f && last > first + 10.0f); ++i) {
    prev = last;
    last = lum(frame(i % 20 == 0 ? "step_" + std::to_string(i) : "latest"), {W / 2, H / 2});
    EXPECT_GE(last, prev - 0.5f) << "frame " << i;
  }
  // scale over mean (0.4 / 0.02) asks for 20x; the sensitivity stops it at 4x
  EXPECT_NEAR(last, 255.0f * srgb(0.08f), 3.0f);
}

TEST_F(EffectsRender, SwitchingEveryEffectOnOffAndOnLeavesNoGlErrorAndNoObject) {
  add(PrimitiveMesh::box({12.0f, 0.1f, 12.0f}), {0.0f, -0.05f, 0.0f}, mat(Vec3(1.0f)));
  add(PrimitiveMesh::box(Vec3(1.0f)), {0.0f, 0.5f, 0.0f}, mat(Vec3(0.8f, 0.2f, 0.2f)));
  look({0.0f, 2.5f, 4.0f}, {0.0f, 0.0f, 0.5f});
  env().ambient.source = Environment::AmbientSource::COLOR;
  env().ambient.color = Vec3(0.5f);
  auto* vol = world->make_child<FogVolume3D>();
  vol->set_position({0.0f, 1.0f, 0.0f});
  auto noise = std::make_shared<Image>(4, 16, Image::Format::L8);
  noise->fill(Vec4(0.5f));
  vol->density_texture = noise;
  vol->density_texture_depth = 4;
  frame("plain");
  size_t meshes = renderer->cached_meshes(), textures = renderer->cached_textures();
  EXPECT_EQ(renderer->effect_objects(), 0u);
  auto set_all = [&](bool on) {
    env().ssao.enabled = on;
    env().ssr.enabled = on;
    env().ssil.enabled = on;
    env().volumetric_fog.enabled = on;
    env().sdfgi.enabled = on;
    target->settings().taa = on;
    target->settings().smaa = on;
    env_node->edit_camera_attributes().auto_exposure = on;
    RenderingSettings row;
    row.roughness_limiter = RenderingSettings::RoughnessLimiter{on, 0.25f, 0.18f};
    // ULTRA's adaptive counts and their importance estimates
    if (on) row.ssao = RenderingSettings::Ssao{RenderQuality::ULTRA, false, 0.5f, 3};
    if (on) row.ssil = RenderingSettings::Ssil{RenderQuality::ULTRA, false, 0.5f, 4};
    renderer->apply_rendering_settings(row);
  };
  set_all(true);
  frame("on");
  size_t held = renderer->effect_objects();
  EXPECT_GT(held, 0u);
  set_all(false);
  frame("off");
  EXPECT_EQ(renderer->effect_objects(), 0u);
  set_all(true);
  frame("on_again");
  EXPECT_EQ(renderer->effect_objects(), held);
  EXPECT_EQ(renderer->cached_meshes(), meshes);
  EXPECT_EQ(renderer->cached_textures(), textures);
  // a removed view takes its effect buffers with it
  renderer->remove_target(target);
  target.reset();
  renderer->render_frame(0.0f);
  EXPECT_EQ(renderer->effect_objects(), 0u);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// A renderer on a copy of the shaders with one effect's file broken: that
// effect stays off (its switch changes no pixel and makes no buffer), it is
// listed once however often it is asked for, the renderer is of the reduced
// kind, and the frame still draws.
TEST_F(EffectsRender, AnEffectWhoseShaderCannotBeMadeIsOffAndListedOnce) {
  add(PrimitiveMesh::box({12.0f, 0.1f, 12.0f}), {0.0f, -0.05f, 0.0f}, mat(Vec3(1.0f)));
  add(PrimitiveMesh::box(Vec3(1.0f)), {0.0f, 0.5f, 0.0f}, mat(Vec3(0.8f, 0.2f, 0.2f)));
  look({0.0f, 2.5f, 4.0f}, {0.0f, 0.0f, 0.5f});
  env().ambient.source = Environment::AmbientSource::COLOR;
  env().ambient.color = Vec3(0.5f);
  std::filesystem::path own = ShaderLibrary().folder();
  ASSERT_FALSE(own.empty());
  struct Case {
    const char* name;
    const char* file;
    bool remove;  // else the file does not compile
    std::function<void(bool)> set;
  } cases[] = {
      {"ssao_not_compiling", "ssao.frag", false, [&](bool on) { env().ssao.enabled = on; }},
      {"fog_missing", "fog_inject.frag", true, [&](bool on) { env().volumetric_fog.enabled = on; }},
      {"taa_not_compiling", "taa.frag", false, [&](bool on) { target->settings().taa = on; }},
  };
  for (const Case& c : cases) {
    std::filesystem::path dir = std::filesystem::path("render_output") / (std::string("shaders_") + c.name);
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::filesystem::copy(own, dir, std::filesystem::copy_options::recursive);
    if (c.remove) std::filesystem::remove(dir / c.file);
    else std::ofstream(dir / c.file, std::ios::trunc) << "#version 330 core\nvoid main() { this is not glsl; }\n";
    target.reset();
    renderer = std::make_unique<Renderer>(*window, dir);
    ASSERT_TRUE(renderer->is_ready()) << c.name << ": " << renderer->error();
    target = renderer->add_target(world);
    EXPECT_EQ(renderer->kind(), RendererKind::COMPATIBILITY) << c.name;
    c.set(false);
    Image off = frame(std::string(c.name) + "_off");
    c.set(true);
    Image on;
    for (int i = 0; i < 3; ++i) on = frame(std::string(c.name) + "_on");
    EXPECT_EQ(renderer->effect_objects(), 0u) << c.name;
    int differ = 0;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) differ += off.get_pixel(x, y) != on.get_pixel(x, y);
    EXPECT_EQ(differ, 0) << c.name;
    EXPECT_GT(lum(on, screen({0.0f, 0.5f, 0.5f})), 20.0f) << c.name << ": the box is drawn";
    ASSERT_EQ(renderer->shader_errors().size(), 1u) << c.name;
    EXPECT_NE(renderer->shader_errors()[0].find(c.file), std::string::npos) << c.name << ": " << renderer->shader_errors()[0];
    c.set(false);
  }
}

}  // namespace
}  // namespace quorl::test
