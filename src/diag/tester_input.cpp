// The input simulations of the runner: synthetic keyboard, mouse and gamepad
// events through the input server, read by the player view like real ones.
#include "core/actor/actor.h"
#include "core/actor/input_source.h"
#include "core/match/match.h"
#include "diag/test_report.h"
#include "diag/tester.h"
#include "engine/input/input_server.h"
#include "frontend/view/player_view.h"

#include <cmath>

namespace quorl {
namespace {

// Plays fixed scripts of keyboard, mouse and gamepad input and prints how the actor answered. Each
// script is a chain of steps on the scenario clock: one step sends input, and a later one reads
// the result, because the game has to process the input in between. Keys and mouse buttons go in
// as events, while the pad is a virtual device whose state stays until it is changed. Both scripts
// need an input server in _platform. Start values for yaw and shots are kept in members from one
// step to the next.
float hspeed(const Actor& a) { return std::hypot(a.velocity().x, a.velocity().z); }
const char* tf(bool b) { return b ? "true" : "false"; }
// Signed angle from `from` to `to`, in -pi..pi.
float turn(float from, float to) { return std::remainder(to - from, TAU); }

// Null when the actor has no view or its view is not a PlayerView; callers check for it before
// they read the device.
InputSource* input_of(const Actor& a) {
  auto* v = dynamic_cast<PlayerView*>(a.view());
  return v ? v->input : nullptr;
}

}  // namespace

// Press and release go in within the same call, so this is for keys whose events are handled one
// by one. It does not work as a hold.
void Tester::_tap_key(Key k) {
  _platform.input->inject_key(k, true);
  _platform.input->inject_key(k, false);
}

void Tester::_kbmsim(Actor& a, Match& m) {
  InputServer* in = _platform.input;
  if (m.state != "play") return;
  sc.tick();
  a.spawn_protect = 5.0f;
  InputSource* src = input_of(a);
  const std::string dev = src ? src->last_device : "";
  switch (sc.step) {
    case 0:
      if (auto d = InputSource::devices()) d->set_mouse_captured(true);
      _place(a, Vec3(-22.0f, 0.1f, 8.0f), -PI / 2.0f);
      // Both keys stay down until step 3 releases them, so the slide in between starts from a
      // sprint.
      in->inject_key(Key::W, true);
      in->inject_key(Key::LSHIFT, true);
      sc.next();
      break;
    case 1:
      if (!sc.after(0.9)) break;
      _say(fmt("W+Shift: speed=%.2f sprinting=%s device=%s", hspeed(a), tf(a.sprinting), dev.c_str()));
      in->inject_key(Key::C, true);
      sc.next();
      break;
    case 2:
      // C stays down for just 0.06 s, which makes it a tap and not a hold.
      if (!sc.after(0.06)) break;
      in->inject_key(Key::C, false);
      sc.next();
      break;
    case 3:
      if (!sc.after(0.15)) break;
      _say(fmt("C tap: slide=%s stance=%d", tf(a.slide_t > 0.0f), static_cast<int>(a.stance)));
      in->inject_key(Key::W, false);
      in->inject_key(Key::LSHIFT, false);
      sc.next();
      break;
    case 4:
      // Gives the slide a second to run out, so that the start values below are taken from an
      // actor at rest.
      if (!sc.after(1.0)) break;
      _yaw0 = a.yaw;
      _shots0 = a.shot_seq;
      in->inject_mouse_motion(Vec2(200.0f, -50.0f));
      in->inject_mouse_button(MouseButton::LEFT, true);
      in->inject_mouse_button(MouseButton::RIGHT, true);
      sc.next();
      break;
    case 5:
      if (!sc.after(0.7)) break;
      // turn() takes the short way round: from 3.1 to -3.1 it gives about 0.083 and not -6.2.
      _say(fmt("mouse: yaw change=%.3f pitch=%.3f shots=%lld ads=%.2f", turn(_yaw0, a.yaw), a.pitch,
               static_cast<long long>(a.shot_seq - _shots0), a.ads_amt));
      in->inject_mouse_button(MouseButton::LEFT, false);
      in->inject_mouse_button(MouseButton::RIGHT, false);
      _tap_key(Key::R);
      sc.next();
      break;
    case 6:
      if (sc.window(0.3, 0.4)) {
        _say(fmt("R: reloading=%s", tf(a.reloading)));
        // One tap: a stance hold while prone stands the actor up again, so a
        // tap on every step of the window would end where it began.
        if (!_ctrl_tapped) _tap_key(Key::LCTRL);
        _ctrl_tapped = true;
      }
      if (!sc.after(0.8)) break;
      _say(fmt("Ctrl: stance=%d (2=prone)", static_cast<int>(a.stance)));
      _tap_key(Key::SPACE);
      sc.next();
      break;
    case 7:
      if (!sc.after(0.4)) break;
      _say(fmt("Space: stance=%d", static_cast<int>(a.stance)));
      _tap_key(Key::ESCAPE);
      // No case 99 exists here, so the script does nothing more after Escape.
      sc.next(99);
      break;
    default:
      break;
  }
}

void Tester::_padsim(Actor& a, Match& m) {
  InputServer* in = _platform.input;
  if (m.state != "play") return;
  // Attached once; later steps reuse the index. If it is still negative after the attempt, no pad
  // could be had and the run ends.
  if (_pad < 0) _pad = in->attach_virtual_pad();
  if (_pad < 0) {
    _say("FAILED: no virtual gamepad");
    _finish();
    return;
  }
  sc.tick();
  a.spawn_protect = 5.0f;
  InputSource* src = input_of(a);
  // Set on every step, so the view reads the virtual pad alone and a real one on the machine
  // cannot disturb the result.
  if (src) src->pads = {_pad};
  const std::string dev = src ? src->last_device : "";
  auto axis = [&](PadAxis ax, float v) { in->set_virtual_pad_axis(_pad, ax, v); };
  auto button = [&](PadButton b, bool down) { in->set_virtual_pad_button(_pad, b, down); };
  switch (sc.step) {
    case 0:
      _place(a, Vec3(-22.0f, 0.1f, 8.0f), -PI / 2.0f);
      axis(PadAxis::LEFT_Y, -1.0f);
      sc.next();
      break;
    case 1:
      // Held on every step: a value set before the new pad's arrival is read is lost.
      axis(PadAxis::LEFT_Y, -1.0f);
      // Press and release have separate windows about 0.1 s apart, so that a poll can fall between
      // them.
      if (sc.window(0.3, 0.35)) button(PadButton::LEFT_STICK, true);
      if (sc.window(0.4, 0.45)) button(PadButton::LEFT_STICK, false);
      if (!sc.after(1.1)) break;
      _say(fmt("stick+L3: speed=%.2f sprinting=%s device=%s", hspeed(a), tf(a.sprinting), dev.c_str()));
      button(PadButton::B, true);
      sc.next();
      break;
    case 2:
      // A tap of about 0.08 s. Step 6 holds the same button for 0.5 s to get the other action.
      if (!sc.after(0.08)) break;
      button(PadButton::B, false);
      sc.next();
      break;
    case 3:
      if (!sc.after(0.15)) break;
      _say(fmt("B tap: slide=%s stance=%d", tf(a.slide_t > 0.0f), static_cast<int>(a.stance)));
      axis(PadAxis::LEFT_Y, 0.0f);
      sc.next();
      break;
    case 4:
      if (!sc.after(1.0)) break;
      _yaw0 = a.yaw;
      _shots0 = a.shot_seq;
      axis(PadAxis::RIGHT_X, 1.0f);
      axis(PadAxis::TRIGGER_RIGHT, 1.0f);
      axis(PadAxis::TRIGGER_LEFT, 1.0f);
      sc.next();
      break;
    case 5:
      if (!sc.after(0.5)) break;
      // Stick to the right turns toward +x when facing -z, which lowers yaw. The sign is reliable
      // only below half a turn, as turn() would report a larger one the other way round.
      _say(fmt("right stick + triggers: yaw change=%.3f (expect negative) shots=%lld ads=%.2f", turn(_yaw0, a.yaw),
               static_cast<long long>(a.shot_seq - _shots0), a.ads_amt));
      axis(PadAxis::RIGHT_X, 0.0f);
      axis(PadAxis::TRIGGER_RIGHT, 0.0f);
      axis(PadAxis::TRIGGER_LEFT, 0.0f);
      // Pressed here and released in step 6, so the hold lasts across the step change.
      button(PadButton::B, true);
      sc.next();
      break;
    case 6:
      if (!sc.after(0.5)) break;
      button(PadButton::B, false);
      _say(fmt("B hold: stance=%d (2=prone)", static_cast<int>(a.stance)));
      button(PadButton::Y, true);
      sc.next();
      break;
    case 7:
      // A pad's state is read once per poll: a press and release in one frame is never seen.
      if (sc.window(0.05, 0.1)) button(PadButton::Y, false);
      if (!sc.after(0.7)) break;
      _say("Y: weapon=" + a.cur().id);
      button(PadButton::START, true);
      sc.next(99);
      break;
    // START was pressed as step 7 ended, so its release needs a step of its own to come in a later
    // poll.
    case 99:
      if (sc.window(0.05, 0.1)) button(PadButton::START, false);
      break;
    default:
      break;
  }
}

}  // namespace quorl
