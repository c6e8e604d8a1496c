// MatchHooks: the pieces of a match that live in later layers (player views,
// the view overlay, effect pools). The program fills them once at start-up;
// a test fills what it watches. An empty hook makes nothing: no view, and a
// plain node in place of the overlay or the effect pools.
#pragma once

#include "engine/scene/node.h"

#include <functional>
#include <memory>

namespace quorl {

class Actor;
class Match;

// A view's part of the screen as fractions of its size (anchored, no margin).
struct ViewRect {
  float left = 0.0f;
  float top = 0.0f;
  float width = 1.0f;
  float height = 1.0f;
  bool operator==(const ViewRect&) const = default;
};

struct MatchHooks {
  // A set-up player view for `actor` (null: a spectator view) in split-screen
  // slot `slot` of `n_local`; the node must also be a PlayerViewApi.
  std::function<std::unique_ptr<Node>(Match& match, Actor* actor, int slot, int n_local)> make_view;
  // Gives a view its rectangle.
  std::function<void(Node& view, const ViewRect& rect)> place_view;
  // The 2D overlay above the world that holds the views (overlay index 1).
  std::function<std::unique_ptr<Node>()> make_view_layer;
  // The pooled combat effects of the match.
  std::function<std::unique_ptr<Node>(Match& match)> make_fx;
};

}  // namespace quorl
