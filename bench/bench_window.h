// A hidden GL window for the drawing benchmarks: the X display when there is
// one, else SDL's offscreen driver (EGL on Mesa); null when none opens.
#pragma once

#include "engine/render/window.h"

#include <cstdlib>
#include <memory>

namespace quorl {

inline std::unique_ptr<Window> open_bench_window(int w, int h) {
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
  Window::hold_video();
  Window::Options o;
  o.width = w;
  o.height = h;
  o.hidden = true;
  o.resizable = false;
  auto win = std::make_unique<Window>(o);
  return win->is_open() ? std::move(win) : nullptr;
}

}  // namespace quorl
