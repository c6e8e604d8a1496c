// The window's 2D overlay draws its items by layer: the views' HUDs under the
// menu whatever the order they joined in, one layer's items in joining order,
// and paused trees still draw.
#include "frontend/overlay_item.h"

#include "engine/scene/node.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/canvas.h"
#include "engine/ui/font_set.h"
#include "engine/ui/recording_canvas_backend.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorl {
namespace {

class Item : public Node, public OverlayItem {
 public:
  Item(std::string name, int layer) : Node(name), _layer(layer) {}
  int overlay_layer() const override { return _layer; }
  void draw_overlay(Canvas& c, Vec2) override { c.text(Vec2(0.0f), name(), 10.0f, WHITE); }

 protected:
  void _enter_tree() override { add_to_group(GROUP); }

 private:
  int _layer;
};

TEST(Overlay, DrawsItemsByLayerThenByJoiningOrder) {
  SceneTree tree;
  tree.root()->make_child<Item>("menu", OverlayItem::MENU_LAYER);
  tree.root()->make_child<Item>("view0", OverlayItem::VIEWS_LAYER);
  tree.root()->make_child<Item>("view1", OverlayItem::VIEWS_LAYER);
  tree.root()->make_child<Node>("not drawn");
  RecordingCanvasBackend rec(FontSet::default_set());
  Canvas canvas(rec);
  tree.set_paused(true);
  OverlayItem::draw_all(tree, canvas, Vec2(640.0f, 360.0f));
  std::vector<std::string> texts;
  for (const DrawCommand& d : rec.commands()) texts.push_back(d.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"view0", "view1", "menu"}));
  EXPECT_EQ(rec.frame_size(), Vec2(640.0f, 360.0f));
  EXPECT_EQ(rec.frames_ended(), 1);
}

}  // namespace
}  // namespace quorl
