// The exploration torch at ULTRA through the player's own view: its light
// pattern shapes the pool on a wall (a bright core that falls off well
// inside the beam), where the same beam without the pattern is an even pool.
#include "render_view_fixture.h"

#include "arena/gfx.h"
#include "core/match/backrooms_api.h"
#include "engine/scene/spot_light_3d.h"
#include "support/test_output.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace quorl::test {
namespace {

class TorchCookie : public RenderViewTest {
 protected:
  void SetUp() override {
    RenderViewTest::SetUp();
    old_renderer = Gfx::renderer();
    Gfx::set_platform(renderer->kind(), true);
    G::settings.set("quality", 3);
    // A dark matte wall the torch lights; the layer the torch lights only.
    auto m = std::make_shared<SurfaceMaterial>();
    m->albedo = Vec4(0.18f, 0.18f, 0.18f, 1.0f);
    m->roughness = 1.0f;
    auto* wall = world->make_child<MeshInstance3D>("wall", PrimitiveMesh::mesh(PrimitiveMesh::box(Vec3(40.0f, 40.0f, 0.5f))));
    wall->set_position(Vec3(0.0f, 1.6f, -6.0f));
    wall->set_layers(1u | G::VL_BACKROOMS);
    wall->set_material_override(std::move(m));
    start(1);
    v = views[0];
    br = match->backrooms.get();
    ASSERT_NE(br, nullptr);
    br->level_keys = Value::map({{"grain", 0.0}});
    br->torch_on = true;
    v->set_backrooms(true);
  }
  void TearDown() override {
    Gfx::set_platform(old_renderer, true);
    RenderViewTest::TearDown();
  }
  static float lum(const Image& img, int x, int y) {
    const Vec3 c = px(img, x, y);
    return (c.r + c.g + c.b) / 3.0f;
  }
  // Mean brightness on a circle of radius `r` pixels about (cx, cy).
  static float ring(const Image& img, int cx, int cy, float r) {
    float sum = 0.0f;
    int n = 0;
    for (int i = 0; i < 16; ++i) {
      const float a = 6.2831853f * static_cast<float>(i) / 16.0f;
      const int x = cx + static_cast<int>(std::lround(r * std::cos(a)));
      const int y = cy + static_cast<int>(std::lround(r * std::sin(a)));
      if (x < 0 || y < 0 || x >= img.width() || y >= img.height()) continue;
      sum += lum(img, x, y);
      ++n;
    }
    return n ? sum / static_cast<float>(n) : 0.0f;
  }
  // The pool's brightness against its peak, every 4 pixels out from the
  // frame's centre, where the beam points.
  std::vector<float> profile(const char* step) {
    for (int i = 0; i < 3; ++i) {
      tree->step_lockstep();
      v->br_frame(1.0f / 60.0f);
      renderer->render_frame();
    }
    const Image img = renderer->capture_target(*v->sv);
    save_step(img, step);
    const int cx = img.width() / 2, cy = img.height() / 2;
    float peak = 0.0f;
    for (int y = cy - 4; y <= cy + 4; ++y)
      for (int x = cx - 4; x <= cx + 4; ++x) peak = std::max(peak, lum(img, x, y));
    EXPECT_GT(peak, 40.0f) << step << ": the torch lights the wall";
    EXPECT_LT(peak, 250.0f) << step << ": not burnt out";
    std::vector<float> out;
    for (int r = 4; r <= 44; r += 4) out.push_back(ring(img, cx, cy, static_cast<float>(r)) / std::max(peak, 1.0f));
    return out;
  }
  RendererKind old_renderer = RendererKind::FORWARD_PLUS;
  PlayerView* v = nullptr;
  BackroomsApi* br = nullptr;
};

TEST_F(TorchCookie, ThePatternGivesThePoolABrightCore) {
  ASSERT_TRUE(Gfx::ultra());
  ASSERT_NE(v->flash->light().projector, nullptr);
  const std::vector<float> with = profile("cookie");
  v->flash->edit().projector = nullptr;
  const std::vector<float> plain = profile("plain");
  // The plain beam falls off slowly near its axis; the pattern's core makes
  // the light fall off much sooner, 12 to 28 pixels out.
  EXPECT_GT(plain[2], 0.88f);
  float least = 1.0f;
  for (size_t i = 2; i <= 6; ++i) least = std::min(least, with[i] / plain[i]);
  EXPECT_LT(least, 0.88f);
}

}  // namespace
}  // namespace quorl::test
