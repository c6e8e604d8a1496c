// Hud: the heads-up display of one player view. The view makes it, tells it
// the view and the match, and asks it to redraw every rendered frame. This
// is its least form: it keeps the view and the match and draws nothing yet.
#pragma once

#include "engine/scene/node.h"
#include "engine/scene/node_ref.h"

namespace quorl {

class Match;
class PlayerView;

class Hud : public Node {
 public:
  Hud() : Node("Hud") {}

  // set-up
  void setup(PlayerView* view, Match* match);

  // per rendered frame
  void redraw();
  int redraws() const { return _redraws; }

  NodeRef<Node> view;
  NodeRef<Node> game;

 private:
  int _redraws = 0;
};

}  // namespace quorl
