// The game client driven end to end: the same start-up as the program, input
// injected through the input server (the path real devices take), PNGs of
// the window saved at fixed points. Stepped in lockstep, so every run is the
// same. Prints one line per step and ends with 0 when every check held.
//
//   client_driver --out=DIR [--split | --pad | --arenas | --limit | --sound |
//                 --host | --join-lan | --join=IP:PORT|CODE | --first |
//                 --touch | --alt | --edit | --edited] [--name=N]
//                 [--expect=NAME] [--tag=T]
//
// The default run starts an offline freight match against bots from the
// menu backdrop and plays it with keyboard and mouse, then with a virtual
// pad; `--split` plays two local players on two pads; `--pad` drives the
// menu and an offline match with one pad's d-pad, sticks and triggers;
// `--arenas` starts a match on every arena from the set-up; `--limit` plays
// with "--limit=1", where the first kill ends the match; `--sound` mixes on
// the loopback device and listens for the menu's and the match's sounds. `--host` hosts a
// match from the menu and waits for a player named `--expect` to come and
// go; `--join-lan` joins the first match it lists, `--join` types the address
// or room code on the online screen; both see `--expect`'s actor and leave.
// `--first` is a new player's first start: settings as they come, the start
// menu, and the first START writing the settings file. `--touch` plays the
// phone interface with the mouse as the finger; `--alt` clicks the on-screen
// buttons on desktop while ALT frees the cursor; `--edit` moves a button in
// the layout editor and saves, and `--edited` (the next start, same data
// folder) finds it moved.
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
#include "engine/audio/audio_server.h"
#include "frontend/sound/sfx.h"
#include "engine/ui/option_list.h"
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
#include <thread>

using namespace quorl;

namespace {

std::filesystem::path g_out;
std::string g_run;
std::string g_tag;
int g_failed = 0;
// Online runs keep to real time, so the hosted server and the peers' clocks
// agree with the network's.
bool g_realtime = false;
using Clock = std::chrono::steady_clock;

double since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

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
// With the sound on the loopback device: the loudness (RMS) of each step's
// 1/60 s of mixed sound, in step order.
bool g_sound = false;
std::vector<float> g_rms;

void listen(ClientApp&) {
  Sfx* sfx = Sfx::get();
  if (!sfx) return;
  std::vector<float> mix(size_t(AudioServer::LOOPBACK_RATE / 60) * size_t(sfx->server().channels()));
  sfx->server().render(mix);
  double sum = 0.0;
  for (float v : mix) sum += double(v) * v;
  g_rms.push_back(float(std::sqrt(sum / double(mix.size()))));
}

// Steps run so far: the game's own clock, 1/60 s each.
int g_steps = 0;

void steps(ClientApp& app, int n) {
  int& count = g_steps;
  static const Clock::time_point t0 = Clock::now();
  for (int i = 0; i < n; ++i) {
    // A real-time run draws only its pictures: a slow software frame must
    // not stall the connection between steps.
    ++count;
    app.step_lockstep(!g_realtime && count % 15 == 0);
    if (g_sound) listen(app);
    if (g_realtime) std::this_thread::sleep_until(t0 + std::chrono::microseconds(int64_t(count) * 1000000 / 60));
  }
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
  const auto path = g_out / ("client_driver_" + g_run + g_tag + "_" + step + ".png");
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

// QUIT on the start menu ends the program with code 0.
int quit(ClientApp& app, int pad = -1) {
  if (!menu_choose(app, "QUIT", pad)) return 1;
  check(app.tree().should_quit() && app.tree().exit_code() == 0, "QUIT ends the program");
  return 0;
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
Match* start(ClientApp& app, int local_players, int pad = -1, bool maps = true) {
  Menu* menu = Menu::current();
  check(menu && menu->screen() == "main", "the start menu is open");
  if (!menu) return nullptr;
  if (local_players == 1) {
    if (!menu_choose(app, "PLAY VS BOTS", pad)) return nullptr;
  } else if (!menu_choose(app, "SPLIT-SCREEN", pad)) {
    return nullptr;
  }
  check(menu->screen() == (local_players == 1 ? "play" : "local"), "the match set-up shows");
  if (local_players == 1 && pad < 0 && maps) cycle_maps(app);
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
  return quit(app);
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


// The first actor of the match named `name`, or null.
Actor* actor_named(Match& m, const std::string& name) {
  for (Actor* a : m.actor_list)
    if (a->actor_name == name) return a;
  return nullptr;
}

// Pauses with Esc, leaves the match from the menu and quits from the start
// menu; `pad` >= 0 does it with that pad's Start, d-pad and A.
void leave_and_quit(ClientApp& app, int pad = -1) {
  Menu* menu = Menu::current();
  if (pad >= 0) {
    app.input().set_virtual_pad_button(pad, PadButton::START, true);
    steps(app, 2);
    app.input().set_virtual_pad_button(pad, PadButton::START, false);
    steps(app, 2);
  } else {
    hold_key(app, Key::ESCAPE, 1);
  }
  check(menu && menu->screen() == "pause", "the pause menu opens");
  if (!menu_choose(app, "LEAVE MATCH", pad)) return;
  check(menu->screen() == "main" && !app.main()->game.get(), "LEAVE MATCH shows the start menu");
  steps(app, 5);
  quit(app, pad);
}

// START MATCH on every arena: MAP is pressed on the set-up until it shows
// the arena, and the match started there reaches play.
int run_arenas(ClientApp& app) {
  g_run = "arenas";
  steps(app, 30);
  Menu* menu = Menu::current();
  for (const std::string& id : G::MAP_IDS) {
    if (!menu || !menu_choose(app, "PLAY VS BOTS")) return 1;
    for (int i = 0; i < 8 && G::settings.get("map").as_string() != id; ++i) {
      Button* map = focused_button();
      if (!map || map->text.rfind("MAP", 0) != 0) break;
      menu_input(app, -1, true);
    }
    check(G::settings.get("map").as_string() == id, "MAP shows " + id);
    if (!menu_choose(app, "START MATCH")) return 1;
    Match* m = wait_for_play(app);
    check(m && m->state == "play" && app.main()->map_id() == id, id + ": the match reaches play");
    if (!m) return 1;
    PlayerView* v = view_of(*m, 0);
    check(actor_of(v) && actor_of(v)->alive, id + ": own actor alive");
    steps(app, 3);
    shot(app, id);
    hold_key(app, Key::ESCAPE, 1);
    if (!menu_choose(app, "LEAVE MATCH")) return 1;
    check(menu->screen() == "main" && !app.main()->game.get(), id + ": back at the start menu");
  }
  return quit(app);
}

// With "--limit=1" the first kill ends the match; its end screen gives way
// to the start menu.
int run_limit(ClientApp& app) {
  g_run = "limit";
  steps(app, 30);
  Match* m = start(app, 1);
  check(m && m->state == "play" && m->limit == 1, "match started with limit 1");
  if (!m) return 1;
  Actor* me = actor_of(view_of(*m, 0));
  Actor* bot = nullptr;
  for (Actor* a : m->actor_list)
    if (a != me && a->alive && (!m->teams || a->team != me->team)) bot = a;
  check(me && bot, "an enemy bot");
  if (!me || !bot) return 1;
  me->spawn_protect = 1e6f;
  bot->spawn_protect = 0.0f;
  m->apply_damage(*bot, me, 1000.0f, 1, Match::W_ARTY, me->feet());
  steps(app, 2);
  check(me->kills == 1 && m->state == "end", "the first kill ends the match");
  steps(app, 60);
  shot(app, "end_screen");
  Menu* menu = Menu::current();
  check(menu && !menu->is_open(), "the end screen shows over the match");
  Main* main = app.main();
  for (int i = 0; i < 900 && main->game.get(); ++i) steps(app, 1);
  check(!main->game.get() && menu && menu->screen() == "main", "the end screen returns to the start menu");
  steps(app, 5);
  shot(app, "back_at_menu");
  return quit(app);
}

void hold_axis(ClientApp& app, int pad, PadAxis axis, float v, int n) {
  app.input().set_virtual_pad_axis(pad, axis, v);
  steps(app, n);
  app.input().set_virtual_pad_axis(pad, axis, 0.0f);
  steps(app, 2);
}

// One pad for everything: the menu by d-pad and A, the match by sticks and
// triggers, the pause by Start.
int run_pad(ClientApp& app) {
  g_run = "pad";
  steps(app, 30);
  const int pad = app.input().attach_virtual_pad();
  steps(app, 3);
  check(pad >= 0, "pad attached");

  // The primary weapon chosen from the picker's pop-up, then BACK.
  Menu* menu = Menu::current();
  if (!menu || !menu_choose(app, "LOADOUT", pad)) return 1;
  const std::string prim0 = G::loadout().get("primary").as_string();
  if (!menu_choose(app, G::wdata(prim0).name + "   ", pad)) return 1;
  auto* picker = dynamic_cast<OptionList*>(menu->box()->find("PRIMARY"));
  check(picker && picker->popup() && menu->ui().focused() == picker->popup_row(picker->selected()),
        "A opens the weapon pop-up on the current weapon");
  shot(app, "weapon_popup");
  menu_input(app, pad, false);
  menu_input(app, pad, true);
  const std::string prim1 = G::loadout().get("primary").as_string();
  check(prim1 != prim0 && !menu->panel()->parent()->find("OptionPopup"),
        "the next row chosen: " + prim0 + " to " + prim1);
  steps(app, 3);
  shot(app, "weapon_chosen");
  if (!menu_choose(app, "BACK", pad)) return 1;
  check(menu->screen() == "main", "BACK returns to the start menu");

  Match* m = start(app, 1, pad);
  check(m && m->state == "play", "match started from the pad");
  if (!m) return 1;
  PlayerView* v = view_of(*m, 0);
  Actor* me = actor_of(v);
  if (!me) return 1;
  me->spawn_protect = 1e6f;
  steps(app, 5);
  shot(app, "spawn");

  const Vec3 p0 = me->feet();
  hold_axis(app, pad, PadAxis::LEFT_Y, -1.0f, 40);
  check(glm::length(me->feet() - p0) > 1.0f && v->input->last_device == "pad", "the left stick walks");
  const float yaw0 = me->yaw;
  hold_axis(app, pad, PadAxis::RIGHT_X, 1.0f, 20);
  check(std::abs(wrap_angle(me->yaw - yaw0)) > 0.1f, "the right stick looks");
  shot(app, "moved");

  app.input().set_virtual_pad_axis(pad, PadAxis::TRIGGER_LEFT, 1.0f);
  steps(app, 40);
  check(me->ads_amt > 0.5f, "the left trigger aims");
  shot(app, "aim");
  const int64_t shots0 = me->shot_seq;
  const int mag0 = hud_magazine(app, *v);
  app.input().set_virtual_pad_axis(pad, PadAxis::TRIGGER_RIGHT, 1.0f);
  for (int i = 0; i < 6 && me->shot_seq == shots0; ++i) steps(app, 1);
  shot(app, "fire");
  steps(app, 12);
  app.input().set_virtual_pad_axis(pad, PadAxis::TRIGGER_RIGHT, 0.0f);
  app.input().set_virtual_pad_axis(pad, PadAxis::TRIGGER_LEFT, 0.0f);
  steps(app, 2);
  const int mag1 = hud_magazine(app, *v);
  check(me->shot_seq > shots0 && mag0 > 0 && mag1 >= 0 && mag1 < mag0,
        "the right trigger fires (magazine " + std::to_string(mag0) + " to " + std::to_string(mag1) + ")");

  // Start pauses, A on RESUME goes on.
  app.input().set_virtual_pad_button(pad, PadButton::START, true);
  steps(app, 2);
  app.input().set_virtual_pad_button(pad, PadButton::START, false);
  steps(app, 2);
  check(menu && menu->screen() == "pause" && app.tree().is_paused(), "Start pauses");
  shot(app, "paused");
  if (!menu_choose(app, "RESUME", pad)) return 1;
  check(!menu->is_open() && !app.tree().is_paused(), "RESUME goes on");
  steps(app, 5);
  leave_and_quit(app, pad);
  return 0;
}


// The loudest step of g_rms in [from, to).
float loudest(size_t from, size_t to) {
  float m = 0.0f;
  for (size_t i = from; i < to && i < g_rms.size(); ++i) m = std::max(m, g_rms[i]);
  return m;
}

// Moves the focus down to the button whose text starts with `text`.
bool menu_focus(ClientApp& app, const std::string& text) {
  for (int i = 0; i < 30; ++i) {
    Button* b = focused_button();
    if (b && b->text.rfind(text, 0) == 0) return true;
    menu_input(app, -1, false);
  }
  check(false, "menu button " + text);
  return false;
}

// `what` (done by `act`) is heard: its loudest step in the next `after`
// steps is well above the loudest of the 30 steps before.
template <class F>
void heard(ClientApp& app, const std::string& what, int after, F act) {
  steps(app, 30);
  const size_t at = g_rms.size();
  const float before = loudest(at - 30, at);
  act();
  steps(app, after);
  const float then = loudest(at, g_rms.size());
  char line[128];
  std::snprintf(line, sizeof line, "%s is heard (loudest %.4f, before %.4f)", what.c_str(), then, before);
  check(then > 1e-4f && then > 1.5f * before, line);
}

// The sound on the loopback device: the wind under the menu, "ui" on a
// move, "ui_back" on BACK, the own shot when firing.
int run_sound(ClientApp& app) {
  g_run = "sound";
  Sfx* sfx = Sfx::get();
  check(sfx && sfx->server().backend() == AudioBackend::LOOPBACK, "the sound mixes into memory");
  if (!sfx) return 1;
  // Steps before the sounds exist are silent: the wind is heard above them.
  std::vector<float> silent;
  for (int i = 0; i < 3000 && !sfx->streams(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    steps(app, 1);
    if (!sfx->streams()) silent.push_back(g_rms.back());
  }
  check(sfx->streams() != nullptr, "the sounds are made");
  steps(app, 60);
  // The loop plays on: every step of the last second is heard.
  float quietest = 1.0f;
  for (size_t i = g_rms.size() - 60; i < g_rms.size(); ++i) quietest = std::min(quietest, g_rms[i]);
  const float before = silent.empty() ? 0.0f : *std::max_element(silent.begin(), silent.end());
  char line[128];
  std::snprintf(line, sizeof line, "the wind under the menu (quietest step %.4f, %zu steps before it %.4f)", quietest,
                silent.size(), before);
  check(quietest > 1e-3f && quietest > 2.0f * before, line);

  if (!menu_focus(app, "CONTROLS")) return 1;
  heard(app, "\"ui\" on a move", 12, [&] { menu_input(app, -1, true); });
  Menu* menu = Menu::current();
  check(menu && menu->screen() == "controls", "the controls help shows");
  if (!menu_focus(app, "BACK")) return 1;
  heard(app, "\"ui_back\" on BACK", 12, [&] { menu_input(app, -1, true); });
  check(menu->screen() == "main", "BACK returns to the start menu");

  Match* m = start(app, 1, -1, false);
  check(m && m->state == "play", "match started");
  if (!m) return 1;
  Actor* me = actor_of(view_of(*m, 0));
  if (!me) return 1;
  me->spawn_protect = 1e6f;
  app.input().set_mouse_captured(true);
  const int64_t shots0 = me->shot_seq;
  heard(app, "the shot when firing", 8, [&] { app.input().inject_mouse_button(MouseButton::LEFT, true); });
  app.input().inject_mouse_button(MouseButton::LEFT, false);
  steps(app, 2);
  check(me->shot_seq > shots0, "fired");
  leave_and_quit(app);
  return 0;
}

// Waits, in real time, until `done` holds or `seconds` pass.
template <class F>
bool wait_until(ClientApp& app, double seconds, F done) {
  const auto t0 = Clock::now();
  while (!done()) {
    if (since(t0) > seconds || app.tree().should_quit()) return false;
    steps(app, 1);
  }
  return true;
}

// Hosts from the menu (no bots, no port forwarding), shows the room code in
// the pause menu and waits for `expect` to join and to leave again.
int run_host(ClientApp& app, const std::string& expect) {
  g_run = "host";
  steps(app, 30);
  Menu* menu = Menu::current();
  if (!menu || !menu_choose(app, "ONLINE 6v6")) return 1;
  if (!menu_choose(app, "HOST A MATCH ON THIS DEVICE")) return 1;
  check(menu->screen() == "host", "the host screen shows");
  if (!menu_choose(app, "FILL EMPTY SLOTS WITH BOTS")) return 1;
  if (!menu_choose(app, "AUTO PORT-FORWARD (UPnP)")) return 1;
  check(focused_button() && focused_button()->text == "AUTO PORT-FORWARD (UPnP):   OFF" && !menu->host_bots,
        "bots and port forwarding off");
  if (!menu_choose(app, "START")) return 1;
  Main* main = app.main();
  check(wait_until(app, 30.0, [&] { return main->game.get() != nullptr; }), "the hosted match starts");
  Match* m = main->game.get();
  if (!m) return 1;
  hold_key(app, Key::ESCAPE, 1);
  check(menu->screen() == "pause" && menu->title_label()->text == "MENU" && !app.tree().is_paused(),
        "the online menu leaves the match running");
  const std::string lead = "You are hosting.  Room code: ";
  wait_until(app, 10.0, [&] { return menu->pause_info() && menu->pause_info()->text.rfind(lead, 0) == 0; });
  const std::string info = menu->pause_info() ? menu->pause_info()->text : "";
  check(info.rfind(lead, 0) == 0, "the pause menu shows the room code (\"" + info + "\")");
  std::string code = info.size() > lead.size() ? info.substr(lead.size()) : "";
  code = code.substr(0, std::min(code.find("  or  "), code.find('\n')));
  shot(app, "room_code");
  std::printf("E2E host code=%s\n", code.c_str());
  std::fflush(stdout);
  if (!menu_choose(app, "RESUME")) return 1;
  check(wait_until(app, 120.0, [&] { return actor_named(*m, expect) != nullptr; }), "sees " + expect + "'s actor");
  steps(app, 60);
  shot(app, "peer_joined");
  check(wait_until(app, 120.0, [&] { return actor_named(*m, expect) == nullptr; }), expect + " leaves");
  steps(app, 10);
  leave_and_quit(app);
  return 0;
}

// After joining: `expect`'s actor is there (any other when empty), the
// online menu leaves the match running, LEAVE MATCH shows the start menu.
int play_joined(ClientApp& app, const std::string& expect);

// The online screen lists the hosted match within 2 s; its button joins.
int run_join_lan(ClientApp& app, const std::string& expect) {
  g_run = "join_lan";
  steps(app, 30);
  Menu* menu = Menu::current();
  if (!menu || !menu_choose(app, "ONLINE 6v6")) return 1;
  const auto t0 = Clock::now();
  const int s0 = g_steps;
  const std::string prefix = expect + "  -  ";
  auto listed = [&] {
    Control* list = menu->lan_box();
    for (size_t i = 0; list && i < list->child_count(); ++i)
      if (auto* b = dynamic_cast<Button*>(list->child(i)); b && !b->is_queued_for_deletion() && b->text.rfind(prefix, 0) == 0)
        return true;
    return false;
  };
  const bool heard = wait_until(app, 30.0, listed);
  // On the game's clock, which is real time unless the machine lags behind.
  const double took = (g_steps - s0) / 60.0;
  char line[128];
  std::snprintf(line, sizeof line, "the LAN list shows %s within 2 s (%.1f s; %.1f s on the wall clock)",
                expect.c_str(), took, since(t0));
  check(heard && took <= 2.0, line);
  // Focused, the match's button scrolls into the picture.
  if (!menu_focus(app, prefix)) return 1;
  shot(app, "listed");
  menu_input(app, -1, true);
  return play_joined(app, expect);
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

int run_join(ClientApp& app, const std::string& address, const std::string& expect) {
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
  return play_joined(app, expect);
}

int play_joined(ClientApp& app, const std::string& expect) {
  Menu* menu = Menu::current();
  Main* main = app.main();
  for (int i = 0; i < 900 && !(main->game.get() && main->game->state == "play"); ++i) steps(app, 1);
  Match* m = main->game.get();
  check(m && Net::get() && Net::get()->mode == "client", "joined the server");
  if (!m) return 1;
  steps(app, 60);
  if (expect.empty()) check(m->actor_list.size() > 1, "the others' actors are there");
  else check(wait_until(app, 10.0, [&] { return actor_named(*m, expect) != nullptr; }), "sees " + expect + "'s actor");
  shot(app, "joined");
  hold_key(app, Key::ESCAPE, 1);
  check(menu->screen() == "pause" && menu->title_label()->text == "MENU" && !app.tree().is_paused(),
        "the online menu leaves the match running");
  if (!menu_choose(app, "LEAVE MATCH")) return 1;
  check(menu->screen() == "main" && !main->game.get(), "LEAVE MATCH shows the start menu");
  steps(app, 30);  // the leave reaches the server
  return quit(app);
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
  std::string run = "kbm";
  std::string join, name, expect;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a.rfind("--out=", 0) == 0) g_out = a.substr(6);
    for (const char* r : {"split", "pad", "arenas", "limit", "host", "join-lan", "sound", "first", "touch", "alt", "edit",
                          "edited"})
      if (a == std::string("--") + r) run = r;
    if (a.rfind("--join=", 0) == 0) {
      run = "join";
      join = a.substr(7);
    }
    if (a.rfind("--name=", 0) == 0) name = a.substr(7);
    if (a.rfind("--expect=", 0) == 0) expect = a.substr(9);
    if (a.rfind("--tag=", 0) == 0) g_tag = "_" + a.substr(6);
  }
  g_realtime = run == "host" || run == "join" || run == "join-lan";
  if (g_out.empty()) g_out = std::filesystem::temp_directory_path() / "quorl_e2e";
  std::filesystem::create_directories(g_out);
  Window::hold_video();
  G::reset();
  // A first start keeps the settings a new player gets.
  const bool first = run == "first";
  if (first)
    G::start({});
  else if (run == "touch")
    G::start({"--map=freight", "--touch"});
  else if (run == "limit")
    G::start({"--map=freight", "--limit=1"});
  else
    G::start({"--map=freight"});
  if (!name.empty()) G::settings.set("name", name);
  if (!first) {
    G::settings.set("fullscreen", false);
    // The keyboard and pad runs read the full desktop HUD; the button runs show the buttons.
    G::settings.set("pc_buttons", run == "touch" || run == "alt" || run == "edit" || run == "edited");
    G::settings.set("quality", 1);
  }
  G::rng.set_seed(2027);

  ClientApp::Options o;
  o.width = 640;
  o.height = 360;
  o.windowed = !first;  // a first start opens the window as the settings say: full screen
  o.grant_capture = true;
  g_sound = o.sound_loopback = run == "sound";
  ClientApp app(o);
  if (!app.start()) {
    std::printf("%s\n", ClientApp::no_window_line(app.error()).c_str());
    return 1;
  }
  int r = 1;
  if (run == "split") r = run_split(app);
  else if (run == "pad") r = run_pad(app);
  else if (run == "arenas") r = run_arenas(app);
  else if (run == "limit") r = run_limit(app);
  else if (run == "sound") r = run_sound(app);
  else if (run == "host") r = run_host(app, expect);
  else if (run == "join-lan") r = run_join_lan(app, expect);
  else if (run == "join") r = run_join(app, join, expect);
  else if (run == "first") r = run_first(app);
  else if (run == "touch") r = run_touch(app);
  else if (run == "alt") r = run_alt(app);
  else if (run == "edit") r = run_edit(app);
  else if (run == "edited") r = run_edited(app);
  else r = run_single(app);
  std::printf("E2E %s done: %d failed\n", g_run.c_str(), g_failed);
  return r != 0 || g_failed != 0 ? 1 : 0;
}
