#include "frontend/touch/touch_controls.h"

namespace quorl {

void TouchControls::reset() { _ads = false; }

bool TouchControls::take_tap(Vec2& /*at*/) { return false; }

}  // namespace quorl
