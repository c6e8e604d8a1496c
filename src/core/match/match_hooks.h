// MatchHooks: the pieces of a match that live in later layers (player views,
// the view overlay, effect pools). The program fills them once at start-up;
// a test fills what it watches. An empty hook makes nothing: no view, and a
// plain node in place of the overlay or the effect pools.
#pragma once

#include "engine/math/math.h"
#include "engine/scene/node.h"
#include "engine/scene/node3d.h"

#include <functional>
#include <memory>

namespace quorl {

class Actor;
class Match;

class BackroomsApi;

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
  // The exploration mode's driver, made after the effect pools and before the
  // view layer and every actor; null: the least driver of the core.
  std::function<std::unique_ptr<BackroomsApi>(Match& match)> make_backrooms;
  // The model of a piece of match equipment, asked only outside the server
  // role; empty or null: the piece is not drawn. A grenade's origin is its
  // centre; an ammunition box's and a turret's origin is their ground point,
  // and a turret carries a child Node3D "Head" 0.7 m up, facing -z, that the
  // match turns. `colour` is the owner's colour (turrets only).
  enum class Equipment : int { GRENADE, AMMO_BOX, TURRET };
  std::function<std::unique_ptr<Node3D>(Match& match, Equipment kind, const Vec3& colour)> make_equipment;
};

}  // namespace quorl
