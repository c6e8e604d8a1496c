// A hidden GL window for the drawing benchmarks: the X display when there is
// one, else SDL's offscreen driver (EGL on Mesa); null when none opens.
// open_bench_gl adds the renderer and skips the benchmark when either fails.
#pragma once

#include "engine/render/renderer.h"
#include "engine/render/window.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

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

// A hidden window and its renderer, or none after telling the benchmark why.
struct BenchGl {
  std::unique_ptr<Window> win;
  std::unique_ptr<Renderer> renderer;
};

// `why` says what failed when there is none.
inline std::optional<BenchGl> open_bench_gl(int w, int h, std::string& why) {
  BenchGl gl{open_bench_window(w, h), nullptr};
  if (!gl.win) {
    why = "no GL window";
    return std::nullopt;
  }
  gl.renderer = std::make_unique<Renderer>(*gl.win);
  if (!gl.renderer->is_ready()) {
    why = "renderer: " + gl.renderer->error();
    return std::nullopt;
  }
  return gl;
}

inline std::optional<BenchGl> open_bench_gl(benchmark::State& state, int w, int h) {
  std::string why;
  auto gl = open_bench_gl(w, h, why);
  if (!gl) state.SkipWithError(why.c_str());
  return gl;
}

}  // namespace quorl
