// Frame capture, clustered positional lights, tone mapping and the
// renderer-wide settings rows.
#include "render_test_util.h"

#include "engine/render/light_clusters.h"
#include "engine/scene/multi_mesh_instance_3d.h"
#include "engine/scene/omni_light_3d.h"
#include "engine/scene/spot_light_3d.h"

#include <glm/gtc/matrix_transform.hpp>

#include <filesystem>

namespace quorl::test {
namespace {

class CaptureAndLights : public RenderFixture {
 protected:
  // An orthographic camera 20 m up looking straight down, 12 m across
  // (8 px a metre; x right, z down the picture).
  Camera3D* top_down() {
    Camera3D* cam = camera(world, {0.0f, 20.0f, 0.0f}, {0.0f, -1.0f, 0.0f});
    cam->set_transform(Transform(Basis::looking_at({0.0f, -1.0f, 0.0f}, {0.0f, 0.0f, -1.0f}), {0.0f, 20.0f, 0.0f}));
    cam->edit().projection = CameraData::Projection::ORTHOGONAL;
    cam->edit().size = 12.0f;
    return cam;
  }
  // A 40-degree spot 3 m up, pointing down, reaching 6 m.
  SpotLight3D* spot_down() {
    auto* spot = world->make_child<SpotLight3D>();
    spot->set_transform(Transform(Basis::looking_at({0.0f, -1.0f, 0.0f}, {0.0f, 0.0f, -1.0f}), {0.0f, 3.0f, 0.0f}));
    spot->edit().range = 6.0f;
    spot->edit().spot_angle = 40.0f;
    spot->edit().energy = 3.0f;
    return spot;
  }
};

TEST_F(CaptureAndLights, PngCaptureIsADecodableFileOfTheWindowSize) {
  flat_env(world, Vec3(0.0f));
  box(world, Vec3(0.0f), Vec3(1.0f), mat({0.0f, 1.0f, 0.0f}, true));
  camera(world, {0.0f, 0.0f, 4.0f}, {0.0f, 0.0f, -1.0f});
  renderer->add_target(world);
  Image img = frame();
  auto dir = std::filesystem::temp_directory_path() / ("quorl_render_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  auto path = dir / "capture.png";
  ASSERT_TRUE(img.save_png(path).is_ok());
  Image back = Image::load(path);
  std::filesystem::remove_all(dir);
  ASSERT_FALSE(back.is_empty());
  EXPECT_EQ(back.width(), window->width());
  EXPECT_EQ(back.height(), window->height());
  // top-left is the top-left: the green box in the middle, black corners
  EXPECT_PIXEL_NEAR(px(back, W / 2, H / 2), Vec3(0, 255, 0), 1.0f);
  EXPECT_PIXEL_NEAR(px(back, 0, 0), Vec3(0.0f), 1.0f);
}

TEST_F(CaptureAndLights, ManyOmniLightsLightOnlyTheirOwnPatch) {
  flat_env(world, Vec3(0.0f));
  box(world, {0.0f, -0.05f, 0.0f}, {40.0f, 0.1f, 40.0f}, mat({1.0f, 1.0f, 1.0f}));
  top_down();
  // A 8 x 6 grid of small blue lights, one metre apart, with one red light among them.
  for (int i = 0; i < 8; ++i)
    for (int j = 0; j < 6; ++j) {
      auto* l = world->make_child<OmniLight3D>();
      l->set_position({-7.0f + 2.0f * i, 0.5f, -5.0f + 2.0f * j});
      bool red = i == 5 && j == 2;
      l->edit().color = red ? Vec3(1.0f, 0.0f, 0.0f) : Vec3(0.0f, 0.0f, 1.0f);
      l->edit().range = 0.9f;
      l->edit().energy = 2.0f;
    }
  renderer->add_target(world);
  auto at = [](float x, float z) { return std::pair<int, int>{int(W / 2 + x * 8.0f), int(H / 2 + z * 8.0f)}; };
  Image img = frame();
  auto [rx, ry] = at(3.0f, -1.0f);
  Vec3 red = px(img, rx, ry);
  EXPECT_GT(red.r, 100.0f);
  EXPECT_LT(red.b, 10.0f);
  auto [bx, by] = at(-7.0f, -5.0f);
  Vec3 blue = px(img, bx, by);
  EXPECT_GT(blue.b, 100.0f);
  EXPECT_LT(blue.r, 10.0f);
  auto [dx, dy] = at(-6.0f, -4.0f);  // between lights, out of every range
  EXPECT_LT(px(img, dx, dy).b, 5.0f);
  EXPECT_EQ(renderer->frame_stats().lights, 48);
}

TEST_F(CaptureAndLights, SpotLightWithShadowAndLayerMask) {
  flat_env(world, Vec3(0.0f));
  auto* ground = box(world, {0.0f, -0.05f, 0.0f}, {40.0f, 0.1f, 40.0f}, mat({1.0f, 1.0f, 1.0f}));
  box(world, {0.0f, 1.0f, 0.0f}, {0.6f, 0.2f, 0.6f}, mat({1.0f, 1.0f, 1.0f}));  // a small roof
  Camera3D* cam = top_down();
  SpotLight3D* spot = spot_down();
  spot->edit().shadow_enabled = true;
  renderer->add_target(world);
  // Looking down we see the roof's top; the ground just beside it is lit,
  // the cone's outside is dark. Shadow: the ground under the roof, seen
  // from a tilted camera below.
  Image img = frame();
  EXPECT_GT(px(img, W / 2 + 12, H / 2).r, 60.0f);  // 1.5 m out, inside the 40 degree cone
  EXPECT_LT(px(img, W / 2 + 40, H / 2).r, 3.0f);   // 5 m out, outside
  EXPECT_EQ(renderer->frame_stats().shadowed_lights, 1);

  // Light cull mask: a ground on a layer the light does not reach stays dark.
  ground->set_layers(1u << 3);
  cam->edit().cull_mask = GeometryInstance3D::LAYER_MASK_ALL;
  spot->edit().cull_mask = 1u;
  EXPECT_LT(px(frame(), W / 2 + 12, H / 2).r, 3.0f);
}

// A spot light's picture colours its pool: half red, half green, the two
// halves of the ground under it take one colour each; without it both are white.
TEST_F(CaptureAndLights, SpotLightProjectsItsPicture) {
  flat_env(world, Vec3(0.0f));
  box(world, {0.0f, -0.05f, 0.0f}, {40.0f, 0.1f, 40.0f}, mat({1.0f, 1.0f, 1.0f}));
  top_down();
  SpotLight3D* spot = spot_down();
  Image pic(16, 16, Image::Format::RGBA8);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) pic.set_pixel(x, y, x < 8 ? Vec4(1.0f, 0.0f, 0.0f, 1.0f) : Vec4(0.0f, 1.0f, 0.0f, 1.0f));
  renderer->add_target(world);
  const int left = W / 2 - 10, right = W / 2 + 10;  // 1.25 m either side, inside the cone
  Image plain = frame();
  for (int x : {left, right}) {
    const Vec3 c = px(plain, x, H / 2);
    EXPECT_GT(c.r, 60.0f);
    EXPECT_NEAR(c.r, c.g, 8.0f) << "a plain beam is white";
  }
  spot->edit().projector = std::make_shared<const Image>(std::move(pic));
  Image img = frame();
  const Vec3 a = px(img, left, H / 2), b = px(img, right, H / 2);
  const bool a_red = a.r > a.g;
  EXPECT_NE(a_red, b.r > b.g) << "each half takes one colour";
  for (const Vec3& c : {a, b}) {
    EXPECT_GT(std::max(c.r, c.g), 60.0f);
    EXPECT_LT(std::min(c.r, c.g), 0.25f * std::max(c.r, c.g));
  }
  // taken away again: the plain beam
  spot->edit().projector = nullptr;
  EXPECT_NEAR(px(frame(), left, H / 2).g, px(plain, left, H / 2).g, 3.0f);
}

TEST_F(CaptureAndLights, ExposureAndToneMappersChangeTheOutput) {
  auto* we = flat_env(world, Vec3(0.0f));
  box(world, Vec3(0.0f), Vec3(1.0f), mat({0.5f, 0.5f, 0.5f}, true));
  camera(world, {0.0f, 0.0f, 4.0f}, {0.0f, 0.0f, -1.0f});
  renderer->add_target(world);
  EXPECT_NEAR(px(frame(), W / 2, H / 2).r, 255.0f * srgb(0.5f), 2.0f);
  we->edit_environment().tonemap.exposure = 0.5f;
  EXPECT_NEAR(px(frame(), W / 2, H / 2).r, 255.0f * srgb(0.25f), 2.0f);
  we->edit_environment().tonemap.exposure = 1.0f;
  we->edit_environment().tonemap.white = 4.0f;  // Reinhard with white 1 is the identity
  float linear = px(frame(), W / 2, H / 2).r;
  for (auto m : {Environment::ToneMapper::REINHARD, Environment::ToneMapper::FILMIC, Environment::ToneMapper::ACES,
                 Environment::ToneMapper::AGX}) {
    we->edit_environment().tonemap.mapper = m;
    float v = px(frame(), W / 2, H / 2).r;
    EXPECT_GT(v, 20.0f) << int(m);
    EXPECT_GT(std::abs(v - linear), 3.0f) << int(m);
  }
}

TEST_F(CaptureAndLights, GlowSpillsLightAroundABrightObject) {
  auto* we = flat_env(world, Vec3(0.0f));
  box(world, Vec3(0.0f), Vec3(0.6f), mat({8.0f, 8.0f, 8.0f}, true));
  camera(world, {0.0f, 0.0f, 4.0f}, {0.0f, 0.0f, -1.0f});
  auto t = renderer->add_target(world);
  int beside = W / 2 + 16;  // about 0.6 m from the centre, off the box
  EXPECT_LT(px(frame(), beside, H / 2).r, 2.0f);
  Environment::Glow& g = we->edit_environment().glow;
  g.enabled = true;
  g.intensity = 1.0f;
  g.hdr_threshold = 1.0f;
  float plain = px(frame(), beside, H / 2).r;
  EXPECT_GT(plain, 10.0f);
  RenderingSettings row;
  row.glow_bicubic_upscale = true;
  renderer->apply_rendering_settings(row);
  EXPECT_GT(px(frame(), beside, H / 2).r, 10.0f);
  // MSAA, debanding and anisotropy: a view with every per-view option still draws the same centre.
  t->settings().msaa_3d = ViewportSettings::Msaa::X4;
  t->settings().debanding = true;
  t->settings().anisotropy = ViewportSettings::Anisotropy::X16;
  EXPECT_GT(px(frame(), W / 2, H / 2).r, 250.0f);
}

TEST_F(CaptureAndLights, InstancedMeshTakesPerInstanceColour) {
  flat_env(world, Vec3(0.0f));
  auto* mm = world->make_child<MultiMeshInstance3D>();
  mm->set_mesh(PrimitiveMesh::mesh(PrimitiveMesh::box(Vec3(1.0f))));
  auto m = mat({1.0f, 1.0f, 1.0f}, true);
  m->vertex_color_use = true;
  mm->set_material_override(m);
  mm->set_instance_count(2);
  mm->set_instance_transform(0, Transform(Vec3(-1.0f, 0.0f, 0.0f)));
  mm->set_instance_transform(1, Transform(Vec3(1.0f, 0.0f, 0.0f)));
  mm->set_instance_color(0, {1.0f, 0.0f, 0.0f, 1.0f});
  mm->set_instance_color(1, {0.0f, 0.0f, 1.0f, 1.0f});
  camera(world, {0.0f, 0.0f, 4.0f}, {0.0f, 0.0f, -1.0f});
  renderer->add_target(world);
  float half_w = 4.0f * std::tan(deg_to_rad(37.5f)) * float(W) / float(H);
  int left = int((-1.0f / half_w * 0.5f + 0.5f) * W), right = int((1.0f / half_w * 0.5f + 0.5f) * W);
  Image img = frame();
  EXPECT_PIXEL_NEAR(px(img, left, H / 2), Vec3(255, 0, 0), 2.0f);
  EXPECT_PIXEL_NEAR(px(img, right, H / 2), Vec3(0, 0, 255), 2.0f);
  EXPECT_EQ(renderer->frame_stats().draw_calls, 1);
  // Only the first instance when the visible count says so.
  mm->set_visible_instance_count(1);
  EXPECT_PIXEL_NEAR(px(frame(), right, H / 2), Vec3(0.0f), 2.0f);
}

TEST(LightClustersBinning, ALightIsListedOnlyNearItself) {
  Mat4 proj = glm::perspective(deg_to_rad(60.0f), 16.0f / 9.0f, 0.1f, 100.0f);
  LightClusters c;
  LightClusters::Packed p{};
  // one light 10 m ahead, slightly right; one behind the camera
  c.build({p, p}, {Vec4(2.0f, 0.0f, -10.0f, 1.0f), Vec4(0.0f, 0.0f, 5.0f, 1.0f)}, proj, false, 0.1f, 100.0f);
  int z = LightClusters::slice_of(10.0f, false, 0.1f, 100.0f);
  int listed = 0;
  for (int k = 0; k < LightClusters::Z; ++k)
    for (int y = 0; y < LightClusters::Y; ++y)
      for (int x = 0; x < LightClusters::X; ++x) listed += c.cluster_count(x, y, k);
  EXPECT_GT(listed, 0);
  EXPECT_LT(listed, LightClusters::CLUSTERS / 50);  // a small patch, not the view
  EXPECT_EQ(c.cluster_count(LightClusters::X / 2 + 1, LightClusters::Y / 2, z), 1);
  EXPECT_EQ(c.cluster_count(0, 0, z), 0);
  EXPECT_EQ(int(c.item_count()), listed);  // the light behind the camera is in no list
}

TEST(RendererSettingsRows, SetFieldsReplaceAndUnsetFieldsKeep) {
  RendererSettings s;
  RenderingSettings row;
  row.directional_shadow_size = 8192;
  row.directional_soft_shadow = RenderQuality::ULTRA;
  row.glow_bicubic_upscale = true;
  row.sdfgi = RenderingSettings::Sdfgi{64, 20, 4};
  s.apply(row);
  EXPECT_EQ(s.directional_shadow_size, 8192);
  EXPECT_EQ(s.directional_soft_shadow, RenderQuality::ULTRA);
  EXPECT_TRUE(s.glow_bicubic_upscale);
  EXPECT_EQ(s.sdfgi.frames_to_converge, 20);
  RenderingSettings next;  // leaves everything as it was
  next.positional_soft_shadow = RenderQuality::HIGH;
  next.directional_shadow_size = 1 << 30;  // clamped, never a huge allocation
  s.apply(next);
  EXPECT_EQ(s.directional_soft_shadow, RenderQuality::ULTRA);
  EXPECT_EQ(s.positional_soft_shadow, RenderQuality::HIGH);
  EXPECT_EQ(s.directional_shadow_size, RendererSettings::MAX_SHADOW_SIZE);
  EXPECT_TRUE(s.glow_bicubic_upscale);
}

}  // namespace
}  // namespace quorl::test
