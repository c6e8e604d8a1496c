// The on-screen controls on the real window with "--touch": an offline match
// on the freight arena, its views' overlays drawn through the GL canvas back
// end as the client draws them. The picture is saved in the test output folder.
#include "../view/view_fixture.h"

#include "arena/arena_map.h"
#include "engine/render/render_test_util.h"
#include "engine/ui/canvas.h"
#include "engine/ui/gl_canvas_backend.h"
#include "frontend/hud/hud.h"
#include "frontend/overlay_item.h"
#include "frontend/touch/touch_controls.h"
#include "../../support/test_output.h"

#include <cstdlib>

namespace quorl::test {
namespace {

class TouchRender : public ::testing::Test {
 protected:
  static constexpr int W = 1280, H = 720;

  static void SetUpTestSuite() {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) setenv("SDL_VIDEODRIVER", "offscreen", 1);
    Window::hold_video();
  }
  void SetUp() override {
    G::reset();
    G::parse_args({"--touch"});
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
  static Vec4 px(const Image& img, Vec2 p) { return img.get_pixel(static_cast<int>(p.x), static_cast<int>(p.y)); }
  static float lum(const Vec4& c) { return (c.r + c.g + c.b) / 3.0f; }

  std::unique_ptr<Window> window;
  std::unique_ptr<Renderer> renderer;
  std::unique_ptr<GlCanvasBackend> gl;
  std::unique_ptr<Canvas> canvas;
  std::unique_ptr<SceneTree> tree;
  World3D* world = nullptr;
  ArenaMap* arena = nullptr;
};

TEST_F(TouchRender, FireFillAndStickRingShowAtTheirAnchors) {
  auto m = std::make_unique<Match>();
  m->cfg = Value::map({{"mode", "tdm"}, {"bots", 0}, {"local_players", 1}, {"net", "off"}});
  m->map = arena;
  m->arena = arena->api();
  Match* match = static_cast<Match*>(world->add_child(std::move(m)));
  for (int i = 0; i < 3; ++i) tree->step_lockstep();
  match->state = "play";
  auto* v = static_cast<PlayerView*>(match->views[0].get());
  v->viewed()->pitch = -1.2f;
  tree->step_lockstep();
  ASSERT_TRUE(v->touch->visible()) << "a phone shows its controls";
  renderer->render_frame();
  const Image img = renderer->capture_window();
  save_step(img, "overlay");
  TouchControls& tc = *v->touch;
  ASSERT_NEAR(tc.u, 1.0f, 1e-4f);
  // FIRE's red fill, beside its icon and label, against the ground just outside it.
  const Vec2 fire(W - 132.0f, H - 170.0f);
  EXPECT_NEAR(tc.button("fire").pos.x, fire.x, 1e-3f);
  const Vec4 in = px(img, fire + Vec2(40.0f, 0.0f)), out = px(img, fire + Vec2(80.0f, 0.0f));
  EXPECT_GT((in.r - in.g) - (out.r - out.g), 0.06f) << "red inside FIRE";
  // The stick's ring at 78 u around (150, h - 160), brighter than the disc inside it.
  const Vec2 stick(150.0f, H - 160.0f);
  float ring = 0.0f;
  for (float dx = -3.0f; dx <= 2.0f; dx += 1.0f) ring = std::max(ring, lum(px(img, stick + Vec2(-78.0f + dx, 0.0f))));
  const float disc = lum(px(img, stick + Vec2(-60.0f, 0.0f)));
  EXPECT_GT(ring - disc, 0.1f) << "the ring";
}

}  // namespace
}  // namespace quorl::test
