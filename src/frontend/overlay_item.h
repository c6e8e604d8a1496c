// OverlayItem: a node that draws on the window's 2D overlay, above every 3D
// view. Items join the group "overlay"; every rendered frame the client draws
// them in layer order, the views' HUDs and controls (layer 1) under the menu
// (layer 10), items of one layer in the order they joined. Drawing does not
// depend on the tree running, so the overlay stays up over a paused match.
#pragma once

#include "engine/math/math.h"

namespace quorl {

class Canvas;
class SceneTree;

class OverlayItem {
 public:
  static constexpr const char* GROUP = "overlay";
  static constexpr int VIEWS_LAYER = 1;
  static constexpr int MENU_LAYER = 10;

  virtual ~OverlayItem() = default;
  virtual int overlay_layer() const = 0;
  // `screen`: the window's size in pixels.
  virtual void draw_overlay(Canvas& c, Vec2 screen) = 0;

  // One frame of the overlay: begins `c` at `screen`, draws every item of
  // `tree` in layer order, ends it.
  static void draw_all(SceneTree& tree, Canvas& c, Vec2 screen);
};

}  // namespace quorl
