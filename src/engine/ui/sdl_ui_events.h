// Turns SDL events into UiEvents for UiRoot::feed: mouse, wheel, touch (as a
// pointer, finger coordinates scaled to the window), keys, typed text and
// game controller buttons (d-pad moves focus, A accepts, B goes back).
#pragma once

#include "engine/ui/ui_event.h"

union SDL_Event;

namespace quorl {

// False when the event means nothing to the controls.
bool ui_event_from_sdl(const SDL_Event& e, Vec2 window_size, UiEvent& out);

}  // namespace quorl
