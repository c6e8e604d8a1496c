/*
 * Runs the game in a window: start() opens the window, renderer, overlay canvas and input,
 * connects them to the game through static hooks, then builds the scene tree with Net, a World and
 * its Main. After that a frame is one step of the tree, whose input hook polls the window,
 * followed by drawing and presenting. run() repeats this until the tree quits or the caller's stop
 * flag is set. Many hooks hold bare pointers to the window, the renderer or the app itself, so the
 * destructor empties them before those objects go. The calls that step or draw need a start() that
 * returned true.
 */
#include "frontend/client_app.h"

#include "arena/arena_map.h"
#include "arena/fx.h"
#include "arena/gfx.h"
#include "core/actor/actor.h"
#include "core/actor/input_haptics.h"
#include "core/actor/input_source.h"
#include "core/config/g.h"
#include "core/match/match.h"
#include "core/net/net.h"
#include "core/shell/main.h"
#include "engine/audio/audio_server.h"
#include "engine/input/input_server.h"
#include "engine/io/console.h"
#include "engine/os/os.h"
#include "engine/render/renderer.h"
#include "engine/render/window.h"
#include "engine/scene/camera_3d.h"
#include "engine/scene/connection.h"
#include "engine/scene/scene_tree.h"
#include "engine/scene/world3d.h"
#include "engine/ui/canvas.h"
#include "engine/ui/font_set.h"
#include "engine/ui/gl_canvas_backend.h"
#include "engine/ui/sdl_ui_events.h"
#include "frontend/hud/hud.h"
#include "frontend/menu/menu.h"
#include "frontend/overlay_item.h"
#include "frontend/sound/sfx.h"
#include "frontend/touch/touch_controls.h"
#include "frontend/view/player_view.h"
#include "models/equipment_models.h"
#include "models/human_model.h"

#include <chrono>

namespace quorl {
namespace {

// The input server as the game reads it. Under SDL's offscreen driver, which
// has no pointer and refuses relative mouse mode, a test may take the capture
// it asked for as granted; every event still comes from the server.
class GrantingDevices : public InputDevices {
 public:
  GrantingDevices(std::shared_ptr<InputServer> s, std::shared_ptr<bool> grant) : _s(std::move(s)), _grant(std::move(grant)) {
    // InputSource hands out this object in place of the server, so listeners connect to this
    // object's own events and the server's have to be passed on.
    _conn = _s->events.connect([this](const InputEvent& e) { events.emit(e); });
  }
  bool key_down(Key k) const override { return _s->key_down(k); }
  bool mouse_down(MouseButton b) const override { return _s->mouse_down(b); }
  // With the grant set, a capture that was asked for counts as held even if the server did not get
  // it; without a request the answer is still the server's.
  bool mouse_captured() const override { return _s->mouse_captured() || (*_grant && _want); }
  void set_mouse_captured(bool on) override {
    // Kept apart from the server's own state, because the server may refuse the request that
    // follows.
    _want = on;
    _s->set_mouse_captured(on);
  }
  std::vector<int> pads() const override { return _s->pads(); }
  float pad_axis(int pad, PadAxis axis) const override { return _s->pad_axis(pad, axis); }
  bool pad_button(int pad, PadButton b) const override { return _s->pad_button(pad, b); }
  bool pad_has_gyro(int pad) const override { return _s->pad_has_gyro(pad); }
  Vec3 pad_gyro(int pad) const override { return _s->pad_gyro(pad); }
  Vec3 pad_accel(int pad) const override { return _s->pad_accel(pad); }
  void rumble_pad(int pad, float weak, float strong, float seconds) override {
    _s->rumble_pad(pad, weak, strong, seconds);
  }
  Vec3 handheld_gyro() const override { return _s->handheld_gyro(); }
  Vec3 handheld_gravity() const override { return _s->handheld_gravity(); }
  void vibrate_handheld(int ms, float amp) override { _s->vibrate_handheld(ms, amp); }

 private:
  std::shared_ptr<InputServer> _s;
  // Shared with ClientApp, so a change of the flag there takes effect here at once.
  std::shared_ptr<bool> _grant;
  bool _want = false;
  // Declared last and therefore destroyed first, before the server pointer that the connection
  // came from.
  Connection _conn;
};

constexpr int DEFAULT_W = 1280;
constexpr int DEFAULT_H = 720;

}  // namespace

ClientApp::ClientApp(Options options) : _options(options), _grant(std::make_shared<bool>(options.grant_capture)) {}

ClientApp::~ClientApp() {
  // The views give their targets back to the renderer as the tree goes.
  _tree.reset();
  // Waits until the tree is gone, since the views need remove_target from this table to hand their
  // targets back.
  PlayerView::platform = {};
  Match::hooks.make_view = nullptr;
  Match::hooks.place_view = nullptr;
  Match::hooks.make_view_layer = nullptr;
  // These hooks keep a bare window pointer or this, so they have to be empty before the window is
  // destroyed.
  G::hooks = G::Hooks{};
  // A plain device takes over, so G::haptics does not become null and lets go of the input devices
  // it held.
  G::haptics = std::make_shared<HapticDevice>();
  InputSource::set_devices(nullptr);
  // The sink holds a bare renderer pointer and must go before the renderer does.
  Gfx::set_global_sink(nullptr);
  _own.reset();
  // The canvas's GL objects go while the context still exists.
  if (_renderer) _renderer->set_overlay_callback(nullptr);
  // The canvas refers to the backend, so it goes first.
  _canvas.reset();
  if (_canvas_backend) {
    // Releasing GL objects needs their context to be current. The window exists here, because
    // start() makes the backend only after the window has opened.
    _window->make_current();
    _canvas_backend->release_gl();
  }
  _canvas_backend.reset();
  if (_input) _input->stop();
  _input.reset();
  // The renderer was built on a reference to the window, so the window has to outlive it.
  _renderer.reset();
  _window.reset();
}

std::string ClientApp::no_window_line(const std::string& why) {
  return "QUORL: cannot open the game window (" + why +
         "); a display with OpenGL 3.3 core is needed, `--server` needs none";
}

// Looks Main up by name on each call and keeps no pointer. The result is null until start() has
// added World and Main, so callers have to check it.
Main* ClientApp::main() const {
  if (!_tree) return nullptr;
  Node* world = _tree->root()->find_child("World");
  return world ? dynamic_cast<Main*>(world->find_child("Main")) : nullptr;
}

// On failure it leaves the reason in _error, drops what it had opened, renderer before window, and
// returns false. Past the renderer check nothing makes it fail: shader and input errors are
// printed and the start goes on.
bool ClientApp::start() {
  // SDL falls back to its invisible offscreen driver when no display is
  // named; the player would get a window nobody can see.
  if (!OS::has_display()) {
    _error = "no display";
    return false;
  }
  Window::Options wo;
  wo.title = G::GAME_NAME;
  wo.width = _options.width > 0 ? _options.width : DEFAULT_W;
  wo.height = _options.height > 0 ? _options.height : DEFAULT_H;
  wo.hidden = _options.hidden;
  // Full screen needs all of these at once: no windowed option, not mobile, no test mode, and the
  // player's setting on.
  const bool full = !_options.windowed && !G::mobile && G::test_mode.empty() &&
                    G::settings.get("fullscreen").as_bool(true);
  wo.mode = full ? Window::Mode::FULLSCREEN : Window::Mode::WINDOWED;
  _window = std::make_unique<Window>(wo);
  if (!_window->is_open()) {
    _error = _window->error().empty() ? "no display" : _window->error();
    _window.reset();
    return false;
  }
  // The version is major * 10 + minor, so 3.1 arrives as 31 and the error reads "OpenGL 3.1 only".
  if (_window->gl_version() < 33) {
    _error = "OpenGL " + std::to_string(_window->gl_version() / 10) + "." + std::to_string(_window->gl_version() % 10) +
             " only";
    _window.reset();
    return false;
  }
  _renderer = std::make_unique<Renderer>(*_window);
  if (!_renderer->is_ready()) {
    _error = _renderer->error();
    _renderer.reset();
    _window.reset();
    return false;
  }
  // The 2D overlay over every view: HUDs and controls, then the menu.
  _canvas_backend = std::make_unique<GlCanvasBackend>(Hud::fonts());
  _canvas = std::make_unique<Canvas>(*_canvas_backend);
  _renderer->set_overlay_callback([this](int w, int h) {
    // The tree is checked because the callback is set before the tree is made, and the destructor
    // drops the tree before it clears the callback.
    if (_tree) OverlayItem::draw_all(*_tree, *_canvas, Vec2(static_cast<float>(w), static_cast<float>(h)));
  });
  // A missing or broken shader falls back inside the renderer; say so once.
  for (const std::string& e : _renderer->shader_errors()) Console::stdout_console().line("QUORL: " + e);

  _input = std::make_shared<InputServer>();
  if (!_input->start()) Console::stdout_console().line("QUORL: input devices: " + _input->error());
  // The order matters. The mark left by the previous event is cleared first, then the input server
  // handles the event, and the menu gets it only if the touch controls did not take it meanwhile;
  // otherwise one tap could act twice.
  _window->set_event_hook([in = _input.get()](const SDL_Event& e) {
    TouchControls::clear_took();
    in->handle_event(e);
    if (Menu* m = Menu::current(); m && !TouchControls::took_event()) {
      UiEvent ue;
      if (ui_event_from_sdl(e, m->ui().size(), ue)) m->feed(ue);
    }
  });
  std::shared_ptr<InputDevices> devices = _input;
  // The wrapper has to be chosen before the devices are handed out, so that InputSource and the
  // haptics use the same object.
  if (_options.grant_capture) devices = std::make_shared<GrantingDevices>(_input, _grant);
  InputSource::set_devices(devices);
  G::haptics = std::make_shared<InputHaptics>(devices);

  // Needs the window and renderer, whose pointers the hooks keep, and comes before Main is built
  // so that the game finds the hooks in place.
  _wire_hooks();

  _tree = std::make_unique<SceneTree>();
  _tree->set_input_hook([this] {
    // Only notes the request; frame() and step_lockstep() pass it to the tree once its step has
    // returned.
    if (!_window->poll_events()) _quit_asked = true;
  });
  _window->focus_changed.connect([this](bool gained) {
    if (!gained)
      if (Main* m = main()) m->on_focus_lost();
  });
  _tree->root()->make_child<Net>();

  MainHooks hooks;
  // The sound service on the sound device (no device is silence, never a
  // failure); slot 0's view moves its listener.
  Sfx* sfx = Sfx::install_client(*_tree->root(), hooks,
                                 _options.sound_loopback ? AudioBackend::LOOPBACK : AudioBackend::DEVICE);
  _listener = sfx->server().add_listener();
  hooks.arenas = ArenaMap::factory();
  hooks.make_menu = make_menu;
  if (_options.make_tester)
    hooks.make_tester = [this](Main& m) { return _options.make_tester(m, *this); };
  hooks.make_camera = []() -> std::unique_ptr<Node3D> {
    auto cam = std::make_unique<Camera3D>("MenuCam");
    cam->edit().fov = Main::MENU_CAM_FOV;
    return cam;
  };
  hooks.set_camera_current = [this](Node3D& node, bool current) {
    auto* cam = dynamic_cast<Camera3D*>(&node);
    // A node that is not a Camera3D leaves cam null, and the target below then gets no camera.
    if (cam) cam->edit().current = current;
    if (_own) {
      _own->set_camera(cam);
      // The app's own target shows just while this camera is current; otherwise it is hidden.
      _own->visible = current;
    }
  };
  hooks.set_mouse_captured = [this](bool on) {
    // The devices are looked up at the time of the call, and after the destructor has set them to
    // null this does nothing.
    if (auto d = InputSource::devices()) d->set_mouse_captured(on);
  };

  auto* world = _tree->root()->make_child<World3D>("World");
  // Made before Main is added, because the camera hook given to Main switches this target.
  _own = _renderer->add_target(world);
  // Below zero, to lie behind targets with a higher z_order.
  _own->z_order = -1;
  Gfx::setup_viewport(_own->settings());
  world->add_child(std::make_unique<Main>(std::move(hooks)));
  // Comes last, when the window, _own and the tree that the hooks act on all exist.
  G::apply_settings();
  return true;
}

// Requires the window and renderer, as their bare pointers are copied into the lambdas. _own,
// _tree and _listener are set later, so those are reached through this at call time. The tables
// are static and outlive the app, which is why the destructor has to undo them.
void ClientApp::_wire_hooks() {
  Gfx::set_platform(_renderer->kind(), true);
  Gfx::set_global_sink([r = _renderer.get()](const RenderingSettings& row) { r->apply_rendering_settings(row); });
  Gfx::reset_applied_for_test();

  G::hooks.set_frame_cap = [w = _window.get()](int cap) { w->set_max_fps(cap); };
  G::hooks.is_fullscreen = [w = _window.get()] {
    // Both full-screen modes count as full screen, though set_fullscreen picks FULLSCREEN alone.
    return w->mode() == Window::Mode::FULLSCREEN || w->mode() == Window::Mode::EXCLUSIVE_FULLSCREEN;
  };
  G::hooks.set_fullscreen = [w = _window.get()](bool on) {
    w->set_mode(on ? Window::Mode::FULLSCREEN : Window::Mode::WINDOWED);
  };
  G::hooks.gfx_apply_global = [] { Gfx::apply_global(); };
  G::hooks.gfx_setup_viewport = [this] {
    if (_own) Gfx::setup_viewport(_own->settings());
  };
  G::hooks.apply_view_graphics = [this] {
    if (!_tree) return;
    _tree->call_group("views", [](Node& n) {
      // The group is reached as plain nodes, so the cast skips members that are not views.
      if (auto* v = dynamic_cast<PlayerViewApi*>(&n)) v->apply_graphics();
    });
  };

  PlayerView::platform.add_target = [r = _renderer.get()](const World3D* w) { return r->add_target(w); };
  PlayerView::platform.remove_target = [r = _renderer.get()](const std::shared_ptr<RenderTarget>& t) {
    r->remove_target(t);
  };
  PlayerView::platform.move_listener = [this](const Transform& t) {
    // Without a sound service the move is dropped. _listener is the one start() adds for the local
    // player.
    if (Sfx* s = Sfx::get()) s->server().set_listener(_listener, t);
  };
  PlayerView::platform.apply_global = [] { Gfx::apply_global(); };
  PlayerView::platform.setup_target = [](RenderTarget& t) { Gfx::setup_viewport(t.settings()); };

  Match::hooks.make_view = [](Match& m, Actor* a, int slot, int n) -> std::unique_ptr<Node> {
    auto v = std::make_unique<PlayerView>();
    // Set up before it is handed over, so the caller gets a view that already knows its match,
    // actor and slot.
    v->setup(&m, a, slot, n);
    return v;
  };
  Match::hooks.place_view = [](Node& v, const ViewRect& r) {
    if (auto* pv = dynamic_cast<PlayerView*>(&v)) pv->place(r);
  };
  Match::hooks.make_view_layer = [] { return std::make_unique<Node>("ViewLayer"); };
  Match::hooks.make_equipment = EquipmentModels::make;
  Actor::soldier_factory = [] { return std::make_unique<HumanModel>(); };
  // Combat effects, pooled per match; a hosted server's match gets an inert one.
  Match::hooks.make_fx = [](Match& m) -> std::unique_ptr<Node> { return std::make_unique<Fx>(Fx::options_now(m.is_server())); };
}

void ClientApp::_render() {
  _renderer->render_frame();
  _window->present();
}

void ClientApp::frame(double dt) {
  _tree->run_frame(dt);
  // Asked after the step, so the frame in which the window was closed still finishes and is drawn.
  if (_quit_asked) _tree->quit(0);
  _render();
}

// Steps the tree without a measured time, so the result does not hang on how long drawing takes.
// Input is still polled through the tree's hook, and a close request ends the run as in frame().
void ClientApp::step_lockstep(bool render) {
  _tree->step_lockstep();
  if (_quit_asked) _tree->quit(0);
  if (render) _render();
}

// Draws the current state again without stepping the tree, so taking a picture does not move the
// game on.
Image ClientApp::capture() {
  // The back buffer is only defined between drawing and presenting.
  _renderer->render_frame();
  Image img = _renderer->capture_window();
  _window->present();
  return img;
}

// stop may be null, in which case only the tree ends the loop. Both conditions are tested between
// frames, so a frame under way is completed first.
int ClientApp::run(const std::atomic<bool>* stop, bool lockstep) {
  using clock = std::chrono::steady_clock;
  auto last = clock::now();
  while (!_tree->should_quit() && !(stop && *stop)) {
    if (lockstep) {
      // Nobody watches a lockstep run: software GL spends nearly all its
      // time shading frames, so only what a run captures is drawn.
      step_lockstep(false);
      continue;
    }
    const auto now = clock::now();
    // Measured from the start of one frame to the start of the next, so time spent drawing and
    // presenting counts towards the next step.
    const double dt = std::chrono::duration<double>(now - last).count();
    last = now;
    frame(dt);
  }
  return _tree->exit_code();
}

}  // namespace quorl
