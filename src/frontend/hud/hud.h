// Hud: the heads-up display of one player view. The view makes it, tells it
// the view and the match, and asks it to redraw every rendered frame. This
// is its least form: it keeps the view and the match and draws nothing yet.
#pragma once

#include "engine/scene/node.h"
#include "engine/scene/node_ref.h"
#include "engine/ui/rect2.h"

namespace quorl {

class Canvas;
class Match;
class PlayerView;

class Hud : public Node {
 public:
  Hud() : Node("Hud") {}

  // set-up
  void setup(PlayerView* view, Match* match);

  // per rendered frame: the view asks for it, the overlay draws it in the
  // view's part of the window (pixels)
  void redraw();
  void draw(Canvas& c, const Rect2& area);
  int redraws() const { return _redraws; }

  NodeRef<Node> view;
  NodeRef<Node> game;

 private:
  int _redraws = 0;
};

}  // namespace quorl
