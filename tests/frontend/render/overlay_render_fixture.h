// An offline match on the freight arena drawn by the real renderer on a
// hidden 1280 x 720 window, with the views' overlays (HUDs, on-screen
// controls) drawn through the GL canvas back end as the client draws them.
#pragma once

#include "../view/view_fixture.h"

#include "arena/arena_map.h"
#include "engine/render/render_test_util.h"
#include "engine/ui/canvas.h"
#include "engine/ui/gl_canvas_backend.h"
#include "frontend/hud/hud.h"
#include "frontend/overlay_item.h"

#include <cstdlib>

namespace quorl::test {

// SetUp builds the window, renderer, view hooks, canvas and scene in that order, and TearDown
// destroys the scene while the renderer still exists. A test calls start() for its match, then
// renders and captures the frame itself.
class OverlayRenderTest : public ::testing::Test {
 protected:
  static constexpr int W = 1280, H = 720;

  static void SetUpTestSuite() {
    const char* display = std::getenv("DISPLAY");
    // SDL reads this variable when its video starts, so it has to be set before that. An empty
    // DISPLAY counts as no display.
    if (!display || !*display) setenv("SDL_VIDEODRIVER", "offscreen", 1);
    Window::hold_video();
  }
  void SetUp() override {
    G::reset();
    window = make_test_window(W, H);
    ASSERT_TRUE(window->is_open()) << window->error();
    renderer = std::make_unique<Renderer>(*window);
    ASSERT_TRUE(renderer->is_ready()) << renderer->error();
    // Both lambdas hold a bare renderer pointer. TearDown therefore clears them before it destroys
    // the renderer, but after the tree, whose views may still hand back their targets.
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
    // The callback reads the tree when a frame is drawn. The tree is made only below, so no frame
    // may be rendered before then.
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
    // GL objects can be freed only while the window's context exists. The canvas was built on this
    // back end and so goes before it.
    gl->release_gl();
    canvas.reset();
    gl.reset();
    Match::hooks = {};
    PlayerView::platform = {};
    renderer.reset();
    window.reset();
    G::reset();
  }

  // Meant for one call per test: views is appended to and match is overwritten. The configuration
  // and the arena are set before the match enters the tree.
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

  std::unique_ptr<Window> window;
  std::unique_ptr<Renderer> renderer;
  std::unique_ptr<GlCanvasBackend> gl;
  std::unique_ptr<Canvas> canvas;
  std::unique_ptr<SceneTree> tree;
  // These bare pointers, like those in views, point into the tree, which owns the nodes. They
  // dangle once TearDown resets it.
  World3D* world = nullptr;
  ArenaMap* arena = nullptr;
  Match* match = nullptr;
  std::vector<PlayerView*> views;
};

}  // namespace quorl::test
