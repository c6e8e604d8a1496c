// The driver's own look of a level: its materials and shaders, light map,
// environment and lamps, seen from the arrival point or a chosen place.
// Saves a picture a view.
#include "core/config/g.h"
#include "engine/render/render_test_util.h"
#include "engine/render/scene_collector.h"
#include "engine/scene/camera_3d.h"
#include "engine/scene/omni_light_3d.h"
#include "explore/driver/backrooms.h"
#include "support/test_output.h"

#include <cmath>
#include <cstdio>

namespace quorl::test {
namespace {

class BrDriverRender : public SizedRenderFixture<320, 180> {
 protected:
  // A level's look from `eye` along `dir`, with the chunks around the eye.
  Image look(const std::string& id, const Vec3& eye, const Vec3& dir, const std::string& step) {
    const BrKey k = b->key_of(eye);
    for (int dx = -1; dx <= 1; ++dx)
      for (int dz = -1; dz <= 1; ++dz) b->_build_now({k.first + dx, k.second + dz});
    b->_set_power(1.0);
    if (!cam) {
      renderer->add_target(world);
      cam = camera(world, eye, Vec3(0, 0, -1));
    }
    cam->set_transform(Transform(Basis::looking_at(glm::normalize(dir)), eye));
    cam->set_environment(b->env);
    cam->edit().near = 0.05f;
    cam->edit().far = 900.0f;
    Image img = frame();
    save_step(img, step + "_" + id);
    return img;
  }
  void enter(const std::string& id) {
    if (!b) b = world->make_child<Backrooms>();
    EXPECT_TRUE(b->set_level(id));
  }
  // From eye height over the arrival point, a little right of and below the
  // level's facing.
  Image arrive(const std::string& id) {
    enter(id);
    const float yaw = b->L.yaw ? float(*b->L.yaw) : 0.0f;
    const Vec3 d0(0.3f, -0.12f, -1.0f);
    const Vec3 d(d0.x * std::cos(yaw) + d0.z * std::sin(yaw), d0.y, -d0.x * std::sin(yaw) + d0.z * std::cos(yaw));
    return look(id, b->entry_pos() + Vec3(0.0f, 1.6f, 0.0f), d, "level");
  }
  // A point in the level's own frame (y above the base height), facing by
  // yaw and pitch.
  Image view(const std::string& id, const Vec3& at, float yaw, float pitch, const std::string& step) {
    enter(id);
    const Vec3 dir(-std::sin(yaw) * std::cos(pitch), std::sin(pitch), -std::cos(yaw) * std::cos(pitch));
    return look(id, at + Vec3(0.0f, float(BrBuild::BASE_Y), 0.0f), dir, step);
  }
  struct Mean {
    float r = 0, g = 0, b = 0;
    float lum() const { return (r + g + b) / 3.0f; }
  };
  static Mean mean(const Image& img) {
    Mean m;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) {
        const Vec4 p = img.get_pixel(x, y);
        m.r += p.r, m.g += p.g, m.b += p.b;
      }
    const float n = float(img.width() * img.height());
    m.r /= n, m.g /= n, m.b /= n;
    return m;
  }
  // Neither black nor one flat colour.
  static void expect_a_scene(const Image& img) {
    double sum = 0.0, sq = 0.0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) {
        const Vec4 p = img.get_pixel(x, y);
        const double l = (p.r + p.g + p.b) / 3.0;
        sum += l;
        sq += l * l;
      }
    const double n = double(img.width()) * img.height(), m = sum / n;
    EXPECT_GT(m, 0.05) << "a black picture";
    EXPECT_GT(std::sqrt(std::max(0.0, sq / n - m * m)), 0.03) << "a flat picture";
  }
  Backrooms* b = nullptr;
  Camera3D* cam = nullptr;
};

TEST_F(BrDriverRender, Level0IsWarmYellowAndLevel6NearlyBlack) {
  G::reset();
  const Mean lobby = mean(arrive("0"));
  std::printf("level 0 mean %.3f %.3f %.3f\n", lobby.r, lobby.g, lobby.b);
  EXPECT_GT(lobby.lum(), 0.15f) << "a lit lobby, not a black picture";
  EXPECT_GT(lobby.r, lobby.b * 1.3f) << "warm";
  EXPECT_GT(lobby.g, lobby.b * 1.2f) << "yellow";
  const Mean dark = mean(arrive("6"));
  std::printf("level 6 mean %.3f %.3f %.3f\n", dark.r, dark.g, dark.b);
  EXPECT_LT(dark.lum(), 0.1f) << "nearly black";
  EXPECT_LT(dark.lum(), lobby.lum() * 0.25f);
}

TEST_F(BrDriverRender, WheatFieldFillsTheLowerHalf) {
  G::reset();
  enter("10");
  // Across the track from the arrival, into the field.
  const float yaw = b->L.yaw ? float(*b->L.yaw) : 0.0f;
  const Vec3 d(-std::cos(yaw), -0.15f, std::sin(yaw));
  const Image img = look("10", b->entry_pos() + Vec3(0.0f, 1.6f, 0.0f), d, "field");
  int wheat = 0, n = 0;
  for (int y = img.height() / 2; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x, ++n) {
      const Vec4 p = img.get_pixel(x, y);
      // the cards' straw has green at least as high as red, the bare ground
      // and the track lean red, the hedges are dark
      if (p.r > 0.3f && p.g >= p.r && p.b < 0.9f * p.g) ++wheat;
    }
  std::printf("wheat share of the lower half %.2f\n", float(wheat) / float(n));
  EXPECT_GT(wheat, n / 2);
}

// The city's lamps wait dark for someone under them: a hidden lamp must not
// reach the renderer's light lists, where each costs every pixel it covers.
TEST_F(BrDriverRender, HiddenCityLampsStayOutOfTheGatheredLights) {
  G::reset();
  enter("11");
  const Vec3 e = b->entry_pos();
  const BrKey k = b->key_of(e);
  for (int dx = -2; dx <= 2; ++dx)
    for (int dz = -2; dz <= 2; ++dz) b->_build_now({k.first + dx, k.second + dz});
  b->_lamps(0.1, {});
  std::vector<OmniLight3D*> lamps;
  size_t lit = 0;
  for (auto& [key, c] : b->chunks)
    for (const BrLampState& l : c.lamps) {
      lamps.push_back(l.light.get());
      lit += l.on;
    }
  ASSERT_GT(lamps.size(), 20u);
  auto gathered = [&] {
    FrameScene scene;
    SceneCollector::collect(*world, 0.0f, scene);
    size_t n = 0;
    for (const LightItem& li : scene.lights) n += li.kind == Light3D::Kind::OMNI;
    return n;
  };
  EXPECT_EQ(gathered(), lit);
  // Looking down the street from above the arrival, where many lamps are in view.
  look("11", e + Vec3(0.0f, 12.0f, 0.0f), Vec3(0.0f, -0.5f, -1.0f), "lamps_hidden");
  const int drawn_hidden = renderer->frame_stats().lights;
  EXPECT_LE(drawn_hidden, int(lit));
  for (OmniLight3D* l : lamps) l->set_visible(true);
  EXPECT_EQ(gathered(), lamps.size());
  look("11", e + Vec3(0.0f, 12.0f, 0.0f), Vec3(0.0f, -0.5f, -1.0f), "lamps_shown");
  std::printf("lamps %zu, lit %zu; in the view's lights %d hidden, %d all shown\n", lamps.size(), lit, drawn_hidden,
              renderer->frame_stats().lights);
  EXPECT_GT(renderer->frame_stats().lights, drawn_hidden) << "shown, the lamps in view are drawn";
}

// Underground the sun does not reach: the platform's own ceiling lamps and
// its baked light must show the floor and the track beside it.
TEST_F(BrDriverRender, SubwayPlatformIsLit) {
  G::reset();
  // On the platform of station chunk (0, 3) at eye height, along the track.
  const Image img = view("11", {3.0f, -6.4f, 176.5f}, -1.2f, -0.1f, "subway_platform");
  expect_a_scene(img);
  Mean lower, upper;
  const int h = img.height() / 2;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      const Vec4 p = img.get_pixel(x, y);
      Mean& m = y < h ? upper : lower;
      m.r += p.r, m.g += p.g, m.b += p.b;
    }
  const float n = float(img.width() * h);
  std::printf("subway platform: lower half %.3f, upper half %.3f\n", lower.lum() / n, upper.lum() / n);
  EXPECT_GT(lower.lum() / n, 0.15f) << "the platform floor under its lamps";
  EXPECT_GT(upper.lum() / n, 0.05f) << "the walls and ceiling";
}

TEST_F(BrDriverRender, VillageInStopMotion) {
  G::reset();
  expect_a_scene(view("94", {0.0f, 1.8f, 16.0f}, 0.0f, 0.05f, "village"));
}

TEST_F(BrDriverRender, Courtyard) {
  G::reset();
  expect_a_scene(view("188", {8.0f, 1.7f, 14.0f}, 0.6f, 0.35f, "courtyard"));
}

TEST_F(BrDriverRender, Flat) {
  G::reset();
  expect_a_scene(arrive("974"));
}

}  // namespace
}  // namespace quorl::test
