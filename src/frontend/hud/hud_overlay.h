// HudOverlay: puts every player view's HUD on the window. It keeps Hud's
// window size current and, as the renderer's overlay, replays the frame each
// HUD drew on a GL canvas back end made with the HUD's fonts. The client
// makes one after its scene tree and drops it before the tree goes.
#pragma once

#include "engine/scene/connection.h"
#include "engine/ui/gl_canvas_backend.h"

namespace quorl {

class Renderer;
class SceneTree;
class Window;

class HudOverlay {
 public:
  HudOverlay(Renderer& renderer, Window& window, SceneTree& tree);
  ~HudOverlay();
  HudOverlay(const HudOverlay&) = delete;
  HudOverlay& operator=(const HudOverlay&) = delete;

  // The overlay pass: the HUDs of the views in the tree, in slot order.
  void draw(int width, int height);
  const GlCanvasBackend& backend() const { return _gl; }

 private:
  Renderer& _renderer;
  SceneTree& _tree;
  GlCanvasBackend _gl;
  Connection _resized;
};

}  // namespace quorl
