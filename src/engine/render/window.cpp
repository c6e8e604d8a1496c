/*
 * Wraps an SDL window with an OpenGL 3.3 core context, from creation through modes and events to
 * paced buffer swaps. The constructor works in stages and stops at the first failure with a
 * message in _error; the destructor then undoes just the stages that were reached. In use,
 * poll_events turns SDL events into signals and a close flag, and present shows the frame and
 * waits if a frame limit is set.
 */
#include "engine/render/window.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <thread>

namespace quorl {
namespace {

SDL_Window* sdl(void* w) { return static_cast<SDL_Window*>(w); }

}  // namespace

bool Window::hold_video() {
  // The static runs once, so the first result is kept for the whole process. Its hold on the video
  // subsystem is not released here, so destroying a Window does not shut video down.
  static bool ok = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0 && SDL_GL_LoadLibrary(nullptr) == 0;
  return ok;
}

Window::Window(const Options& options) {
  // SDL counts subsystem users itself, so input or audio may init it too.
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    _error = std::string("SDL video: ") + SDL_GetError();
    return;
  }
  _sdl_owned = true;
  // SDL reads these attributes when it creates the window and the context, so they have to be set
  // first.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);

  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
  if (options.resizable) flags |= SDL_WINDOW_RESIZABLE;
  if (options.hidden) flags |= SDL_WINDOW_HIDDEN;
  int w = std::clamp(options.width, 1, 16384);
  int h = std::clamp(options.height, 1, 16384);
  SDL_Window* win = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
  if (!win) {
    _error = std::string("SDL window: ") + SDL_GetError();
    return;
  }
  _window = win;
  SDL_GLContext ctx = SDL_GL_CreateContext(win);
  if (!ctx) {
    _error = std::string("GL context: ") + SDL_GetError();
    return;
  }
  _context = ctx;
  SDL_GL_MakeCurrent(win, ctx);
  // epoxy asks the current context, so this must follow SDL_GL_MakeCurrent. The version is coded
  // as major * 10 + minor, so 33 means 3.3.
  _gl_version = epoxy_gl_version();
  if (_gl_version < 33) {
    _error = "OpenGL 3.3 core is not available";
    SDL_GL_DeleteContext(ctx);
    // Cleared so that the destructor does not delete the context a second time. The window itself
    // stays until then.
    _context = nullptr;
    return;
  }
  set_vsync(options.vsync);
  // Called directly because set_mode would do nothing if _mode already held the requested value.
  _apply_mode(options.mode);
  // A hidden window gets no input focus from the system, so it is counted as focused.
  _focused = (SDL_GetWindowFlags(win) & SDL_WINDOW_INPUT_FOCUS) != 0 || options.hidden;
  _last_present = std::chrono::steady_clock::now();
}

Window::~Window() {
  // Teardown runs in reverse order of creation: context, window, then this object's share of the
  // video subsystem.
  if (_context) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(_context));
  if (_window) SDL_DestroyWindow(sdl(_window));
  if (_sdl_owned) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

int Window::width() const {
  if (!_window) return 0;
  int w = 0, h = 0;
  // This is the size in pixels, which on high-DPI displays can be larger than the window units
  // that set_size takes.
  SDL_GL_GetDrawableSize(sdl(_window), &w, &h);
  return w;
}

int Window::height() const {
  if (!_window) return 0;
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(sdl(_window), &w, &h);
  return h;
}

void Window::set_size(int width, int height) {
  if (!_window) return;
  SDL_SetWindowSize(sdl(_window), std::clamp(width, 1, 16384), std::clamp(height, 1, 16384));
}

void Window::set_title(const std::string& title) {
  if (_window) SDL_SetWindowTitle(sdl(_window), title.c_str());
}

void Window::set_mode(Mode mode) {
  if (mode == _mode) return;
  _apply_mode(mode);
}

void Window::_apply_mode(Mode mode) {
  // The mode is remembered even when there is no window to apply it to.
  _mode = mode;
  if (!_window) return;
  SDL_Window* w = sdl(_window);
  switch (mode) {
    case Mode::WINDOWED:
      SDL_SetWindowFullscreen(w, 0);
      SDL_RestoreWindow(w);
      // A saved size exists only after FULLSCREEN had enlarged the window. It is put back once and
      // cleared, so the next full-screen switch saves a fresh one. The window returns to the
      // centre, not to its earlier position.
      if (_windowed_w > 0 && _windowed_h > 0) {
        SDL_SetWindowSize(w, _windowed_w, _windowed_h);
        SDL_SetWindowPosition(w, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
        _windowed_w = _windowed_h = 0;
      }
      break;
    case Mode::MINIMIZED:
      SDL_MinimizeWindow(w);
      break;
    case Mode::MAXIMIZED:
      SDL_SetWindowFullscreen(w, 0);
      SDL_MaximizeWindow(w);
      break;
    case Mode::FULLSCREEN: {
      // Without a window manager nothing resizes the window for full
      // screen, while SDL reports the display's size as the drawable's: the
      // picture would fill a corner. Cover the display first.
      SDL_Rect r;
      if (SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(w), &r) == 0 && r.w > 0 && r.h > 0) {
        // Saves the size only if none is held. Going from 1280x720 to full screen, to minimized
        // and to full screen again keeps 1280x720 instead of recording the display's size.
        if (_windowed_w == 0) SDL_GetWindowSize(w, &_windowed_w, &_windowed_h);
        SDL_SetWindowPosition(w, r.x, r.y);
        SDL_SetWindowSize(w, r.w, r.h);
      }
      SDL_SetWindowFullscreen(w, SDL_WINDOW_FULLSCREEN_DESKTOP);
      break;
    }
    case Mode::EXCLUSIVE_FULLSCREEN:
      SDL_SetWindowFullscreen(w, SDL_WINDOW_FULLSCREEN);
      break;
  }
}

void Window::set_vsync(bool on) {
  _vsync = on;
  if (!_context) return;
  // Adaptive first; plain vsync where the driver lacks it.
  if (on && SDL_GL_SetSwapInterval(-1) != 0) SDL_GL_SetSwapInterval(1);
  if (!on) SDL_GL_SetSwapInterval(0);
}

bool Window::poll_events() {
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    if (e.type == SDL_QUIT) _close_requested = true;
    // The queue is shared by all SDL windows of the process, so events for other windows are
    // filtered out by id.
    if (e.type == SDL_WINDOWEVENT && _window && e.window.windowID == SDL_GetWindowID(sdl(_window))) {
      switch (e.window.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          // Emits only on a real change; a hidden window, which starts as focused, sends no signal
          // on its first focus gain.
          if (!_focused) {
            _focused = true;
            focus_changed.emit(true);
          }
          break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          if (_focused) {
            _focused = false;
            focus_changed.emit(false);
          }
          break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          // Listeners get the drawable size in pixels, not the window units carried by the event.
          resized.emit(width(), height());
          break;
        case SDL_WINDOWEVENT_CLOSE:
          _close_requested = true;
          break;
        default:
          break;
      }
    }
    // The hook sees every event, including those handled above and those of other windows, after
    // this window's state is updated.
    if (_event_hook) _event_hook(e);
  }
  // Nothing here resets the flag, so once closing is requested later calls return false too.
  return !_close_requested;
}

void Window::present() {
  if (!is_open()) return;
  SDL_GL_SwapWindow(sdl(_window));
  if (_max_fps > 0) {
    auto frame = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(1.0 / _max_fps));
    auto next = _last_present + frame;
    auto now = std::chrono::steady_clock::now();
    if (next > now) {
      std::this_thread::sleep_until(next);
      // Counts from the planned time rather than the wake-up time, so late wake-ups do not add up.
      // At 60 fps a frame due at 16.7 ms that wakes at 17.2 still sets the next one for 33.3.
      _last_present = next;
    } else {
      // A late frame restarts the schedule from now, so the following frames are not rushed to
      // catch up.
      _last_present = now;
    }
  } else {
    // Kept current without a limit too, so a limit set later starts from a recent time.
    _last_present = std::chrono::steady_clock::now();
  }
}

void Window::make_current() {
  if (is_open()) SDL_GL_MakeCurrent(sdl(_window), static_cast<SDL_GLContext>(_context));
}

}  // namespace quorl
