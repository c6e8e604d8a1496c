// Window: the one SDL2 window of a client process and its OpenGL 3.3 core
// context (loaded through libepoxy). It owns SDL's video subsystem: the
// first Window initialises it, the last one shuts it down. It works with a
// real display, under Xvfb, and with SDL's "offscreen" driver (EGL, no X).
//
// Events: `poll_events` drains SDL's queue once per frame; window events
// (focus, resize, close) are handled here, and every event is then handed to
// the event hook (the input module reads keys and mice there).
#pragma once

#include "engine/core/status.h"
#include "engine/scene/signal.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>

union SDL_Event;

namespace quorl {

class Window {
 public:
  enum class Mode : uint8_t { WINDOWED, MINIMIZED, MAXIMIZED, FULLSCREEN, EXCLUSIVE_FULLSCREEN };

  struct Options {
    std::string title = "QUORL";
    int width = 1280;
    int height = 720;
    Mode mode = Mode::WINDOWED;
    bool resizable = true;
    bool vsync = false;
    bool hidden = false;  // tests and captures need no visible window
  };

  // Opens the window and its context; check `is_open()` (and `error()`).
  explicit Window(const Options& options);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Keeps SDL's video subsystem and GL library loaded until the process
  // ends, however many windows come and go. Unloading Mesa at the last
  // window hides its own leaks from the leak checker's suppressions (their
  // module is gone), so test programs call this first. False on failure.
  static bool hold_video();

  bool is_open() const { return _window != nullptr && _context != nullptr; }
  const std::string& error() const { return _error; }

  // size of the drawable area in pixels
  int width() const;
  int height() const;
  void set_size(int width, int height);
  void set_title(const std::string& title);

  // window mode
  void set_mode(Mode mode);
  Mode mode() const { return _mode; }
  void set_vsync(bool on);
  bool vsync() const { return _vsync; }
  // Frames per second at most (0: no cap); `present` sleeps the rest of a frame.
  void set_max_fps(int fps) { _max_fps = fps < 0 ? 0 : fps; }
  int max_fps() const { return _max_fps; }

  // per frame
  // Handles window events, hands every event to the hook; false once the
  // window was asked to close.
  bool poll_events();
  void set_event_hook(std::function<void(const SDL_Event&)> hook) { _event_hook = std::move(hook); }
  // Swaps the back buffer, then waits out the frame cap.
  void present();
  void make_current();

  bool has_focus() const { return _focused; }
  bool close_requested() const { return _close_requested; }
  void clear_close_request() { _close_requested = false; }

  Signal<bool> focus_changed;      // true: gained
  Signal<int, int> resized;        // new drawable size

  // The GL version of the context (major * 10 + minor), 0 without one.
  int gl_version() const { return _gl_version; }

 private:
  void _apply_mode(Mode mode);

  void* _window = nullptr;   // SDL_Window
  void* _context = nullptr;  // SDL_GLContext
  std::string _error;
  Mode _mode = Mode::WINDOWED;
  int _windowed_w = 0, _windowed_h = 0;  // the size to go back to from full screen
  bool _vsync = false;
  int _max_fps = 0;
  bool _focused = true;
  bool _close_requested = false;
  int _gl_version = 0;
  bool _sdl_owned = false;
  std::function<void(const SDL_Event&)> _event_hook;
  std::chrono::steady_clock::time_point _last_present{};
};

}  // namespace quorl
