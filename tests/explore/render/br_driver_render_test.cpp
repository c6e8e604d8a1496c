// The driver's own look of a level: its materials and shaders, light map,
// environment and lamps, seen from the arrival point. Saves a picture a level.
#include "core/config/g.h"
#include "engine/render/render_test_util.h"
#include "engine/scene/camera_3d.h"
#include "explore/driver/backrooms.h"
#include "support/test_output.h"

#include <cmath>
#include <cstdio>

namespace quorl::test {
namespace {

class BrDriverRender : public SizedRenderFixture<320, 180> {
 protected:
  // The arrival of a level with the chunks around it, from eye height.
  Image arrive(const std::string& id) {
    if (!b) b = world->make_child<Backrooms>();
    EXPECT_TRUE(b->set_level(id));
    const Vec3 e = b->entry_pos();
    const BrKey k = b->key_of(e);
    for (int dx = -1; dx <= 1; ++dx)
      for (int dz = -1; dz <= 1; ++dz) b->_build_now({k.first + dx, k.second + dz});
    b->_set_power(1.0);
    if (!cam) {
      renderer->add_target(world);
      cam = camera(world, e, Vec3(0, 0, -1));
    }
    const float yaw = b->L.yaw ? float(*b->L.yaw) : 0.0f;
    const Vec3 d0(0.3f, -0.12f, -1.0f);
    const Vec3 d(d0.x * std::cos(yaw) + d0.z * std::sin(yaw), d0.y, -d0.x * std::sin(yaw) + d0.z * std::cos(yaw));
    cam->set_transform(Transform(Basis::looking_at(glm::normalize(d)), e + Vec3(0.0f, 1.6f, 0.0f)));
    cam->set_environment(b->env);
    cam->edit().near = 0.05f;
    cam->edit().far = 900.0f;
    Image img = frame();
    save_step(img, "level_" + id);
    return img;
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

}  // namespace
}  // namespace quorl::test
