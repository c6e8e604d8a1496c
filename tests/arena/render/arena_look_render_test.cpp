// The arenas on screen, in real frames of the game's renderer: surface
// colours, glow, the sun's shadow, the sky of each level, the door light's
// drop, high-detail textures and a reflection probe, then every arena at
// LOW, HIGH and ULTRA from the menu camera's start. Every frame is saved as
// a PNG in the build's test output folder.
#include "arena/arena_map.h"
#include "arena/gfx.h"
#include "arena/map_layouts.h"
#include "core/config/g.h"
#include "engine/mesh/primitive_mesh.h"
#include "engine/mesh/surface_material.h"
#include "engine/physics/physics_world.h"
#include "engine/render/renderer.h"
#include "engine/render/window.h"
#include "engine/scene/camera_3d.h"
#include "engine/scene/mesh_instance_3d.h"
#include "engine/scene/scene_tree.h"
#include "engine/scene/world3d.h"
#include "support/test_output.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <webp/encode.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace quorl {
namespace {

using Layout = std::function<void(ArenaMap&)>;

class ArenaLook : public ::testing::Test {
 protected:
  static constexpr int W = 400, H = 225;

  static void SetUpTestSuite() {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) setenv("SDL_VIDEODRIVER", "offscreen", 1);
    Window::hold_video();
  }

  void SetUp() override {
    G::reset();
    _old_root = Gfx::asset_root();
    _old_renderer = Gfx::renderer();
    Window::Options o;
    o.width = W;
    o.height = H;
    o.hidden = true;
    o.resizable = false;
    window = std::make_unique<Window>(o);
    ASSERT_TRUE(window->is_open()) << window->error();
    renderer = std::make_unique<Renderer>(*window);
    ASSERT_TRUE(renderer->is_ready()) << renderer->error();
    ASSERT_EQ(renderer->kind(), RendererKind::FORWARD_PLUS);
    Gfx::set_platform(renderer->kind(), true);
    Gfx::set_global_sink([r = renderer.get()](const RenderingSettings& row) { r->apply_rendering_settings(row); });
    Gfx::reset_applied_for_test();
    tree = std::make_unique<SceneTree>();
  }

  void TearDown() override {
    tree.reset();
    renderer.reset();
    window.reset();
    Gfx::set_global_sink(nullptr);
    Gfx::reset_applied_for_test();
    Gfx::set_platform(_old_renderer, true);
    Gfx::set_asset_root(_old_root);
    if (!_tex_dir.empty()) {
      std::error_code ec;
      std::filesystem::remove_all(_tex_dir, ec);
    }
    G::reset();
  }

  // Builds arena `id` at quality q in a world of its own, drawn by the
  // window; `extra` runs after the arena's own layout.
  void build(const std::string& id, int q, const Layout& extra = nullptr) {
    G::settings.set("quality", q);
    auto w = std::make_unique<World3D>("World");
    arena = w->make_child<ArenaMap>(id, false);
    arena->build_with([&](ArenaMap& m) {
      if (m.map_id == "freight")
        MapLayouts::_freight(m);
      else
        MapLayouts::build(m, m.map_id);
      if (extra) extra(m);
    });
    world = static_cast<World3D*>(tree->root()->add_child(std::move(w)));
    target = renderer->add_target(world);
    cam = world->make_child<Camera3D>("Camera");
    cam->make_current();
    apply_level(q);
  }
  // What the settings service, the player view and the arena do when the
  // level changes.
  void apply_level(int q) {
    G::settings.set("quality", q);
    Gfx::apply_global();
    Gfx::setup_viewport(target->settings());
    arena->apply_quality();
  }
  void look(const Vec3& from, const Vec3& at, float fov = 70.0f) {
    cam->set_transform(Transform(Basis::looking_at(safe_normalized(at - from)), from));
    cam->edit().fov = fov;
  }
  // The menu camera at the start of its orbit.
  void menu_camera() {
    const float k = std::clamp(arena->bounds.size.x / 64.0f, 0.5f, 1.2f);
    look(Vec3(38.0f * k, 11.0f * std::max(k, 0.75f), 0.0f), Vec3(6.0f * k, 1.5f, 0.0f), 55.0f);
  }
  // Window pixel of a world point.
  glm::ivec2 screen(const Vec3& p) const {
    const Mat4 vp = cam->projection_matrix(float(W) / float(H)) * glm::inverse(cam->transform().to_mat4());
    const Vec4 c = vp * Vec4(p, 1.0f);
    const Vec2 ndc = Vec2(c) / c.w;
    return {int((ndc.x * 0.5f + 0.5f) * W), int((0.5f - ndc.y * 0.5f) * H)};
  }
  // Renders a few frames (temporal passes and exposure settle), saves the
  // last under the test's name and returns it.
  Image frame(const std::string& step, int frames = 3) {
    for (int i = 0; i < frames; ++i) renderer->render_frame(0.0f);
    Image img = renderer->capture_window();
    test::save_step(img, step);
    return img;
  }
  void expect_no_shader_errors() {
    for (const std::string& e : renderer->shader_errors()) ADD_FAILURE() << e;
  }

  // Mean colour (0..255) of the pixels within r of p.
  static Vec3 mean(const Image& img, glm::ivec2 p, int r = 1) {
    Vec3 s(0.0f);
    int n = 0;
    for (int y = p.y - r; y <= p.y + r; ++y)
      for (int x = p.x - r; x <= p.x + r; ++x) {
        if (x < 0 || y < 0 || x >= img.width() || y >= img.height()) continue;
        s += Vec3(img.get_pixel(x, y));
        ++n;
      }
    return n ? s * (255.0f / float(n)) : s;
  }
  static float lum(const Vec3& c) { return (c.r + c.g + c.b) / 3.0f; }

  // A folder of tiny WebP textures for every high-detail key, with this
  // albedo colour; becomes the asset root.
  void write_hd_textures(const uint8_t albedo[3]) {
    _tex_dir = std::filesystem::temp_directory_path() / ("quorl_look_" + std::to_string(::getpid()));
    std::filesystem::create_directories(_tex_dir / "ultra/tex");
    Gfx::set_asset_root(_tex_dir);
    const uint8_t grey[3] = {128, 128, 128}, flat[3] = {128, 128, 255}, orm[3] = {255, 200, 0};
    write_webp("ultra/tex/macro.webp", grey);
    for (const char* k : ArenaMap::HD_MATS) {
      const std::string key = k;
      write_webp("ultra/tex/" + key + "_albedo.webp", albedo);
      write_webp("ultra/tex/" + key + "_normal.webp", flat);
      write_webp("ultra/tex/" + key + "_orm.webp", orm);
    }
  }
  void write_webp(const std::string& rel, const uint8_t rgb[3]) {
    uint8_t px[4 * 4 * 4];
    for (int i = 0; i < 16; ++i) {
      px[i * 4 + 0] = rgb[0];
      px[i * 4 + 1] = rgb[1];
      px[i * 4 + 2] = rgb[2];
      px[i * 4 + 3] = 255;
    }
    uint8_t* out = nullptr;
    const size_t n = WebPEncodeLosslessRGBA(px, 4, 4, 16, &out);
    ASSERT_GT(n, 0u);
    std::ofstream(_tex_dir / rel, std::ios::binary).write(reinterpret_cast<const char*>(out), std::streamsize(n));
    WebPFree(out);
  }

  std::unique_ptr<Window> window;
  std::unique_ptr<Renderer> renderer;
  std::unique_ptr<SceneTree> tree;
  World3D* world = nullptr;
  ArenaMap* arena = nullptr;
  Camera3D* cam = nullptr;
  std::shared_ptr<RenderTarget> target;

 private:
  std::filesystem::path _old_root, _tex_dir;
  RendererKind _old_renderer{};
};

// An open stretch of freight's west yard, in front of the spawn line.
const Vec3 YARD{-21.0f, 0.0f, 2.0f};

TEST_F(ArenaLook, OneSurfaceKeyTakesEachBoxsColour) {
  build("freight", Gfx::HIGH, [](ArenaMap& m) {
    m.box(YARD + Vec3(0, 0.6f, -1.0f), Vec3(1.2f), "plain", {0.8f, 0.08f, 0.06f, 1.0f}, true, false);
    m.box(YARD + Vec3(0, 0.6f, 1.0f), Vec3(1.2f), "plain", {0.06f, 0.1f, 0.8f, 1.0f}, true, false);
  });
  look(YARD + Vec3(5.0f, 1.6f, 0.0f), YARD + Vec3(0, 0.6f, 0));
  const Image img = frame("high");
  expect_no_shader_errors();
  // the faces toward the camera
  const Vec3 red = mean(img, screen(YARD + Vec3(0.6f, 0.6f, -1.0f)), 2);
  const Vec3 blue = mean(img, screen(YARD + Vec3(0.6f, 0.6f, 1.0f)), 2);
  EXPECT_GT(red.r, red.g + 40.0f) << red.r << " " << red.g << " " << red.b;
  EXPECT_GT(red.r, red.b + 40.0f);
  EXPECT_GT(blue.b, blue.r + 40.0f) << blue.r << " " << blue.g << " " << blue.b;
  EXPECT_GT(blue.b, blue.g + 30.0f);
}

TEST_F(ArenaLook, GlowStripIsOverBrightAndBlooms) {
  const Vec4 warm{1.0f, 0.9f, 0.7f, 1.0f};
  build("freight", Gfx::HIGH, [&](ArenaMap& m) {
    // a dark board, a glow strip in front of it and a plain box of the same colour
    m.box(YARD + Vec3(-3.0f, 1.5f, 0), {0.1f, 3.0f, 5.0f}, "plain", {0.05f, 0.05f, 0.06f, 1.0f}, false, false);
    m.box(YARD + Vec3(-2.9f, 1.5f, -0.8f), {0.06f, 0.12f, 1.6f}, "glow", warm, false, false);
    m.box(YARD + Vec3(-2.9f, 1.5f, 1.4f), {0.06f, 0.12f, 0.8f}, "plain", warm, false, false);
  });
  look(YARD + Vec3(2.0f, 1.5f, 0.0f), YARD + Vec3(-3.0f, 1.5f, 0.0f));
  const Image on = frame("glow_on");
  arena->world_environment()->edit_environment().glow.enabled = false;
  const Image off = frame("glow_off");
  expect_no_shader_errors();
  const glm::ivec2 strip = screen(YARD + Vec3(-2.87f, 1.5f, -0.8f));
  const glm::ivec2 plain = screen(YARD + Vec3(-2.87f, 1.5f, 1.4f));
  // just above and below the strip, on the dark board
  const glm::ivec2 above = screen(YARD + Vec3(-2.95f, 1.62f, -0.8f));
  const glm::ivec2 below = screen(YARD + Vec3(-2.95f, 1.38f, -0.8f));
  EXPECT_GT(lum(mean(off, strip, 0)), lum(mean(off, plain, 0)) + 20.0f);
  EXPECT_GT(lum(mean(on, strip, 0)), 200.0f);
  EXPECT_GT(lum(mean(on, above, 0)), lum(mean(off, above, 0)) + 8.0f);
  EXPECT_GT(lum(mean(on, below, 0)), lum(mean(off, below, 0)) + 8.0f);
}

TEST_F(ArenaLook, ContainerShadowDarkensTheGround) {
  build("freight", Gfx::HIGH);
  // The long container of the north-west row and the ground beside it; the
  // sun shines toward +x and +z, so the shadow falls south-east of it.
  const Vec3 shade(-9.0f, 0.0f, -12.2f), sunny(-6.0f, 0.0f, -9.6f);
  const Vec3 to_sun = -(arena->sun()->global_transform().basis.xform(Vec3(0, 0, -1)));
  PhysicsWorld& pw = PhysicsWorld::of(*world);
  ASSERT_TRUE(pw.intersect_ray(shade + Vec3(0, 0.05f, 0), shade + to_sun * 60.0f, G::L_WORLD).has_value());
  ASSERT_FALSE(pw.intersect_ray(sunny + Vec3(0, 0.05f, 0), sunny + to_sun * 60.0f, G::L_WORLD).has_value());
  look(Vec3(0.0f, 3.5f, -10.5f), Vec3(-8.0f, 0.0f, -11.0f));
  for (int q : {Gfx::LOW, Gfx::MEDIUM, Gfx::HIGH, Gfx::ULTRA}) {
    SCOPED_TRACE(Gfx::NAMES[size_t(q)]);
    apply_level(q);
    const Image img = frame(Gfx::NAMES[size_t(q)], 4);
    const float dark = lum(mean(img, screen(shade), 2));
    const float lit = lum(mean(img, screen(sunny), 2));
    EXPECT_LT(dark, lit * 0.8f) << "shadow " << dark << " sun " << lit;
  }
  expect_no_shader_errors();
}

TEST_F(ArenaLook, SkyNearTheHorizonFollowsTheLevel) {
  build("freight", Gfx::LOW);
  // over the south wall, 8 degrees above the horizon
  const Vec3 eye(0.0f, 9.0f, 0.0f);
  look(eye, Vec3(0.0f, 11.0f, 60.0f));
  const glm::ivec2 p = screen(eye + Vec3(0.0f, std::sin(glm::radians(8.0f)), std::cos(glm::radians(8.0f))) * 1000.0f);
  const Image low = frame("low");
  // Both skies read as sky, so each level's picture is held against the
  // other sky drawn under the same level: the difference is the sky's own.
  Environment& e = arena->world_environment()->edit_environment();
  ASSERT_EQ(e.sky.kind, Environment::SkyKind::PROCEDURAL);
  e.sky.kind = Environment::SkyKind::PHYSICAL;
  const Image low_phys = frame("low_physical_sky");
  apply_level(Gfx::ULTRA);
  const Image ultra = frame("ultra", 4);
  ASSERT_EQ(e.sky.kind, Environment::SkyKind::PHYSICAL);
  e.sky.kind = Environment::SkyKind::PROCEDURAL;
  const Image plain = frame("ultra_plain_sky", 4);
  expect_no_shader_errors();
  const Vec3 a = mean(low, p, 3), d = mean(low_phys, p, 3), b = mean(ultra, p, 3), c = mean(plain, p, 3);
  EXPECT_GT(glm::length(a - d), 20.0f) << "low " << a.r << "," << a.g << "," << a.b << " low with the physical sky "
                                       << d.r << "," << d.g << "," << d.b;
  EXPECT_GT(glm::length(c - b), 20.0f) << "plain " << c.r << "," << c.g << "," << c.b;
}

// The physical sky at ULTRA reads as sky: clearly blue well above the
// horizon away from the sun, and brighter toward the sun than away from it.
TEST_F(ArenaLook, PhysicalSkyIsBlueAndBrighterTowardTheSun) {
  build("freight", Gfx::ULTRA);
  const Vec3 to_sun = -(arena->sun()->global_transform().basis.xform(Vec3(0, 0, -1)));
  const Vec3 flat = safe_normalized(Vec3(to_sun.x, 0.0f, to_sun.z));
  const Vec3 eye(0.0f, 40.0f, 0.0f);  // above the cranes: only sky in view
  auto sky_at = [&](const Vec3& dir, const char* step) {
    look(eye, eye + dir * 100.0f, 40.0f);
    const Image img = frame(step, 6);
    return mean(img, {W / 2, H / 2}, 4);
  };
  const auto up = [&](const Vec3& horizontal, float deg) {
    return safe_normalized(horizontal * std::cos(glm::radians(deg)) + Vec3(0.0f, std::sin(glm::radians(deg)), 0.0f));
  };
  const Vec3 away = sky_at(up(-flat, 50.0f), "away_from_sun");
  const Vec3 toward = sky_at(up(flat, 25.0f), "toward_sun");
  expect_no_shader_errors();
  const std::string seen = "away " + std::to_string(away.r) + "," + std::to_string(away.g) + "," +
                           std::to_string(away.b) + " toward " + std::to_string(toward.r) + "," +
                           std::to_string(toward.g) + "," + std::to_string(toward.b);
  EXPECT_GT(away.b, away.r + 40.0f) << seen;
  EXPECT_GT(away.b, away.g + 12.0f) << seen;
  EXPECT_LT(away.r, 200.0f) << seen;
  EXPECT_GT(lum(toward), lum(away) + 15.0f) << seen;
}

// Rooftop's sun stands low in front of the menu camera, where the fog's
// forward scattering is strongest: at ULTRA the fog hazes the frame but
// leaves it near the fog-less picture instead of washing it out.
TEST_F(ArenaLook, RooftopFogTowardTheLowSunOnlyHazes) {
  build("rooftop", Gfx::ULTRA);
  menu_camera();
  // one fixed exposure for both pictures, or it would even out the fog's light
  arena->world_environment()->edit_camera_attributes().auto_exposure = false;
  auto mean_lum = [](const Image& img) {
    float s = 0.0f;
    int n = 0;
    for (int y = 0; y < img.height(); y += 2)
      for (int x = 0; x < img.width(); x += 2, ++n) s += lum(Vec3(img.get_pixel(x, y)) * 255.0f);
    return s / float(n);
  };
  const float fog = mean_lum(frame("volumetric_fog", 6));
  arena->world_environment()->edit_environment().volumetric_fog.enabled = false;
  const float clear = mean_lum(frame("no_volumetric_fog", 6));
  expect_no_shader_errors();
  EXPECT_GT(fog, clear + 1.0f) << "fog " << fog << " without " << clear;
  EXPECT_LT(fog, clear + 12.0f) << "fog " << fog << " without " << clear;
}

TEST_F(ArenaLook, DoorFloorDarkensAtTheDrop) {
  build("freight", Gfx::HIGH);
  ASSERT_NE(arena->door_light(), nullptr);
  // inside the north-east office, looking at the floor before the door
  look(Vec3(22.5f, 2.2f, -19.4f), Vec3(22.5f, 0.0f, -23.4f));
  const glm::ivec2 floor = screen(Vec3(22.5f, 0.0f, -23.2f));
  arena->update_door_light(7.35);
  ASSERT_NEAR(arena->door_light()->light().energy, 0.135f, 1e-4f);
  const Image drop = frame("drop_7_35");
  arena->update_door_light(0.15);
  ASSERT_GT(arena->door_light()->light().energy, 0.6f);
  const Image lit = frame("lit_7_5");
  expect_no_shader_errors();
  const float a = lum(mean(drop, floor, 2)), b = lum(mean(lit, floor, 2));
  EXPECT_LT(a, b - 10.0f) << "drop " << a << " lit " << b;
}

TEST_F(ArenaLook, HighDetailSurfaceShowsItsAlbedoTexture) {
  const uint8_t green[3] = {40, 200, 60};
  write_hd_textures(green);
  const Layout white_box = [](ArenaMap& m) {
    m.box(YARD + Vec3(0, 0.6f, 0), Vec3(1.2f), "plain", ArenaMap::C_WHITE, true, false);
  };
  build("freight", Gfx::MEDIUM, white_box);
  look(YARD + Vec3(4.0f, 1.4f, 0.0f), YARD + Vec3(0, 0.6f, 0));
  const glm::ivec2 face = screen(YARD + Vec3(0.6f, 0.6f, 0.0f));
  const Image base = frame("base");
  apply_level(Gfx::HIGH);
  ASSERT_EQ(arena->mats_hd().size(), ArenaMap::HD_MATS.size());
  const Image hd = frame("hd");
  expect_no_shader_errors();
  const Vec3 b = mean(base, face, 2), h = mean(hd, face, 2);
  // The base look is the box's own grey-white; the detail texture turns it green.
  EXPECT_LT(std::abs(b.g - b.r), 25.0f) << b.r << "," << b.g << "," << b.b;
  EXPECT_GT(h.g, h.r + 60.0f) << h.r << "," << h.g << "," << h.b;
  EXPECT_GT(h.g, h.b + 60.0f);
}

TEST_F(ArenaLook, MirrorInAProbeBoxShowsTheRoom) {
  build("checkpoint", Gfx::ULTRA);
  ASSERT_FALSE(arena->probe_boxes.empty());
  ASSERT_EQ(arena->probes().size(), arena->probe_boxes.size());
  const ProbeBox box = arena->probe_boxes.front();
  // A mirror standing in the box, seen from further inside; what it shows
  // lies behind the camera, inside the room.
  const Vec3 c = box.center;
  const Vec3 mirror_at(c.x + box.size.x * 0.3f, 1.4f, c.z);
  auto mat = std::make_shared<SurfaceMaterial>();
  mat->albedo = Vec4(1.0f);
  mat->metallic = 1.0f;
  mat->roughness = 0.02f;
  auto* mirror = world->make_child<MeshInstance3D>("Mirror", PrimitiveMesh::mesh(PrimitiveMesh::box({0.05f, 1.6f, 2.0f})));
  mirror->set_position(mirror_at);
  mirror->set_material_override(mat);
  look(Vec3(c.x - box.size.x * 0.2f, 1.5f, c.z), mirror_at);
  // Above the eye the mirror turns the view upward: without the probe, sky.
  const glm::ivec2 p = screen(mirror_at + Vec3(-0.03f, 0.35f, 0.0f));
  const Image with = frame("probe");
  for (const auto& probe : arena->probes()) probe->set_visible(false);
  const Image sky = frame("sky_reflection");
  expect_no_shader_errors();
  const Vec3 a = mean(with, p, 3), b = mean(sky, p, 3);
  // The room behind the camera is darker than the sky the mirror shows without the probe.
  EXPECT_LT(lum(a), lum(b) - 15.0f) << "probe " << a.r << "," << a.g << "," << a.b << " sky " << b.r << "," << b.g
                                    << "," << b.b;
}

// Every arena at three levels from where the menu camera starts: no shader
// fails, and each picture is neither black nor flat.
class EveryArena : public ArenaLook, public ::testing::WithParamInterface<const char*> {};

TEST_P(EveryArena, FromTheMenuCameraAtEachLevel) {
  const std::string id = GetParam();
  build(id, Gfx::LOW);
  menu_camera();
  for (int q : {Gfx::LOW, Gfx::HIGH, Gfx::ULTRA}) {
    SCOPED_TRACE(Gfx::NAMES[size_t(q)]);
    apply_level(q);
    const Image img = frame(Gfx::NAMES[size_t(q)], 4);
    float lo = 255.0f, hi = 0.0f, sum = 0.0f;
    int n = 0;
    for (int y = 0; y < img.height(); y += 4)
      for (int x = 0; x < img.width(); x += 4) {
        const float l = lum(Vec3(img.get_pixel(x, y)) * 255.0f);
        lo = std::min(lo, l);
        hi = std::max(hi, l);
        sum += l;
        ++n;
      }
    EXPECT_GT(sum / float(n), 40.0f);
    EXPECT_LT(sum / float(n), 235.0f);
    EXPECT_GT(hi - lo, 80.0f);
  }
  expect_no_shader_errors();
}

INSTANTIATE_TEST_SUITE_P(Arenas, EveryArena,
                         ::testing::Values("freight", "checkpoint", "rooftop", "crusher", "junction", "ferry"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace
}  // namespace quorl
