// The HUD on the real window: an offline match on the freight arena drawn by
// the renderer, with the views' HUDs on the window's overlay through the GL
// canvas back end, as the client draws them. Each case saves its picture in
// the test output folder.
#include "overlay_render_fixture.h"

#include <filesystem>

namespace quorl::test {
namespace {

class HudRender : public OverlayRenderTest {
 protected:
  Image picture(const std::string& name) {
    renderer->render_frame();
    Image img = renderer->capture_window();
    const std::filesystem::path dir = QUORL_TEST_OUTPUT;
    std::filesystem::create_directories(dir);
    EXPECT_TRUE(img.save_png(dir / ("hud_render_" + name + ".png")).is_ok());
    return img;
  }
  static float lum(const Image& img, float x, float y) {
    const Vec4 c = img.get_pixel(static_cast<int>(x), static_cast<int>(y));
    return (c.r + c.g + c.b) / 3.0f;
  }
  static float whiteness(const Image& img, float x, float y) {
    const Vec4 c = img.get_pixel(static_cast<int>(x), static_cast<int>(y));
    return std::min({c.r, c.g, c.b});
  }
  // Share of dark pixels on a grid over the rectangle.
  static float dark_share(const Image& img, const Rect2& r) {
    int dark = 0, all = 0;
    for (float y = r.top() + 2.0f; y < r.bottom() - 2.0f; y += 5.0f)
      for (float x = r.left() + 2.0f; x < r.right() - 2.0f; x += 5.0f) {
        ++all;
        if (lum(img, x, y) < 0.25f) ++dark;
      }
    return all ? static_cast<float>(dark) / static_cast<float>(all) : 0.0f;
  }
  // The minimap, the time box and the crosshair of the view in `area`.
  void expect_hud(const Image& img, const Rect2& area, PlayerView& v) {
    const float s = Hud::scale_for(area.size.y);
    const float map_h = 204.0f * s * static_cast<float>(arena->minimap_tex->height()) / arena->minimap_tex->width();
    EXPECT_GT(dark_share(img, Rect2(area.pos + Vec2(14.0f * s), Vec2(204.0f * s, map_h))), 0.5f)
        << "the minimap's dark ground at the top left";
    const float cx = area.center().x;
    // The time box's left part, clear of its text.
    EXPECT_LT(lum(img, cx - 52.0f * s, area.top() + 29.0f * s), 0.2f) << "the time box at the top centre";
    EXPECT_LT(lum(img, cx + 52.0f * s, area.top() + 17.0f * s), 0.2f);

    const Actor& a = *v.viewed();
    const float fov = v.cam->camera().fov;
    const float gap = std::max(std::tan(deg_to_rad(a.current_spread())) * (area.size.y * 0.5f) /
                                   std::tan(deg_to_rad(fov) * 0.5f),
                               3.0f * s);
    const Vec2 c = area.center();
    const float along = gap + 4.5f * s;
    // Each stroke is 2 units wide: the brighter of the two pixel rows it covers.
    auto stroke = [&](Vec2 at, Vec2 across) {
      return std::max(whiteness(img, at.x, at.y), whiteness(img, at.x - across.x, at.y - across.y));
    };
    EXPECT_GT(stroke(c + Vec2(along, 0), Vec2(0, 1)), 0.8f) << "right";
    EXPECT_GT(stroke(c - Vec2(along, 0), Vec2(0, 1)), 0.8f) << "left";
    EXPECT_GT(stroke(c + Vec2(0, along), Vec2(1, 0)), 0.8f) << "below";
    EXPECT_GT(stroke(c - Vec2(0, along), Vec2(1, 0)), 0.8f) << "above";
  }

};

TEST_F(HudRender, AFreightMatchFrameShowsMinimapTimeBoxAndCrosshair) {
  start(1);
  ASSERT_EQ(views.size(), 1u);
  ASSERT_NE(arena->minimap_tex, nullptr);
  const Image img = picture("single");
  ASSERT_EQ(img.width(), W);
  expect_hud(img, Rect2(0, 0, W, H), *views[0]);
}

TEST_F(HudRender, TwoLocalPlayersEachGetTheirOwnHudAtTheirOwnScale) {
  start(2);
  ASSERT_EQ(views.size(), 2u);
  const Image img = picture("split");
  expect_hud(img, Rect2(0, 0, W, H / 2), *views[0]);
  expect_hud(img, Rect2(0, H / 2, W, H / 2), *views[1]);
}

}  // namespace
}  // namespace quorl::test
