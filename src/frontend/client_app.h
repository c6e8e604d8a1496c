// ClientApp: the game's client start-up and main loop. It opens the window
// (size and "fullscreen" from the settings) with its GL 3.3 core context, the
// renderer, the input server (the devices of every InputSource and of G's
// vibrations) and the sound service (the listener of slot 0), wires the
// graphics quality, the shell's camera and mouse hooks and the match's view
// hooks, then builds the scene: the Net service and the shell, whose backdrop
// arena the menu camera orbits. Each frame: poll events, run the tree,
// render, present.
//
// main.cpp runs it unless `--server`; the e2e driver and the render tests
// run the same start-up in lockstep.
#pragma once

#include "engine/mesh/image.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>

namespace quorl {

class Canvas;
class GlCanvasBackend;
class InputServer;
class Main;
class Node;
class Renderer;
class RenderTarget;
class SceneTree;
class Window;

class ClientApp {
 public:
  struct Options {
    int width = 0;  // 0: the default size
    int height = 0;
    bool hidden = false;    // captures and tests need no visible window
    bool windowed = false;  // ignore "fullscreen" (tests, captures)
    // SDL's offscreen driver refuses relative mouse mode; tests take the
    // capture as granted there.
    bool grant_capture = false;
    // Sound into memory, read through Sfx's server (end-to-end tests).
    bool sound_loopback = false;
    // The diagnostic runner, given the shell and this app (main.cpp fills it).
    std::function<std::unique_ptr<Node>(Main& main, ClientApp& app)> make_tester;
  };

  explicit ClientApp(Options options);
  ~ClientApp();
  ClientApp(const ClientApp&) = delete;
  ClientApp& operator=(const ClientApp&) = delete;

  // --- set-up
  // False with `error()` set when there is no display or no GL 3.3 core
  // context; nothing is left open then.
  bool start();
  const std::string& error() const { return _error; }

  // --- running
  // Frames until the window closes, the tree quits or `stop` is set; the exit
  // code. In lockstep every frame is one fixed step, run without waiting and
  // drawn only when captured.
  int run(const std::atomic<bool>* stop = nullptr, bool lockstep = false);
  // One frame of real time `dt`: events, tree, render, present.
  void frame(double dt);
  // One fixed step and one frame of 1/60 s (lockstep tests); `render` false
  // skips drawing it (software GL is slow, tests draw where they look).
  void step_lockstep(bool render = true);

  // --- parts
  Window& window() const { return *_window; }
  Renderer& renderer() const { return *_renderer; }
  InputServer& input() const { return *_input; }
  SceneTree& tree() const { return *_tree; }
  Main* main() const;
  // The window's own view (the menu camera's); shown while that camera is current.
  const std::shared_ptr<RenderTarget>& own_target() const { return _own; }
  // Draws the current state once more and returns what it composed on the window.
  Image capture();

  // The client's one line when the window cannot open (no display, no GL 3.3).
  static std::string no_window_line(const std::string& why);

 private:
  void _wire_hooks();
  void _render();

  Options _options;
  std::string _error;
  std::unique_ptr<Window> _window;
  std::unique_ptr<Renderer> _renderer;
  std::shared_ptr<InputServer> _input;
  std::unique_ptr<SceneTree> _tree;
  std::shared_ptr<RenderTarget> _own;
  std::unique_ptr<GlCanvasBackend> _canvas_backend;
  std::unique_ptr<Canvas> _canvas;
  std::shared_ptr<bool> _grant;  // the offscreen capture answer, shared with the devices
  int _listener = -1;
  bool _quit_asked = false;
};

}  // namespace quorl
