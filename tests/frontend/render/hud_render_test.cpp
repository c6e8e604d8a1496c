// The HUD on the real window: an offline match on the freight arena drawn by
// the renderer, with the views' HUDs on the window's overlay through the GL
// canvas back end, as the client draws them. Each case saves its picture in
// the test output folder.
#include "../view/view_fixture.h"

#include "arena/arena_map.h"
#include "engine/render/render_test_util.h"
#include "engine/ui/canvas.h"
#include "engine/ui/gl_canvas_backend.h"
#include "frontend/hud/hud.h"
#include "frontend/overlay_item.h"

#include <cstdlib>
#include <filesystem>

namespace quorl::test {
namespace {

class HudRender : public ::testing::Test {
 protected:
  static constexpr int W = 1280, H = 720;

  static void SetUpTestSuite() {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) setenv("SDL_VIDEODRIVER", "offscreen", 1);
    Window::hold_video();
  }
  void SetUp() override {
    G::reset();
    window = make_test_window(W, H);
    ASSERT_TRUE(window->is_open()) << window->error();
    renderer = std::make_unique<Renderer>(*window);
    ASSERT_TRUE(renderer->is_ready()) << renderer->error();
    PlayerView::platform.add_target = [r = renderer.get()](const World3D* w) { return r->add_target(w); };
    PlayerView::platform.remove_target = [r = renderer.get()](const std::shared_ptr<RenderTarget>& t) {
      r->remove_target(t);
    };
    Match::hooks.make_view = [](Match& m, Actor* a, int s, int n) -> std::unique_ptr<Node> {
      auto v = std::make_unique<PlayerView>();
      v->setup(&m, a, s, n);
      return v;
    };
    Match::hooks.place_view = [](Node& v, const ViewRect& r) { static_cast<PlayerView&>(v).place(r); };
    gl = std::make_unique<GlCanvasBackend>(Hud::fonts());
    canvas = std::make_unique<Canvas>(*gl);
    renderer->set_overlay_callback([this](int w, int h) {
      OverlayItem::draw_all(*tree, *canvas, Vec2(static_cast<float>(w), static_cast<float>(h)));
    });
    tree = std::make_unique<SceneTree>();
    world = tree->root()->make_child<World3D>("World");
    arena = static_cast<ArenaMap*>(world->add_child(std::make_unique<ArenaMap>("freight", false)));
    tree->step_lockstep();
    tree->step_lockstep();
  }
  void TearDown() override {
    renderer->set_overlay_callback(nullptr);
    tree.reset();
    gl->release_gl();
    canvas.reset();
    gl.reset();
    Match::hooks = {};
    PlayerView::platform = {};
    renderer.reset();
    window.reset();
    G::reset();
  }

  void start(int local) {
    auto m = std::make_unique<Match>();
    m->cfg = Value::map({{"mode", "tdm"}, {"bots", 0}, {"local_players", local}, {"net", "off"}});
    m->map = arena;
    m->arena = arena->api();
    match = static_cast<Match*>(world->add_child(std::move(m)));
    for (int i = 0; i < 3; ++i) tree->step_lockstep();
    match->state = "play";  // past the warm-up, whose band would cover the centre
    for (const NodeRef<Node>& r : match->views) {
      auto* v = static_cast<PlayerView*>(r.get());
      views.push_back(v);
      // Looking down at the ground keeps bright sky away from the crosshair.
      v->viewed()->pitch = -1.2f;
    }
    tree->step_lockstep();
  }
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

  std::unique_ptr<Window> window;
  std::unique_ptr<Renderer> renderer;
  std::unique_ptr<GlCanvasBackend> gl;
  std::unique_ptr<Canvas> canvas;
  std::unique_ptr<SceneTree> tree;
  World3D* world = nullptr;
  ArenaMap* arena = nullptr;
  Match* match = nullptr;
  std::vector<PlayerView*> views;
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
