/*
 * Merges keyboard, mouse, pads, touch controls and the handheld's gyro into one player's controls.
 * Device events arrive through handle_event and raise one-shot flags such as jump, which stay up
 * until clear_edges, while poll rebuilds the held controls (move, fire, ads, sprint) from the
 * device state. Look is a running sum that both feed and take_look empties. setup has to run
 * first, since it picks the player's devices and subscribes to their events. last_device and
 * active_pad follow the latest use and decide where rumble goes.
 */
#include "core/actor/input_source.h"

#include "core/config/g.h"

#include <algorithm>
#include <cmath>

namespace quorl {

namespace {

// Shared default for sources built without devices. Replacing it later does not affect existing
// sources, which hold their own pointer.
std::shared_ptr<InputDevices>& process_devices() {
  static std::shared_ptr<InputDevices> d = std::make_shared<InputDevices>();
  return d;
}

// A NaN or infinite setting falls back to the default, so it can't spoil the look sum.
float setting(const char* key, double def) {
  double v = G::settings.get(key).as_float(def);
  return std::isfinite(v) ? static_cast<float>(v) : static_cast<float>(def);
}

float len(Vec2 v) { return std::sqrt(v.x * v.x + v.y * v.y); }

}  // namespace

void InputSource::set_devices(std::shared_ptr<InputDevices> devices) {
  process_devices() = devices ? std::move(devices) : std::make_shared<InputDevices>();
}

std::shared_ptr<InputDevices> InputSource::devices() { return process_devices(); }

InputSource::InputSource(std::shared_ptr<InputDevices> devices)
    : Node("InputSource"), _dev(devices ? std::move(devices) : process_devices()) {
  if (G::mobile) last_device = "touch";
}

void InputSource::setup(int s, int n) {
  slot = std::clamp(s, 0, 3);
  n_local = std::clamp(n, 1, 4);
  _assign();
  // Dropping the old connection first keeps a repeated setup from handling each event twice.
  _conn.disconnect();
  _conn = _dev->events.connect(*this, [this](const InputEvent& e) { handle_event(e); });
}

void InputSource::set_touch(InputTouch* t) {
  _touch = t;
  // The pointer is not owned; this token lets touch() return null once the controls are gone.
  _touch_life = t ? t->lifetime_token() : std::weak_ptr<const void>();
}

InputTouch* InputSource::touch() const { return _touch && !_touch_life.expired() ? _touch : nullptr; }

bool InputSource::_blocked() const { return !enabled || G::ui_open; }

void InputSource::_assign() {
  std::vector<int> all = _dev->pads();
  int count = static_cast<int>(all.size());
  pads.clear();
  if (n_local <= 1) {
    use_kbm = true;
    pads = all;
  } else if (G::mobile || count >= n_local) {
    use_kbm = slot == 0;
    if (slot < count) pads.push_back(all[static_cast<size_t>(slot)]);
  } else {
    // Fewer pads than players: the keyboard player gets none, the rest share
    // what there is, one each.
    use_kbm = slot == 0;
    // With 3 players and 2 pads, slot 0 plays on the keyboard, slot 1 gets the first pad and slot
    // 2 the second.
    if (slot >= 1 && slot - 1 < count) pads.push_back(all[static_cast<size_t>(slot - 1)]);
  }
  if (G::mobile) last_device = "touch";
}

// --- events -----------------------------------------------------------------

void InputSource::handle_event(const InputEvent& e) {
  using T = InputEvent::Type;
  if (e.is_mouse() && e.from_touch) return;
  if (const InputTouch* t = touch(); t && t->claims(e)) return;
  if (e.is_touch()) {
    last_device = "touch";
    // Buttons held on the mouse are forgotten, so they can't keep firing or aiming after a switch
    // to touch.
    _lmb = _rmb = false;
    return;
  }
  // Tracked ahead of the blocked check: a button released while a menu is open must not still
  // count as held afterwards.
  if (e.type == T::MOUSE_BUTTON) {
    if (e.mouse_button == MouseButton::LEFT) _lmb = e.pressed;
    if (e.mouse_button == MouseButton::RIGHT) _rmb = e.pressed;
  }
  // Pads are reassigned even while input is blocked, so the list is current when play resumes.
  if (e.type == T::PAD_ADDED || e.type == T::PAD_REMOVED) {
    _assign();
    return;
  }
  if (_blocked()) return;

  if (use_kbm) {
    bool captured = _dev->mouse_captured();
    switch (e.type) {
      case T::MOUSE_MOTION:
        if (captured && is_finite(e.motion.x) && is_finite(e.motion.y)) {
          float k = MOUSE_LOOK * setting("sens_mouse", 1.0);
          look.x -= e.motion.x * k;
          look.y -= e.motion.y * k;
          last_device = "kbm";
        }
        break;
      case T::MOUSE_BUTTON:
        if (captured) {
          last_device = "kbm";
          if (e.pressed && (e.mouse_button == MouseButton::MIDDLE || e.mouse_button == MouseButton::X1)) melee = true;
        }
        break;
      case T::MOUSE_WHEEL:
        if (captured) {
          last_device = "kbm";
          switch_w = true;
        }
        break;
      case T::KEY:
        // An auto-repeated C would restart the hold timer each time.
        if (e.repeat) break;
        if (e.pressed) {
          last_device = "kbm";
          _key_pressed(e.key);
        } else if (e.key == Key::C) {
          // Releasing C before the hold has fired counts as a tap; after it has fired, the release
          // does nothing. A negative timer means no press is being timed.
          if (_c_down_t >= 0.0 && !_c_fired) stance_tap = true;
          _c_down_t = -1.0;
        }
        break;
      default:
        break;
    }
  }

  if (e.type == T::PAD_BUTTON && std::find(pads.begin(), pads.end(), e.pad) != pads.end()) {
    if (e.pressed) {
      last_device = "pad";
      active_pad = e.pad;
      _pad_pressed(e.pad, e.pad_button);
    } else if (e.pad_button == PadButton::B) {
      if (_pad_b_t >= 0.0 && !_pad_b_fired) stance_tap = true;
      _pad_b_t = -1.0;
    }
  }
}

void InputSource::_key_pressed(Key k) {
  switch (k) {
    case Key::SPACE: jump = true; break;
    case Key::C:
      _c_down_t = 0.0;
      _c_fired = false;
      break;
    case Key::LCTRL:
    case Key::RCTRL:
    case Key::Z: stance_hold = true; break;
    case Key::R: reload = true; break;
    case Key::Q: switch_w = true; break;
    case Key::N1: slot_req = 0; break;
    case Key::N2: slot_req = 1; break;
    case Key::N3:
    case Key::X:
      streak = true;
      streak_idx = -1;
      break;
    case Key::N4:
    case Key::N5:
    case Key::N6:
      streak = true;
      // Relies on N4, N5 and N6 being consecutive enumerators: they give 0, 1 and 2, while -1
      // names no particular streak.
      streak_idx = static_cast<int>(k) - static_cast<int>(Key::N4);
      break;
    case Key::V:
    case Key::E: melee = true; break;
    case Key::G: grenade = true; break;
    case Key::F: interact = true; break;
    case Key::ESCAPE: pause = true; break;
    default: break;
  }
}

void InputSource::_pad_pressed(int /*pad*/, PadButton b) {
  switch (b) {
    case PadButton::A: jump = true; break;
    case PadButton::B:
      _pad_b_t = 0.0;
      _pad_b_fired = false;
      break;
    case PadButton::X:
      reload = true;
      interact = true;
      break;
    case PadButton::Y: switch_w = true; break;
    case PadButton::RIGHT_SHOULDER: grenade = true; break;
    case PadButton::RIGHT_STICK: melee = true; break;
    case PadButton::LEFT_SHOULDER:
    case PadButton::DPAD_RIGHT:
      streak = true;
      streak_idx = -1;
      break;
    case PadButton::START: pause = true; break;
    // A click latches sprint; poll releases it when the stick is no longer pushed far enough
    // forward.
    case PadButton::LEFT_STICK: _pad_sprint = true; break;
    default: break;
  }
}

// --- per frame --------------------------------------------------------------

void InputSource::_reset_holds() {
  // A tap-or-hold key let go while the game was not listening must not turn
  // into a hold once it listens again.
  _c_down_t = -1.0;
  _c_fired = false;
  _pad_b_t = -1.0;
  _pad_b_fired = false;
}

void InputSource::poll(double dt) {
  // A bad time step counts as zero, so hold timers neither run backwards nor turn into NaN.
  if (!std::isfinite(dt) || dt < 0.0) dt = 0.0;
  if (_blocked()) {
    pause = false;
    look = Vec2(0.0f);
    move = Vec2(0.0f);
    fire = ads = sprint = false;
    _reset_holds();
    return;
  }
  const float fdt = static_cast<float>(dt);
  Vec2 mv(0.0f);
  bool f = false, a = false, s = false;
  scoreboard = talk = false;

  if (use_kbm && !G::mobile) {
    const InputDevices& d = *_dev;
    if (d.key_down(Key::W)) mv.y += 1.0f;
    if (d.key_down(Key::S)) mv.y -= 1.0f;
    if (d.key_down(Key::D)) mv.x += 1.0f;
    if (d.key_down(Key::A)) mv.x -= 1.0f;
    if (d.mouse_captured() && last_device != "touch") {
      f = _lmb;
      a = _rmb;
    }
    s = d.key_down(Key::LSHIFT) || d.key_down(Key::RSHIFT);
    scoreboard = d.key_down(Key::TAB);
    talk = d.key_down(Key::T);
    if (_c_down_t >= 0.0) {
      _c_down_t += dt;
      // Fires once per press, while the key is still down; the flag also suppresses the tap on
      // release.
      if (_c_down_t > HOLD_TIME && !_c_fired) {
        _c_fired = true;
        stance_hold = true;
      }
    }
  }

  const float sens_pad = setting("sens_pad", 1.0);
  for (int p : pads) {
    Vec2 l(_dev->pad_axis(p, PadAxis::LEFT_X), -_dev->pad_axis(p, PadAxis::LEFT_Y));
    float ll = len(l);
    if (ll > LEFT_DEAD) {
      // Measuring from the edge of the dead zone lets movement start at zero instead of jumping,
      // and scaling the unit vector keeps the stick's direction.
      mv += l / ll * std::min((ll - LEFT_DEAD) / LEFT_RANGE, 1.0f);
      last_device = "pad";
      active_pad = p;
    }
    Vec2 r(_dev->pad_axis(p, PadAxis::RIGHT_X), _dev->pad_axis(p, PadAxis::RIGHT_Y));
    float rl = len(r);
    if (rl > RIGHT_DEAD) {
      float m = std::min((rl - RIGHT_DEAD) / (1.0f - RIGHT_DEAD), 1.0f);
      // Softens small deflections for fine aim: m = 0.5 gives 0.25 * 0.775, about 0.19, while m =
      // 1 still gives the full rate.
      float resp = m * m * (0.55f + 0.45f * m);
      Vec2 dir = r / rl;
      // A stick sets a turning speed, so it is scaled by the time step; mouse motion is already a
      // distance and is not.
      look.x -= dir.x * resp * TURN_RATE * sens_pad * fdt;
      look.y -= dir.y * resp * TURN_RATE * sens_pad * PITCH_SHARE * fdt;
      last_device = "pad";
      active_pad = p;
    }
    if (_dev->pad_axis(p, PadAxis::TRIGGER_RIGHT) > TRIGGER_HELD) f = true;
    if (_dev->pad_axis(p, PadAxis::TRIGGER_LEFT) > TRIGGER_HELD) a = true;
    if (_dev->pad_button(p, PadButton::BACK)) scoreboard = true;
    if (_dev->pad_button(p, PadButton::DPAD_DOWN)) talk = true;
    // With several pads, only the active one may end the sprint, or an idle pad at rest would
    // cancel it.
    if ((p == active_pad || pads.size() == 1) && (ll < SPRINT_KEEP_LEN || l.y < SPRINT_KEEP_FWD))
      _pad_sprint = false;
    if (_pad_sprint) s = true;
  }

  // Kept outside the pad loop so the timer advances once per poll, however many pads are assigned.
  if (_pad_b_t >= 0.0) {
    _pad_b_t += dt;
    if (_pad_b_t > HOLD_TIME && !_pad_b_fired) {
      _pad_b_fired = true;
      stance_hold = true;
    }
  }

  if (InputTouch* t = touch(); t && t->visible()) {
    t->poll(dt);
    Vec2 tm = t->move();
    if (is_finite(tm.x) && is_finite(tm.y) && len(tm) > 0.01f) {
      mv += tm;
      last_device = "touch";
    }
    Vec2 tl = t->take_look();
    if (is_finite(tl.x) && is_finite(tl.y)) look += tl;
    // Touch can only add to the held controls, never release what another device holds.
    f = f || t->fire();
    a = a || t->ads();
    s = s || t->sprint();
    talk = talk || t->talk();
    scoreboard = scoreboard || t->scoreboard();
    if (t->take("jump")) jump = true;
    if (t->take("stance_tap")) stance_tap = true;
    if (t->take("stance_hold")) stance_hold = true;
    if (t->take("reload")) reload = true;
    if (t->take("switch")) switch_w = true;
    if (t->take("melee")) melee = true;
    if (t->take("grenade")) grenade = true;
    if (t->take("interact")) interact = true;
    static constexpr const char* STREAKS[] = {"streak0", "streak1", "streak2"};
    for (int i = 0; i < 3; ++i) {
      if (t->take(STREAKS[i])) {
        streak = true;
        streak_idx = i;
      }
    }
    if (t->take("pause")) pause = true;
  }

  int64_t gyro = G::settings.get("gyro").as_int(0);
  // Mode 2 keeps the gyro on, mode 1 only while aiming. This uses the aim state just gathered, so
  // it must follow the other devices.
  if (G::mobile && (gyro == 2 || (gyro == 1 && a))) {
    Vec3 w = _dev->handheld_gyro();
    Vec3 g = _dev->handheld_gravity();
    float gl = glm::length(g);
    if (is_finite(w) && is_finite(g) && gl > GYRO_MIN_GRAVITY && glm::length(w) > GYRO_MIN_RATE) {
      float gs = setting("gyro_sens", 1.0);
      // Yaw is the rotation about true vertical, so it works at any tilt: gravity (0, -9.8, 0)
      // makes yaw w.y, and gravity (0, 0, -9.8) makes it w.z.
      Vec3 up = -g / gl;
      look.x += glm::dot(w, up) * fdt * gs;
      look.y += w.x * fdt * gs;
    }
  }

  float ml = len(mv);
  // Caps the sum of all devices without raising small inputs: W and D give (1, 1), scaled to about
  // (0.71, 0.71), while a half-pushed stick stays at half.
  if (ml > 1.0f) mv /= ml;
  move = mv;
  fire = f;
  ads = a;
  sprint = s;
}

// --- consumers --------------------------------------------------------------

Vec2 InputSource::take_look() {
  Vec2 v = look;
  // Emptying the sum on reading ensures each turn is applied once, even if several polls or none
  // ran in between.
  look = Vec2(0.0f);
  return v;
}

void InputSource::clear_edges() {
  jump = stance_tap = stance_hold = reload = switch_w = melee = grenade = interact = streak = false;
  streak_idx = -1;
}

// Keyboard and mouse play gets no vibration, even with a pad connected.
void InputSource::rumble(int ms, float amp) {
  if (last_device == "pad" && active_pad >= 0)
    G::haptic(ms, amp, active_pad);
  else if (last_device == "touch")
    G::haptic(ms, amp);
}

}  // namespace quorl
