#include "frontend/hud/hud.h"

#include "core/match/match.h"
#include "frontend/view/player_view.h"

namespace quorl {

void Hud::setup(PlayerView* v, Match* m) {
  view = v;
  game = m;
}

void Hud::redraw() { ++_redraws; }

void Hud::draw(Canvas&, const Rect2&) {}

}  // namespace quorl
