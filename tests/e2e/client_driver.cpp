// The game client driven end to end: the same start-up as the program, input
// injected through the input server (the path real devices take), PNGs of
// the window saved at fixed points. Stepped in lockstep, so every run is the
// same. Prints one line per step and ends with 0 when every check held.
//
//   client_driver --out=DIR [--split | --join=IP:PORT | --first | --touch | --alt | --edit | --edited]
//
// The default run starts an offline freight match against bots from the
// menu backdrop and plays it with keyboard and mouse, then with a virtual
// pad; `--split` plays two local players on two pads; `--join` types the
// address on the online screen, joins that server, sees the others and
// leaves; `--first` is a new player's first start: settings as they come,
// the start menu, and the first START writing the settings file. `--touch`
// plays the phone interface with the mouse as the finger; `--alt` clicks the
// on-screen buttons on desktop while ALT frees the cursor; `--edit` moves a
// button in the layout editor and saves, and `--edited` (the next start,
// same data folder) finds it moved.
#include "core/actor/actor.h"
#include "core/actor/input_source.h"
#include "core/config/g.h"
#include "core/match/match.h"
#include "core/net/net.h"
#include "core/shell/main.h"
#include "engine/input/input_server.h"
#include "engine/render/render_target.h"
#include "engine/render/window.h"
#include "engine/scene/camera_3d.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/canvas.h"
#include "engine/ui/recording_canvas_backend.h"
#include "frontend/client_app.h"
#include "frontend/hud/hud.h"
#include "frontend/menu/menu.h"
#include "frontend/touch/touch_controls.h"
#include "frontend/view/player_view.h"
#include "models/gun_model.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

using namespace quorl;

namespace {

std::filesystem::path g_out;
std::string g_run;
int g_failed = 0;

void check(bool ok, const std::string& what) {
  static const auto t0 = std::chrono::steady_clock::now();
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  std::printf("E2E %s %s: %s (%.1f s)\n", g_run.c_str(), what.c_str(), ok ? "ok" : "FAILED", s);
  std::fflush(stdout);
  if (!ok) ++g_failed;
}

// Software GL under the sanitizers is slow: the steps between pictures are
// drawn once in a while only.
// Pictures are drawn again by `shot`, so the count runs over all steps.
void steps(ClientApp& app, int n) {
  static int count = 0;
  for (int i = 0; i < n; ++i) app.step_lockstep(++count % 15 == 0);
}

// A picture that is one flat colour shows nothing of the world.
bool varied(const Image& img) {
  if (img.is_empty()) return false;
  float lo = 1.0f, hi = 0.0f;
  for (int y = 0; y < img.height(); y += 7)
    for (int x = 0; x < img.width(); x += 11) {
      const Vec4 c = img.get_pixel(x, y);
      const float l = (c.r + c.g + c.b) / 3.0f;
      lo = std::min(lo, l);
      hi = std::max(hi, l);
    }
  return hi - lo > 0.15f;
}

void shot(ClientApp& app, const std::string& step) {
  const Image img = app.capture();
  const auto path = g_out / ("client_driver_" + g_run + "_" + step + ".png");
  check(img.save_png(path).is_ok() && varied(img), "png " + step);
}

PlayerView* view_of(Match& m, int slot) {
  if (slot >= static_cast<int>(m.views.size())) return nullptr;
  return dynamic_cast<PlayerView*>(m.views[static_cast<size_t>(slot)].get());
}

Actor* actor_of(PlayerView* v) { return v ? v->viewed() : nullptr; }

// The magazine count the view's HUD draws now (its biggest figure), -1 when none.
int hud_magazine(ClientApp& app, PlayerView& v) {
  RecordingCanvasBackend rec(Hud::fonts());
  Canvas c(rec);
  const Vec2 screen(static_cast<float>(app.window().width()), static_cast<float>(app.window().height()));
  const TargetRect& r = v.sv->rect;
  c.begin_frame(screen);
  v.hud->draw(c, Rect2(Vec2(r.x, r.y) * screen, Vec2(r.w, r.h) * screen));
  c.end_frame();
  const float px = std::floor(std::max(38.0f * Hud::scale_for(r.h * screen.y), 8.0f));
  for (const DrawCommand& d : rec.commands())
    if (d.kind == DrawKind::TEXT && d.font_size == px && !d.text.empty() &&
        d.text.find_first_not_of("0123456789") == std::string::npos)
      return std::stoi(d.text);
  return -1;
}

Button* focused_button() {
  Menu* menu = Menu::current();
  return menu ? dynamic_cast<Button*>(menu->ui().focused()) : nullptr;
}

// Menu input the way a person gives it: the keyboard's arrows and Enter, or
// the pad's d-pad and A (`pad` >= 0).
void menu_input(ClientApp& app, int pad, bool accept) {
  if (pad >= 0) {
    const PadButton b = accept ? PadButton::A : PadButton::DPAD_DOWN;
    app.input().set_virtual_pad_button(pad, b, true);
    steps(app, 2);
    app.input().set_virtual_pad_button(pad, b, false);
  } else {
    const Key k = accept ? Key::RETURN : Key::DOWN;
    app.input().inject_key(k, true);
    steps(app, 1);
    app.input().inject_key(k, false);
  }
  steps(app, 2);
}

// Moves the focus down to the button whose text starts with `text` and
// presses it; false when no such button comes.
bool menu_choose(ClientApp& app, const std::string& text, int pad = -1) {
  for (int i = 0; i < 30; ++i) {
    Button* b = focused_button();
    if (b && b->text.rfind(text, 0) == 0) {
      menu_input(app, pad, true);
      return true;
    }
    menu_input(app, pad, false);
  }
  check(false, "menu button " + text);
  return false;
}

Match* wait_for_play(ClientApp& app) {
  Main* main = app.main();
  if (!main) return nullptr;
  for (int i = 0; i < 10 && !main->game.get(); ++i) steps(app, 1);
  Match* m = main->game.get();
  if (!m) return nullptr;
  // Warm-up: moving and aiming only.
  for (int i = 0; i < 400 && m->state != "play"; ++i) steps(app, 1);
  return m;
}

// MAP steps through the six arenas, each rebuilt behind the menu, then
// RANDOM, and back to freight.
void cycle_maps(ClientApp& app) {
  Button* map = focused_button();
  if (!map || map->text.rfind("MAP", 0) != 0) {
    check(false, "MAP has the focus on the set-up");
    return;
  }
  std::vector<std::string> shown;
  for (int i = 0; i < 8 && !(i > 0 && G::settings.get("map").as_string() == "freight"); ++i) {
    menu_input(app, -1, true);
    const std::string id = G::settings.get("map").as_string();
    if (id != "random") {
      steps(app, 3);
      check(app.main()->map_id() == id, "the backdrop shows " + id);
      shot(app, "map_" + id);
      shown.push_back(id);
    }
  }
  std::sort(shown.begin(), shown.end());
  std::vector<std::string> all = G::MAP_IDS;
  std::sort(all.begin(), all.end());
  check(shown == all, "MAP offers all six arenas");
}

// From the main menu through the match set-up: PLAY VS BOTS for one player,
// SPLIT-SCREEN for more.
Match* start(ClientApp& app, int local_players, int pad = -1) {
  Menu* menu = Menu::current();
  check(menu && menu->screen() == "main", "the start menu is open");
  if (!menu) return nullptr;
  if (local_players == 1) {
    if (!menu_choose(app, "PLAY VS BOTS", pad)) return nullptr;
  } else if (!menu_choose(app, "SPLIT-SCREEN", pad)) {
    return nullptr;
  }
  check(menu->screen() == (local_players == 1 ? "play" : "local"), "the match set-up shows");
  if (local_players == 1 && pad < 0) cycle_maps(app);
  if (!menu_choose(app, "START MATCH", pad)) return nullptr;
  return wait_for_play(app);
}

void hold_key(ClientApp& app, Key k, int n) {
  app.input().inject_key(k, true);
  steps(app, n);
  app.input().inject_key(k, false);
  steps(app, 2);
}

int run_single(ClientApp& app) {
  g_run = "kbm";
  steps(app, 90);
  shot(app, "menu_backdrop");
  check(app.own_target()->visible, "the menu camera's view shows the backdrop");
  Match* m = start(app, 1);
  check(m && m->state == "play", "match started");
  check(!app.own_target()->visible, "the menu camera's view is hidden during the match");
  if (!m) return 1;
  PlayerView* v = view_of(*m, 0);
  Actor* me = actor_of(v);
  check(me && me->alive, "own actor alive");
  if (!me) return 1;
  me->spawn_protect = 1e6f;  // the bots must not end the course early
  app.input().set_mouse_captured(true);
  steps(app, 5);
  check(v->gun && v->view_model_shown(), "the gun is on screen");
  shot(app, "spawn");

  const float yaw0 = me->yaw;
  for (int i = 0; i < 10; ++i) {
    app.input().inject_mouse_motion(Vec2(30.0f, 0.0f));
    steps(app, 1);
  }
  check(std::abs(wrap_angle(me->yaw - yaw0)) > 0.1f, "mouse looks");
  shot(app, "look");

  const Vec3 p0 = me->feet();
  hold_key(app, Key::W, 40);
  check(glm::length(me->feet() - p0) > 1.0f, "keys walk");
  shot(app, "move");

  const int64_t shots0 = me->shot_seq;
  const int mag0 = hud_magazine(app, *v);
  app.input().inject_mouse_button(MouseButton::LEFT, true);
  // The first shot's flash lasts a few frames only: the picture is taken at once.
  for (int i = 0; i < 6 && me->shot_seq == shots0; ++i) steps(app, 1);
  const bool kicked = v->vm_kick > 0.0f && v->shake > 0.0f;
  check(v->flash_mesh && v->flash_mesh->is_visible(), "the muzzle flashes");
  shot(app, "fire");
  steps(app, 12);
  app.input().inject_mouse_button(MouseButton::LEFT, false);
  steps(app, 2);
  check(me->shot_seq > shots0 && kicked, "fires with kick");
  const int mag1 = hud_magazine(app, *v);
  check(mag0 > 0 && mag1 >= 0 && mag1 < mag0,
        "the HUD's magazine count drops on firing (" + std::to_string(mag0) + " to " + std::to_string(mag1) + ")");

  hold_key(app, Key::R, 1);
  check(me->reloading, "reloads");
  shot(app, "reload");
  steps(app, 150);

  me->spawn_protect = 0.0f;
  m->apply_damage(*me, nullptr, 1000.0f, 1, Match::W_ARTY, me->feet() + Vec3(3.0f, 1.0f, 0.0f));
  steps(app, 60);
  check(!me->alive, "dies");
  const Vec3 cam = v->cam->global_position();
  check(cam.y > me->feet().y + 1.0f, "death camera above the body");
  shot(app, "death_camera");

  for (int i = 0; i < 400 && !me->alive; ++i) steps(app, 1);
  check(me->alive, "respawns");
  me->spawn_protect = 1e6f;
  steps(app, 5);
  shot(app, "respawn");

  const int pad = app.input().attach_virtual_pad();
  steps(app, 3);
  check(pad >= 0, "pad attached");
  const Vec3 q0 = me->feet();
  app.input().set_virtual_pad_axis(pad, PadAxis::LEFT_Y, -1.0f);
  steps(app, 40);
  app.input().set_virtual_pad_axis(pad, PadAxis::LEFT_Y, 0.0f);
  steps(app, 2);
  check(glm::length(me->feet() - q0) > 1.0f && v->input->last_device == "pad", "pad walks");
  shot(app, "pad_move");

  // Esc pauses: the match clock stands; Esc again goes on.
  hold_key(app, Key::ESCAPE, 1);
  Menu* menu = Menu::current();
  check(menu && menu->screen() == "pause" && app.tree().is_paused(), "Esc pauses");
  const double clock = m->now;
  steps(app, 30);
  check(m->now == clock, "the paused match clock stands");
  shot(app, "paused");
  if (!menu_choose(app, "RESUME")) return 1;
  check(!menu->is_open() && !app.tree().is_paused(), "RESUME goes on");
  steps(app, 10);
  check(m->now > clock, "the match clock runs again");

  // LEAVE MATCH returns to the start menu; QUIT there ends the program with code 0.
  hold_key(app, Key::ESCAPE, 1);
  if (!menu_choose(app, "LEAVE MATCH")) return 1;
  check(menu->screen() == "main" && !app.main()->game.get(), "LEAVE MATCH shows the start menu");
  steps(app, 5);
  shot(app, "left_match");
  if (!menu_choose(app, "QUIT")) return 1;
  check(app.tree().should_quit() && app.tree().exit_code() == 0, "QUIT ends the program");
  return 0;
}

int run_split(ClientApp& app) {
  g_run = "split";
  steps(app, 30);
  const int p0 = app.input().attach_virtual_pad();
  const int p1 = app.input().attach_virtual_pad();
  steps(app, 3);
  check(p0 >= 0 && p1 >= 0, "two pads attached");
  // The menu driven by the first pad's d-pad and A.
  Match* m = start(app, 2, p0);
  check(m && m->views.size() == 2, "two views");
  if (!m || m->views.size() != 2) return 1;
  Actor* a0 = actor_of(view_of(*m, 0));
  Actor* a1 = actor_of(view_of(*m, 1));
  if (!a0 || !a1) return 1;
  a0->spawn_protect = a1->spawn_protect = 1e6f;
  steps(app, 5);
  shot(app, "spawn");
  // Each pad moves its own actor only.
  for (int who = 0; who < 2; ++who) {
    Actor* mover = who == 0 ? a0 : a1;
    Actor* other = who == 0 ? a1 : a0;
    const int pad = who == 0 ? p0 : p1;
    const Vec3 m0 = mover->feet(), o0 = other->feet();
    app.input().set_virtual_pad_axis(pad, PadAxis::LEFT_Y, -1.0f);
    steps(app, 40);
    app.input().set_virtual_pad_axis(pad, PadAxis::LEFT_Y, 0.0f);
    steps(app, 20);
    check(glm::length(mover->feet() - m0) > 1.0f && glm::length(other->feet() - o0) < 0.05f,
          "pad " + std::to_string(who) + " moves its own actor");
  }
  shot(app, "after_moves");
  // Closing the window ends the program, with code 0.
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  steps(app, 1);
  check(app.tree().should_quit() && app.tree().exit_code() == 0, "closing the window quits");
  return 0;
}

// Text typed into the focused field, the way SDL reports typing.
void type_text(ClientApp& app, const std::string& text) {
  for (char ch : text) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    e.text.text[0] = ch;
    SDL_PushEvent(&e);
    steps(app, 1);
  }
}

int run_join(ClientApp& app, const std::string& address) {
  g_run = "join";
  steps(app, 30);
  Menu* menu = Menu::current();
  if (!menu || !menu_choose(app, "ONLINE 6v6")) return 1;
  check(menu->screen() == "online", "the online screen shows");
  // From JOIN up to the room code field, type, down to JOIN again.
  app.input().inject_key(Key::UP, true);
  steps(app, 1);
  app.input().inject_key(Key::UP, false);
  steps(app, 2);
  check(menu->ui().focused() == menu->ip_edit(), "the room code field has the focus");
  // A field still holding the last text joined is emptied first.
  auto tap = [&app](Key k) {
    app.input().inject_key(k, true);
    steps(app, 1);
    app.input().inject_key(k, false);
    steps(app, 1);
  };
  const size_t held = menu->ip_edit() ? menu->ip_edit()->length() : 0;
  for (size_t n = 0; n < held; ++n) tap(Key::RIGHT);
  for (size_t n = 0; n < held; ++n) tap(Key::BACKSPACE);
  type_text(app, address);
  check(menu->ip_edit() && menu->ip_edit()->text() == address, "the address typed");
  shot(app, "typed");
  if (!menu_choose(app, "JOIN")) return 1;
  Main* main = app.main();
  for (int i = 0; i < 900 && !(main->game.get() && main->game->state == "play"); ++i) steps(app, 1);
  Match* m = main->game.get();
  check(m && Net::get() && Net::get()->mode == "client", "joined the server");
  if (!m) return 1;
  steps(app, 60);
  check(m->actor_list.size() > 1, "the others' actors are there");
  shot(app, "joined");
  hold_key(app, Key::ESCAPE, 1);
  check(menu->screen() == "pause" && menu->title_label()->text == "MENU" && !app.tree().is_paused(),
        "the online menu leaves the match running");
  if (!menu_choose(app, "LEAVE MATCH")) return 1;
  check(menu->screen() == "main" && !main->game.get(), "LEAVE MATCH shows the start menu");
  steps(app, 30);  // the leave reaches the server
  if (!menu_choose(app, "QUIT")) return 1;
  check(app.tree().should_quit(), "QUIT ends the program");
  return 0;
}

// A new player's first start, on an empty data folder: the start menu, then
// PLAY VS BOTS and START MATCH, which write the settings file into the data
// folder the README names.
int run_first(ClientApp& app) {
  g_run = "first";
  const char* data = std::getenv("XDG_DATA_HOME");
  const std::filesystem::path cfg = data ? std::filesystem::path(data) / "quorl" / "settings.cfg" : "";
  check(!cfg.empty() && !std::filesystem::exists(cfg), "no settings file before the first start");
  steps(app, 30);
  Menu* menu = Menu::current();
  check(menu && menu->is_open() && menu->screen() == "main", "the start menu is open");
  shot(app, "menu");
  // The dark panel runs down the whole left side: a picture drawn into a
  // corner of the window would leave its top unlit.
  const Image img = app.capture();
  auto dark = [&](float fx, float fy) {
    const Vec4 c = img.get_pixel(static_cast<int>(fx * img.width()), static_cast<int>(fy * img.height()));
    return (c.r + c.g + c.b) / 3.0f < 0.3f;
  };
  check(!img.is_empty() && dark(0.02f, 0.03f) && dark(0.02f, 0.97f), "the menu panel fills the window's left side");
  check(!std::filesystem::exists(cfg), "looking at the menu writes nothing");
  if (!menu || !menu_choose(app, "PLAY VS BOTS") || !menu_choose(app, "START MATCH")) return 1;
  steps(app, 3);
  check(app.main() && app.main()->game.get(), "the first START starts a match");
  check(std::filesystem::exists(cfg), "the first START writes " + cfg.string());
  return 0;
}

// --- the on-screen controls ---------------------------------------------------

// Straight from the start menu into an offline match, without the map tour:
// the view of slot 0 with its on-screen controls, or null.
PlayerView* quick_start(ClientApp& app) {
  steps(app, 30);
  if (!menu_choose(app, "PLAY VS BOTS") || !menu_choose(app, "START MATCH")) return nullptr;
  Match* m = wait_for_play(app);
  check(m && m->state == "play", "match started");
  PlayerView* v = m ? view_of(*m, 0) : nullptr;
  return v && v->touch && actor_of(v) ? v : nullptr;
}

// A left press, a few frames, a release, at one place in the window.
void click(ClientApp& app, Vec2 at, int hold = 3) {
  app.input().inject_mouse_motion(Vec2(0.0f), false, at);
  app.input().inject_mouse_button(MouseButton::LEFT, true, false, at);
  steps(app, hold);
  app.input().inject_mouse_button(MouseButton::LEFT, false, false, at);
  steps(app, 2);
}

// A left-button drag from `a` to `b` in `n` moves, held at the end for `hold` frames.
void mouse_drag(ClientApp& app, Vec2 a, Vec2 b, int n, int hold) {
  app.input().inject_mouse_motion(Vec2(0.0f), false, a);
  app.input().inject_mouse_button(MouseButton::LEFT, true, false, a);
  steps(app, 1);
  Vec2 at = a;
  for (int i = 1; i <= n; ++i) {
    const Vec2 next = a + (b - a) * (static_cast<float>(i) / static_cast<float>(n));
    app.input().inject_mouse_motion(next - at, false, next);
    at = next;
    steps(app, 1);
  }
  steps(app, hold);
  app.input().inject_mouse_button(MouseButton::LEFT, false, false, b);
  steps(app, 2);
}

// The phone interface on a desktop: the mouse is the finger on the stick,
// the look area and FIRE.
int run_touch(ClientApp& app) {
  g_run = "touch";
  PlayerView* v = quick_start(app);
  if (!v) return 1;
  Actor* me = actor_of(v);
  me->spawn_protect = 1e6f;
  steps(app, 5);
  TouchControls& tc = *v->touch;
  check(tc.visible(), "the on-screen controls show");
  shot(app, "controls");
  const Vec3 p0 = me->feet();
  const Vec2 o = tc.stick_origin();
  mouse_drag(app, o, o - Vec2(0.0f, 78.0f * tc.u), 4, 40);
  check(glm::length(me->feet() - p0) > 1.0f, "the stick walks");
  const float yaw0 = me->yaw;
  const Vec2 look(tc.size().x * 0.6f, tc.size().y * 0.3f);
  mouse_drag(app, look, look + Vec2(120.0f, 0.0f), 6, 1);
  check(std::abs(wrap_angle(me->yaw - yaw0)) > 0.1f, "a drag looks");
  const int64_t shots0 = me->shot_seq;
  const Vec2 fire = tc.button("fire").pos;
  app.input().inject_mouse_motion(Vec2(0.0f), false, fire);
  app.input().inject_mouse_button(MouseButton::LEFT, true, false, fire);
  steps(app, 8);
  check(tc.fire(), "FIRE is held");
  shot(app, "firing");
  app.input().inject_mouse_button(MouseButton::LEFT, false, false, fire);
  steps(app, 2);
  check(me->shot_seq > shots0 && !tc.fire(), "FIRE fires and lets go");
  return 0;
}

// Desktop with "pc_buttons": ALT frees the cursor, a click on RELOAD reloads,
// and letting ALT go captures the mouse again.
int run_alt(ClientApp& app) {
  g_run = "alt";
  PlayerView* v = quick_start(app);
  if (!v) return 1;
  Actor* me = actor_of(v);
  me->spawn_protect = 1e6f;
  app.input().set_mouse_captured(true);
  steps(app, 5);
  TouchControls& tc = *v->touch;
  check(tc.visible() && tc.pc, "the buttons show on desktop");
  shot(app, "buttons");
  // Spend a few rounds so that a reload has something to do.
  app.input().inject_mouse_button(MouseButton::LEFT, true);
  steps(app, 20);
  app.input().inject_mouse_button(MouseButton::LEFT, false);
  steps(app, 2);
  app.input().inject_key(Key::LALT, true);
  steps(app, 2);
  check(tc.alt_free && !app.input().mouse_captured(), "holding ALT frees the cursor");
  shot(app, "alt_held");
  const int64_t shots0 = me->shot_seq;
  click(app, tc.button("reload").pos);
  check(me->reloading, "a click on RELOAD reloads");
  check(me->shot_seq == shots0, "the click fires nothing");
  app.input().inject_key(Key::LALT, false);
  steps(app, 2);
  check(!tc.alt_free && app.input().mouse_captured(), "letting ALT go captures the mouse again");
  return 0;
}

// Pause, EDIT HUD LAYOUT, drag JUMP, SAVE: the settings file holds the layout.
const Vec2 EDIT_TO(320.0f, 120.0f);

int run_edit(ClientApp& app) {
  g_run = "edit";
  PlayerView* v = quick_start(app);
  if (!v) return 1;
  TouchControls& tc = *v->touch;
  hold_key(app, Key::ESCAPE, 1);
  if (!menu_choose(app, "EDIT HUD LAYOUT")) return 1;
  steps(app, 2);
  check(tc.editing && app.tree().is_paused(), "the editor opens over the paused match");
  shot(app, "editor");
  mouse_drag(app, tc.button("jump").pos, EDIT_TO, 5, 1);
  check(glm::length(tc.button("jump").pos - EDIT_TO) < 1.5f, "JUMP follows the drag");
  shot(app, "moved");
  check(tc._tool.size() == 7 && tc._tool.back().label == "SAVE", "the toolbar is drawn");
  if (tc._tool.size() != 7) return 1;
  click(app, tc._tool.back().rect.center());
  Menu* menu = Menu::current();
  check(!tc.editing && menu && menu->screen() == "pause", "SAVE ends the editor on the pause menu");
  std::ifstream f(G::settings_path());
  std::stringstream text;
  text << f.rdbuf();
  check(text.str().find("hud_layout") != std::string::npos, "the settings file holds hud_layout");
  return 0;
}

int run_edited(ClientApp& app) {
  g_run = "edited";
  PlayerView* v = quick_start(app);
  if (!v) return 1;
  steps(app, 3);
  check(glm::length(v->touch->button("jump").pos - EDIT_TO) < 1.5f, "the next start shows JUMP moved");
  shot(app, "next_start");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  bool split = false, first = false;
  std::string join, touch_run;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a.rfind("--out=", 0) == 0) g_out = a.substr(6);
    if (a == "--split") split = true;
    if (a == "--first") first = true;
    if (a.rfind("--join=", 0) == 0) join = a.substr(7);
    if (a == "--touch" || a == "--alt" || a == "--edit" || a == "--edited") touch_run = a.substr(2);
  }
  if (g_out.empty()) g_out = std::filesystem::temp_directory_path() / "quorl_e2e";
  std::filesystem::create_directories(g_out);
  Window::hold_video();
  G::reset();
  // A first start keeps the settings a new player gets.
  if (first)
    G::start({});
  else if (touch_run == "touch")
    G::start({"--map=freight", "--touch"});
  else
    G::start({"--map=freight"});
  if (!first) {
    G::settings.set("fullscreen", false);
    // The keyboard runs read the full desktop HUD; the button runs show the buttons.
    G::settings.set("pc_buttons", !touch_run.empty());
    G::settings.set("quality", 1);
  }
  G::rng.set_seed(2027);

  ClientApp::Options o;
  o.width = 640;
  o.height = 360;
  o.windowed = !first;  // a first start opens the window as the settings say: full screen
  o.grant_capture = true;
  ClientApp app(o);
  if (!app.start()) {
    std::printf("%s\n", ClientApp::no_window_line(app.error()).c_str());
    return 1;
  }
  int r = 0;
  if (first)
    r = run_first(app);
  else if (touch_run == "touch")
    r = run_touch(app);
  else if (touch_run == "alt")
    r = run_alt(app);
  else if (touch_run == "edit")
    r = run_edit(app);
  else if (touch_run == "edited")
    r = run_edited(app);
  else
    r = !join.empty() ? run_join(app, join) : split ? run_split(app) : run_single(app);
  std::printf("E2E %s done: %d failed\n", g_run.c_str(), g_failed);
  return r != 0 || g_failed != 0 ? 1 : 0;
}
