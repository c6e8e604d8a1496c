/*
 * Ties the HUDs to the renderer's overlay pass: each pass updates the shared screen size, opens a
 * canvas frame, has the HUD of each visible view replay into it and closes the frame.
 */
#include "frontend/hud/hud_overlay.h"

#include "engine/render/renderer.h"
#include "engine/render/window.h"
#include "engine/scene/scene_tree.h"
#include "frontend/hud/hud.h"
#include "frontend/view/player_view.h"

namespace quorl {

HudOverlay::HudOverlay(Renderer& renderer, Window& window, SceneTree& tree)
    : _renderer(renderer), _tree(tree), _gl(Hud::fonts()) {
  Hud::screen = Vec2(static_cast<float>(window.width()), static_cast<float>(window.height()));
  _resized = window.resized.connect(
      [](int w, int h) { Hud::screen = Vec2(static_cast<float>(w), static_cast<float>(h)); });
  _renderer.set_overlay_callback([this](int w, int h) { draw(w, h); });
}

HudOverlay::~HudOverlay() {
  // The callback holds `this`, so it is removed before the GL objects it draws with are released.
  _renderer.set_overlay_callback(nullptr);
  _gl.release_gl();
}

void HudOverlay::draw(int width, int height) {
  Hud::screen = Vec2(static_cast<float>(width), static_cast<float>(height));
  _gl.begin_frame(Hud::screen);
  _tree.call_group("views", [this](Node& n) {
    const auto* v = dynamic_cast<PlayerView*>(&n);
    if (v && v->hud && v->sv && v->sv->visible) v->hud->replay(_gl);
  });
  _gl.end_frame();
}

}  // namespace quorl
