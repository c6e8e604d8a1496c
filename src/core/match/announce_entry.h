// AnnounceEntry: one scorestreak announcement in `announce` of Match, drawn
// by the HUD for a few seconds.
#pragma once

#include "engine/math/math.h"

#include <string>

namespace quorl {

struct AnnounceEntry {
  double t = 0.0;    // match time of the call
  std::string text;  // "%s  //  %s": caller, streak name
  Vec3 c{1.0f};      // the caller's colour
};

}  // namespace quorl
