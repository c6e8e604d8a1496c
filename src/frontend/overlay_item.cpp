/*
 * Draws one frame of the overlay: gathers the group's items, sorts them by layer with a stable
 * sort so that equals keep the group's order, and draws them between one begin_frame and
 * end_frame.
 */
#include "frontend/overlay_item.h"

#include "engine/scene/node.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/canvas.h"

#include <algorithm>
#include <vector>

namespace quorl {

void OverlayItem::draw_all(SceneTree& tree, Canvas& c, Vec2 screen) {
  std::vector<OverlayItem*> items;
  tree.call_group(GROUP, [&items](Node& n) {
    if (auto* item = dynamic_cast<OverlayItem*>(&n)) items.push_back(item);
  });
  std::stable_sort(items.begin(), items.end(),
                   [](const OverlayItem* a, const OverlayItem* b) { return a->overlay_layer() < b->overlay_layer(); });
  c.begin_frame(screen);
  for (OverlayItem* item : items) item->draw_overlay(c, screen);
  c.end_frame();
}

}  // namespace quorl
