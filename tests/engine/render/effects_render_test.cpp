// Screen-space passes and exposure: ambient occlusion, edge and temporal
// anti-aliasing, the roughness limiter and automatic exposure, each compared
// with itself switched off on a small scene; switching every effect on, off
// and on again leaves no GL error and no GL object behind.
#include "render_test_util.h"

#include "engine/scene/directional_light_3d.h"

#include <epoxy/gl.h>

#include <filesystem>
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
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::filesystem::path dir = "render_output";
    std::filesystem::create_directories(dir);
    std::string name = std::string(info->test_suite_name()) + "_" + info->name() + "_" + step + ".png";
    for (char& ch : name)
      if (ch == '/') ch = '_';
    EXPECT_TRUE(img.save_png(dir / name).is_ok());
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
  frame("plain");
  size_t meshes = renderer->cached_meshes(), textures = renderer->cached_textures();
  EXPECT_EQ(renderer->effect_objects(), 0u);
  auto set_all = [&](bool on) {
    env().ssao.enabled = on;
    target->settings().taa = on;
    target->settings().smaa = on;
    env_node->edit_camera_attributes().auto_exposure = on;
    RenderingSettings row;
    row.roughness_limiter = RenderingSettings::RoughnessLimiter{on, 0.25f, 0.18f};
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

}  // namespace
}  // namespace quorl::test
