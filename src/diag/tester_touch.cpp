// The touch simulations of the runner: synthetic screen touches (and, on a
// desktop, the clicks a platform makes up from them) through the input
// server, read by the player view and its on-screen controls like real ones.
#include "core/actor/actor.h"
#include "core/actor/input_source.h"
#include "core/match/match.h"
#include "diag/test_report.h"
#include "diag/tester.h"
#include "core/api/shell_menu.h"
#include "core/config/g.h"
#include "core/shell/main.h"
#include "engine/core/value_text.h"
#include "engine/input/input_server.h"
#include "engine/ui/hbox.h"
#include "frontend/menu/menu.h"
#include "frontend/touch/touch_controls.h"
#include "frontend/view/player_view.h"

#include <cmath>

namespace quorl {
namespace {

float hspeed(const Actor& a) { return std::hypot(a.velocity().x, a.velocity().z); }
const char* tf(bool b) { return b ? "true" : "false"; }
// The shortest signed turn between two yaws, within -PI to PI. From 3.1 to -3.1 the plain
// difference is -6.2, but the result is about 0.08, so crossing the seam does not look like a full
// turn.
float turn(float from, float to) { return std::remainder(to - from, TAU); }
std::string v2(Vec2 v) { return fmt("(%.2f, %.2f)", v.x, v.y); }

// Gives null both when the actor has no view and when its view is of another type, so callers need
// only one test.
PlayerView* view_of(const Actor& a) { return dynamic_cast<PlayerView*>(a.view()); }

// The first option list standing in a row (a horizontal box) of the screen.
OptionList* first_row_picker(const Control* box) {
  // A null box ends the loop at once, and a child that is not an HBox leaves row null, which skips
  // the inner loop. Only direct children of a row are looked at, not lists nested deeper.
  for (size_t i = 0; box && i < box->child_count(); ++i) {
    const auto* row = dynamic_cast<const HBox*>(box->child(i));
    for (size_t j = 0; row && j < row->child_count(); ++j)
      if (auto* list = dynamic_cast<OptionList*>(row->child(j))) return list;
  }
  return nullptr;
}

}  // namespace

// Overlay pixels to the screen's 0..1, as touches arrive.
void Tester::_touch(int index, Vec2 pos, bool pressed) {
  // Set by _touch_step, which has to succeed before a scenario sends touches; with no controls the
  // call does nothing.
  const TouchControls* tc = _touch_controls;
  if (!tc) return;
  _platform.input->inject_touch(index, pressed ? InputServer::TouchPhase::DOWN : InputServer::TouchPhase::UP,
                                tc->to_screen01(pos));
  // In touchpc mode the touch is followed by a left-button event at the same spot, now in window
  // coordinates. The scenario can then show whether such a click fires the weapon by mistake.
  if (_mode == "touchpc") _platform.input->inject_mouse_button(MouseButton::LEFT, pressed, true, tc->to_window(pos));
}

void Tester::_drag(int index, Vec2 pos, Vec2 rel) {
  const TouchControls* tc = _touch_controls;
  if (!tc) return;
  // A movement must not carry the offset of a position, so the image of the zero point is
  // subtracted. If x mapped to (x + 20) / 1000, a move of 80 would give 0.1 - 0.02 = 0.08 and not
  // 0.1.
  _platform.input->inject_touch(index, InputServer::TouchPhase::MOTION, tc->to_screen01(pos),
                                tc->to_screen01(rel) - tc->to_screen01(Vec2(0.0f)));
  if (_mode == "touchpc") _platform.input->inject_mouse_motion(rel, true, tc->to_window(pos));
}

// One step of a touch run: the view's controls and input source, or false
// while the match is not in play or the view has no controls.
bool Tester::_touch_step(Actor& a, const Match& m, const InputSource*& src) {
  if (m.state != "play") return false;
  PlayerView* v = view_of(a);
  // Fetched again on each step that is in play, so _touch and _drag use the controls of the
  // current view. The clock ticks only once both controls and input source are there, so waiting
  // for them uses up no step time.
  _touch_controls = v ? v->touch : nullptr;
  if (!_touch_controls || !v->input) return false;
  src = v->input;
  sc.tick();
  a.spawn_protect = 5.0f;
  return true;
}

// Plays touches on a desktop, one control per step. Each step reads its result while the finger is
// still down, then lifts it, resets the counters it needs and presses the next control, using a
// new touch index for each finger.
void Tester::_touchpc(Actor& a, Match& m) {
  const InputSource* src = nullptr;
  if (!_touch_step(a, m, src)) return;
  TouchControls& tc = *_touch_controls;
  const Vec2 size = tc.size();
  switch (sc.step) {
    case 0:
      if (!sc.after(1.0)) break;
      _place(a, Vec3(-22.0f, 0.1f, 8.0f), -PI / 2.0f);
      if (auto d = InputSource::devices()) d->set_mouse_captured(true);
      // Taken after _place, which sets the yaw itself; read earlier, the placing would count as a
      // turn made by the touch.
      _yaw0 = a.yaw;
      _shots0 = a.shot_seq;
      // A quarter across and three tenths down, meant to miss the controls: (320, 216) on a 1280
      // by 720 overlay. Kept in a field because the later steps drag and lift relative to it.
      _tpos = Vec2(0.25f * size.x, 0.3f * size.y);
      _touch(0, _tpos, true);
      sc.next();
      break;
    case 1:
      if (sc.window(0.05, 0.12)) _drag(0, _tpos + Vec2(80.0f, 0.0f), Vec2(80.0f, 0.0f));
      if (!sc.after(0.6)) break;
      _say(fmt("empty-screen touch on a PC: fire=%s c_fire=%s shots=%lld move=%s yaw change=%.3f last_device=%s "
               "pc_mode=%s",
               tf(src->fire), tf(a.c_fire), static_cast<long long>(a.shot_seq - _shots0), v2(src->move).c_str(),
               turn(_yaw0, a.yaw), src->last_device.c_str(), tf(tc.pc)));
      // The finger is lifted where the drag left it, 80 to the right of the press, so that the
      // release itself adds no movement.
      _touch(0, _tpos + Vec2(80.0f, 0.0f), false);
      _shots0 = a.shot_seq;
      _touch(1, tc.button("jump").pos, true);
      sc.next();
      break;
    case 2:
      if (!sc.after(0.3)) break;
      _say(fmt("jump button: fire=%s shots=%lld vy=%.2f", tf(src->fire), static_cast<long long>(a.shot_seq - _shots0),
               a.velocity().y));
      _touch(1, tc.button("jump").pos, false);
      _touch(2, tc.stick_origin(), true);
      // Up on the overlay is minus y, so this pushes the stick forward. Press and drag go out in
      // the same step, and the effect is read 0.6 later. _shots0 is not reset here: the count in
      // step 3 runs from the jump press.
      _drag(2, tc.stick_origin() - Vec2(0.0f, 70.0f * tc.u), Vec2(0.0f, -70.0f * tc.u));
      sc.next();
      break;
    case 3:
      if (!sc.after(0.6)) break;
      _say(fmt("stick: move=%s speed=%.2f fire=%s shots=%lld", v2(src->move).c_str(), hspeed(a), tf(src->fire),
               static_cast<long long>(a.shot_seq - _shots0)));
      _touch(2, tc.stick_origin() - Vec2(0.0f, 70.0f * tc.u), false);
      _shots0 = a.shot_seq;
      _touch(3, tc.button("fire").pos, true);
      sc.next();
      break;
    case 4:
      if (!sc.after(0.6)) break;
      _say(fmt("fire button: fire=%s shots=%lld", tf(src->fire), static_cast<long long>(a.shot_seq - _shots0)));
      _touch(3, tc.button("fire").pos, false);
      sc.next();
      break;
    case 5:
      if (!sc.after(0.4)) break;
      _say(fmt("released: fire=%s", tf(src->fire)));
      _shot("touch_pc");
      _finish();
      break;
    default:
      break;
  }
}

// Plays a touch session from stick to pause button. Finger 0 holds the stick through steps 0 to 3
// while finger 2 taps crouch, so the sprint is still on when the slide is asked for.
void Tester::_touchsim(Actor& a, Match& m) {
  const InputSource* src = nullptr;
  if (!_touch_step(a, m, src)) return;
  TouchControls& tc = *_touch_controls;
  const Vec2 size = tc.size();
  const float u = tc.u;
  // Measured from the bottom edge: on an overlay 720 high the press is at y = 560.
  const Vec2 stick(150.0f, size.y - 160.0f);
  switch (sc.step) {
    case 0:
      _place(a, Vec3(-22.0f, 0.1f, 8.0f), -PI / 2.0f);
      _say(fmt("touch visible=%s size=%s u=%.2f", tf(tc.visible()), v2(size).c_str(), u));
      _touch(0, stick, true);
      sc.next();
      break;
    case 1:
      if (sc.window(0.1, 0.2)) _drag(0, stick - Vec2(0.0f, 120.0f * u), Vec2(0.0f, -120.0f * u));
      if (!sc.after(1.0)) break;
      _say(fmt("stick: move=%s sprint=%s speed=%.2f", v2(tc.move()).c_str(), tf(tc.sprint()), hspeed(a)));
      _touch(2, tc.button("crouch").pos, true);
      sc.next();
      break;
    case 2:
      if (!sc.after(0.08)) break;
      // Crouch is let go after 0.08, a short tap as opposed to a hold. Step 3 then reads the slide
      // 0.15 later and only afterwards lifts the stick.
      _touch(2, tc.button("crouch").pos, false);
      sc.next();
      break;
    case 3:
      if (!sc.after(0.15)) break;
      _say(fmt("crouch button while sprinting -> slide=%s stance=%d", tf(a.slide_t > 0.0f), static_cast<int>(a.stance)));
      _touch(0, Vec2(150.0f, size.y - 280.0f), false);
      sc.next();
      break;
    case 4:
      if (!sc.after(1.0)) break;
      // The pause of 1.0 before this lets the slide end and the actor settle, so the yaw change
      // logged in step 5 comes from the look drag.
      _yaw0 = a.yaw;
      _tpos = Vec2(0.6f * size.x, 0.4f * size.y);
      _touch(1, _tpos, true);
      _drag(1, _tpos + Vec2(100.0f, 0.0f), Vec2(100.0f, 0.0f));
      sc.next();
      break;
    case 5:
      if (!sc.after(0.2)) break;
      // Yaw falls when turning right: facing -z is 0 and facing +x is -PI/2, hence the negative
      // value expected for a drag to the right.
      _say(fmt("look drag 100px right: yaw change=%.3f rad (expect negative)", turn(_yaw0, a.yaw)));
      _touch(1, _tpos + Vec2(100.0f, 0.0f), false);
      _shots0 = a.shot_seq;
      _touch(3, tc.button("fire").pos, true);
      sc.next();
      break;
    case 6:
      if (!sc.after(0.6)) break;
      _say(fmt("fire held: shots=%lld fire=%s", static_cast<long long>(a.shot_seq - _shots0), tf(src->fire)));
      _touch(3, tc.button("fire").pos, false);
      _touch(4, tc.button("jump").pos, true);
      // Down and up are sent in the same frame, so the jump has to be noticed from the press
      // alone. The ads button is tapped the same way, and step 7 reads it long after the finger is
      // up, which shows it works as a toggle.
      _touch(4, tc.button("jump").pos, false);
      _touch(5, tc.button("ads").pos, true);
      _touch(5, tc.button("ads").pos, false);
      sc.next();
      break;
    case 7:
      if (sc.window(0.12, 0.2)) _say(fmt("jump: vy=%.2f on_floor=%s", a.velocity().y, tf(a.is_on_floor())));
      if (!sc.after(0.7)) break;
      _say(fmt("ads toggle: ads=%s ads_amt=%.2f stance=%d fire=%s", tf(src->ads), a.ads_amt, static_cast<int>(a.stance),
               tf(src->fire)));
      _touch(6, tc.button("pause").pos, true);
      _touch(6, tc.button("pause").pos, false);
      sc.next();
      break;
    default:
      break;  // the runner's frame check ends the run once the menu is open
  }
}

// The HUD, the layout editor and the loadout screen, in pictures and lines.
// The view sets the USE button from its prompt in every frame; the runner's
// frame comes after the views' (lower priorities go first), so raising it
// here shows it in every frame drawn and in the HUD shot.
void Tester::_hud_frame() {
  Match* m = game();
  Actor* a = m ? m->local_actor() : nullptr;
  PlayerView* v = a ? view_of(*a) : nullptr;
  if (v && v->touch) v->touch->show_interact = true;
}

void Tester::_hudshots(Actor& a, Match& m) {
  const InputSource* src = nullptr;
  if (!_touch_step(a, m, src)) return;
  TouchControls& tc = *_touch_controls;
  // Set on each call, so the pictures show the same score whatever the match adds or spends.
  a.streak_pts = 650;
  switch (sc.step) {
    case 0:
      if (!sc.after(1.5)) break;
      _place(a, Vec3(-22.0f, 0.1f, 8.0f), -PI / 2.0f);
      _show_use = true;
      // Called directly as well, so the button is raised in the same frame in which the flag is
      // set.
      _hud_frame();
      sc.next();
      break;
    case 1: {
      if (!sc.after(1.0)) break;
      _shot(G::mobile ? "hud_touch" : "hud_pc");
      _show_use = false;
      int shown = 0;
      for (const auto& b : TouchControls::BTN) shown += tc._shown(b.key) ? 1 : 0;
      _say(fmt("hud: touch visible=%s pc=%s buttons=%d", tf(tc.visible()), tf(tc.pc), shown));
      tc.start_edit([] {});
      // Selects the button the tool actions of step 2 are meant for; the callback given to
      // start_edit is empty because nothing here waits for the editor to close.
      tc._sel = "jump";
      sc.next();
      break;
    }
    case 2: {
      if (!sc.after(0.6)) break;
      _shot("hud_editor");
      const Vec2 at = tc.button("jump").pos;
      // Press, drag and release share index 0 and go straight to the editor, not through the input
      // server. "done" comes before the settings are read, as the log is to show the layout as
      // saved.
      tc._edit_press(0, at);
      tc._edit_drag(0, at + Vec2(-140.0f, -60.0f));
      tc.touch_end(0);
      tc._tool_action("bigger");
      tc._tool_action("done");
      const Value& saved = G::settings.get("hud_layout").get("jump");
      _say(fmt("editor: jump moved to %s r=%.1f saved=%s", v2(tc.button("jump").pos).c_str(), tc.button("jump").r,
               saved.is_array() ? to_text(saved).c_str() : "[]"));
      // Laying out again rebuilds the positions, so the next line shows whether the moved button
      // keeps its place. Then the saved layout is emptied and applied once more, which keeps this
      // edit out of the later pictures.
      tc._layout();
      _say("after re-layout: jump at " + v2(tc.button("jump").pos));
      G::settings.set("hud_layout", Value::map());
      tc._layout();
      sc.next();
      break;
    }
    case 3:
      if (!sc.after(0.3)) break;
      // Without a shell or a menu the step still moves on; step 4 then finds no picker and ends
      // the run with a failure line.
      if (Main* sh = main())
        if (ShellMenu* menu = sh->menu()) {
          menu->toggle_pause();
          menu->show_screen("loadout");
        }
      sc.next();
      break;
    case 4: {
      if (!sc.after(0.5)) break;
      _shot("loadout");
      auto* menu = dynamic_cast<Menu*>(main() ? main()->menu() : nullptr);
      OptionList* picker = menu ? first_row_picker(menu->box()) : nullptr;
      if (!picker) {
        _say("FAILED: no picker");
        _finish();
        return;
      }
      picker->open_popup();
      // Opening is checked at once, so that step 5 does not take a picture of a closed list under
      // the dropdown's name.
      if (!picker->popup()) {
        _say("FAILED: the picker's list did not open");
        _finish();
        return;
      }
      sc.next();
      break;
    }
    case 5:
      if (!sc.after(0.5)) break;
      _shot("loadout_dropdown");
      // Two picks in a row, logged with the cls setting after each, so the lines show how a free
      // pair and a preset pair are stored.
      G::set_custom("longreach", "breaker");
      _say(fmt("custom pick -> loadout %s (cls %lld)", to_text(G::loadout()).c_str(),
               static_cast<long long>(G::settings.get("cls").as_int())));
      G::set_custom("wasp", "p5");
      _say(fmt("preset pair -> loadout %s (cls %lld)", to_text(G::loadout()).c_str(),
               static_cast<long long>(G::settings.get("cls").as_int())));
      _finish();
      break;
    default:
      break;
  }
}

}  // namespace quorl
