/*
 * Turns touch and mouse events into held states and one-shot edges that are polled through the
 * `InputTouch` methods. `handle_event` converts positions to overlay pixels and passes them to
 * `touch_begin`, `touch_drag` or `touch_end`; `_touches` keeps the role a finger got on landing,
 * and that role decides what its later drags and its lift do. `_layout` works out the unit `u` and
 * then places buttons, slots and stick from the settings, and hit-testing and drawing both read
 * those placements. While `editing` is set, the same touch methods move and size the controls
 * instead of pressing them.
 */
#include "frontend/touch/touch_controls.h"

#include "core/actor/actor.h"
#include "core/actor/input_source.h"
#include "core/config/g.h"
#include "core/match/match.h"
#include "engine/input/input_devices.h"
#include "frontend/view/player_view.h"

#include <algorithm>
#include <cmath>

namespace quorl {

namespace {

// Hit-testing reaches 18% past the drawn radius, so a near miss still counts: a 62-unit button
// answers up to about 73 units from its centre.
constexpr float HIT_GROW = 1.18f;
// Multiples of the stick radius: a finger may land up to 1.45 x 78 = 113 units from the centre,
// and sprint locks beyond 1.32 x 78 = 103 units.
constexpr float STICK_SIDE = 1.45f;
constexpr float DEAD_ZONE = 0.12f;
constexpr float PUSH_THROUGH = 1.32f;
constexpr int HAPTIC_MS = 12;
constexpr float HAPTIC_AMP = 0.35f;

// The one-shot names that `take` can return. `_press` sets an edge by button key only if the key
// is seeded here, so a new one-shot button needs its name in this list.
const char* const EDGES[] = {"jump",     "stance_tap", "stance_hold", "reload",  "switch",  "melee",
                             "grenade",  "interact",   "streak0",     "streak1", "streak2", "pause"};

// A NaN or infinite setting falls back to the default, because these numbers feed the layout and
// the look speed, where one bad value would spread to every result built on it.
double setting_f(const char* key, double def) {
  const double v = G::settings.get(key).as_float(def);
  return std::isfinite(v) ? v : def;
}
bool setting_b(const char* key, bool def = false) { return G::settings.get(key).as_bool(def); }

float len(Vec2 v) { return std::sqrt(v.x * v.x + v.y * v.y); }

bool is_fire(std::string_view key) { return key == "fire" || key == "fire_l"; }

int btn_index(std::string_view key) {
  for (size_t i = 0; i < TouchControls::BTN.size(); ++i)
    if (key == TouchControls::BTN[i].key) return static_cast<int>(i);
  return -1;
}

// A stored entry of `n` finite numbers, or nothing: anything else keeps the
// key's default.
std::optional<std::array<float, 3>> entry(const Value& layout, std::string_view key, size_t n) {
  const Value& v = layout.get(key);
  if (!v.is_array() || v.size() != n) return std::nullopt;
  // With `n` = 2 the third number stays 1, which the clamp below leaves as it is, so position-only
  // entries pass through the same code as buttons.
  std::array<float, 3> out{0.0f, 0.0f, 1.0f};
  for (size_t i = 0; i < n; ++i) {
    const Value& x = v.at(i);
    if (!x.is_number()) return std::nullopt;
    const double d = x.as_float();
    if (!std::isfinite(d)) return std::nullopt;
    out[i] = static_cast<float>(d);
  }
  // Positions are fractions of the overlay, so the clamp keeps a stored centre on it at whatever
  // size it is laid out.
  out[0] = std::clamp(out[0], 0.0f, 1.0f);
  out[1] = std::clamp(out[1], 0.0f, 1.0f);
  out[2] = std::clamp(out[2], TouchControls::R_MIN, TouchControls::R_MAX);
  return out;
}

// Clamp that never inverts when the range is narrower than twice the margin.
float clamp_margin(float v, float margin, float size) {
  // With size 30 and margin 20, `lo` is 15 and `hi` is max(10, 15) = 15, so the value lands in the
  // middle. Without this, `std::clamp` would get a low bound above its high bound, which is
  // undefined.
  const float lo = std::min(margin, size * 0.5f);
  const float hi = std::max(size - margin, lo);
  return std::clamp(v, lo, hi);
}

}  // namespace

// Offsets are measured inward from the anchor corner, or from the centre for anchor 3. The order
// also settles ties: of two buttons equally near a finger, the earlier one wins.
const std::array<TouchControls::Btn, 17> TouchControls::BTN = {{
    {"fire", "FIRE", "LMB", 0, 132, 170, 62},
    {"ads", "AIM", "RMB", 0, 272, 108, 44},
    {"reload", "RELOAD", "R", 0, 292, 226, 34},
    {"crouch", "CROUCH", "C", 0, 214, 292, 36},
    {"prone", "PRONE", "CTRL", 0, 318, 330, 32},
    {"jump", "JUMP", "SPACE", 0, 82, 306, 42},
    {"grenade", "FRAG", "G", 0, 70, 418, 32},
    {"melee", "MELEE", "V", 0, 166, 420, 32},
    {"fire_l", "FIRE", "LMB", 1, 92, 372, 40},
    {"sprint", "SPRINT", "SHIFT", 1, 250, 300, 32},
    {"interact", "USE", "F", 3, 150, 40, 40},
    {"streak0", "", "4", 2, 198, 118, 30},
    {"streak1", "", "5", 2, 130, 118, 30},
    {"streak2", "", "6", 2, 62, 118, 30},
    {"pause", "", "ESC", 2, 42, 42, 24},
    {"score", "", "TAB", 2, 102, 42, 24},
    {"mic", "", "T", 2, 162, 42, 24},
}};

TouchControls::TouchControls() : Node("TouchControls") {
  set_process_mode(ProcessMode::ALWAYS);
  // Seeds each edge as false, because `_press` looks names up with `count` before setting them.
  for (const char* e : EDGES) _edges[e] = false;
  // Lays out for the virtual 1280 x 720 size, so buttons have usable places before the first
  // `set_rect`.
  _layout();
}

TouchControls::~TouchControls() = default;

void TouchControls::_enter_tree() {
  _conn.disconnect();
  if (auto d = InputSource::devices()) _conn = d->events.connect(Node::lifetime_token(), [this](const InputEvent& e) { handle_event(e); });
}

void TouchControls::_exit_tree() { _conn.disconnect(); }

void TouchControls::_process(double /*dt*/) { alt_frame(); }

const Actor* TouchControls::_actor() const { return view ? view->viewed() : nullptr; }

// --- InputTouch ---------------------------------------------------------------

Vec2 TouchControls::take_look() {
  const Vec2 l = _look;
  _look = Vec2(0.0f);
  return l;
}

// An edge stays set until it is taken; two presses before one `take` count as one. Unknown names
// give false.
bool TouchControls::take(std::string_view edge) {
  auto it = _edges.find(edge);
  if (it == _edges.end() || !it->second) return false;
  it->second = false;
  return true;
}

bool TouchControls::claims(const InputEvent& e) const {
  if (e.from_touch) return false;
  // Moving the mouse that holds one of our fingers drags that finger only.
  if (e.type == InputEvent::Type::MOUSE_MOTION) return _mouse_claimed;
  if (e.type != InputEvent::Type::MOUSE_BUTTON || e.mouse_button != MouseButton::LEFT) return false;
  // A release follows its press: it is ours exactly when we took the press, even if ALT or the
  // overlay has changed since.
  if (!e.pressed) return _mouse_claimed;
  return _visible && is_inside_tree() && (G::mobile || alt_free || editing);
}

// --- what the view drives -------------------------------------------------------

void TouchControls::set_visible(bool on) {
  if (on == _visible) return;
  _visible = on;
  // Fingers are dropped on showing as well as on hiding, so a state held before the switch cannot
  // stay stuck after it.
  reset();
  // A hidden overlay must not leave the cursor free and mouse look dead.
  if (!on) _end_alt();
}

void TouchControls::reset() {
  _touches.clear();
  _move = Vec2(0.0f);
  _fire = _sprint = _sprint_toggle = _stick_active = _scoreboard = _talk = false;
}

// Hands over the pending tap once, moved from overlay to window pixels; `at` is untouched when
// there is none.
bool TouchControls::take_tap(Vec2& at) {
  if (!tap_pos) return false;
  at = *tap_pos + _origin;
  tap_pos.reset();
  return true;
}

void TouchControls::set_rect(Vec2 origin, Vec2 size, Vec2 screen) {
  _origin = origin;
  _screen = screen;
  // Placements are relative to the overlay, so a move alone needs no new layout. Skipping it also
  // keeps unsaved editor drags, which `_layout` would replace with the stored places.
  if (size != _size) {
    _size = size;
    _layout();
  }
}

// --- layout ---------------------------------------------------------------------

TouchControls::Placed TouchControls::default_button(size_t i) const {
  const Btn& b = BTN[i];
  const float w = _size.x, h = _size.y;
  Vec2 p(0.0f);
  switch (b.anchor) {
    case 0: p = Vec2(w - b.x * u, h - b.y * u); break;
    case 1: p = Vec2(b.x * u, h - b.y * u); break;
    case 2: p = Vec2(w - b.x * u, b.y * u); break;
    default: p = Vec2(w * 0.5f + b.x * u, h * 0.5f + b.y * u); break;
  }
  if (setting_b("lefty")) p.x = w - p.x;
  return {p, b.r * u};
}

void TouchControls::_layout() {
  const float w = _size.x, h = _size.y;
  // Written as a negated test so that NaN is refused too; the previous layout then stays in place.
  if (!(w >= 10.0f) || !(h >= 10.0f)) return;
  const float scale = static_cast<float>(setting_f("hud_scale", 1.0));
  // Height drives the unit: 1080 gives 1.5, while 360 would give 0.5 and is held at 0.55. The
  // user's scale multiplies after the clamp, and zero or less counts as 1. `u` must be set before
  // `default_button` is called.
  u = std::clamp(h / 720.0f, 0.55f, 1.6f) * (scale > 0.0f ? scale : 1.0f);
  const Value& stored = G::settings.get("hud_layout");
  const Value& lay = stored.is_map() ? stored : Value::null_value();
  for (size_t i = 0; i < BTN.size(); ++i) {
    Placed p = default_button(i);
    if (lay.is_map())
      if (auto e = entry(lay, BTN[i].key, 3)) {
        // A stored place replaces the default outright, including its "lefty" mirroring, while the
        // third number is a factor on the default radius.
        p.pos = Vec2((*e)[0] * w, (*e)[1] * h);
        p.r *= (*e)[2];
      }
    _buttons[i] = p;
  }
  // `ref` is the top of the gap between the slots, not a corner. At 1280 x 720 with `u` = 1 it is
  // (640, 654), so slot 0 spans 518 to 636 and slot 1 spans 644 to 762.
  Vec2 ref(w * 0.5f, h - (SLOT_H + 12.0f) * u);
  if (lay.is_map())
    if (auto e = entry(lay, "hotbar", 2)) ref = Vec2((*e)[0] * w, (*e)[1] * h);
  _slots[0] = Rect2(Vec2(ref.x - (SLOT_W + 4.0f) * u, ref.y), Vec2(SLOT_W * u, SLOT_H * u));
  _slots[1] = Rect2(Vec2(ref.x + 4.0f * u, ref.y), Vec2(SLOT_W * u, SLOT_H * u));
  _stick_origin = Vec2(150.0f * u, h - 160.0f * u);
  if (setting_b("lefty")) _stick_origin.x = w - 150.0f * u;
  if (lay.is_map())
    if (auto e = entry(lay, "stick", 2)) _stick_origin = Vec2((*e)[0] * w, (*e)[1] * h);
  if (editing) _lay_toolbar();
}

// The inverse of `_layout`: places become fractions of the overlay and radii become factors of the
// default, so a saved layout carries over to other sizes and scales. The two must change together.
void TouchControls::_save_layout() {
  const float w = _size.x, h = _size.y;
  if (!(w >= 1.0f) || !(h >= 1.0f)) return;
  Value lay = Value::map();
  for (size_t i = 0; i < BTN.size(); ++i) {
    const Placed& p = _buttons[i];
    lay.set(BTN[i].key, Value::array({p.pos.x / w, p.pos.y / h, p.r / (BTN[i].r * u)}));
  }
  // Goes back from slot 0's left edge to the point between the slots that `_layout` reads.
  const Vec2 hot(_slots[0].pos.x + (SLOT_W + 4.0f) * u, _slots[0].pos.y);
  lay.set("hotbar", Value::array({hot.x / w, hot.y / h}));
  lay.set("stick", Value::array({_stick_origin.x / w, _stick_origin.y / h}));
  G::settings.set("hud_layout", std::move(lay));
  G::save_settings();
}

// An unknown key gives a shared placement at the origin with radius 0, so the reference can be
// used without a check.
const TouchControls::Placed& TouchControls::button(std::string_view key) const {
  static const Placed none;
  const int i = btn_index(key);
  return i < 0 ? none : _buttons[static_cast<size_t>(i)];
}

// Decides both what is drawn and what can be hit, so a hidden button takes no touches. The editor
// shows them all, so that each can be moved.
bool TouchControls::_shown(std::string_view key) const {
  if (editing) return true;
  if (key == "interact") return show_interact;
  if (key == "mic") return show_mic;
  if (key.starts_with("streak")) {
    const Match* m = view ? view->match() : nullptr;
    return m && m->mode != "gun" && !view->in_br;
  }
  if (key == "fire_l") return !pc;
  return true;
}

std::string TouchControls::_button_at(Vec2 p) const {
  int best = -1;
  float best_d = 0.0f;
  for (size_t i = 0; i < BTN.size(); ++i) {
    if (!_shown(BTN[i].key)) continue;
    const float d = len(p - _buttons[i].pos);
    // Grown circles may overlap, so the nearest centre wins rather than the first match.
    if (d < HIT_GROW * _buttons[i].r && (best < 0 || d < best_d)) {
      best = static_cast<int>(i);
      best_d = d;
    }
  }
  if (best >= 0) return BTN[static_cast<size_t>(best)].key;
  // The slots lie 8 units apart and each grows by 4, so their hit areas meet in the middle with no
  // dead strip. Buttons are tested first and win over a slot beneath them.
  const float g = 4.0f * u;
  for (int s = 0; s < 2; ++s) {
    const Rect2& r = _slots[static_cast<size_t>(s)];
    if (p.x >= r.pos.x - g && p.y >= r.pos.y - g && p.x <= r.pos.x + r.size.x + g && p.y <= r.pos.y + r.size.y + g)
      return s == 0 ? "slot0" : "slot1";
  }
  return "";
}

bool TouchControls::_on_stick_side(Vec2 p) const { return len(p - _stick_origin) < STICK_R * STICK_SIDE * u; }

// --- events -----------------------------------------------------------------------

void TouchControls::handle_event(const InputEvent& e) {
  using T = InputEvent::Type;
  // Asked before anything else, because `claims` reads `_mouse_claimed`, which the release branch
  // below clears. The flag is only set here; clearing it is the caller's part.
  if (claims(e)) _took = true;
  // A phone build run on a desktop: the mouse is the one finger.
  const int64_t mouse = G::mobile ? PHONE_MOUSE_FINGER : MOUSE_FINGER;
  const bool left = e.type == T::MOUSE_BUTTON && e.mouse_button == MouseButton::LEFT && !e.from_touch;
  // The release of a press we took is ours even once the overlay is gone.
  if (left && !e.pressed) {
    if (!_mouse_claimed) return;
    _mouse_claimed = false;
    touch_end(mouse);
    return;
  }
  // The first touch on a desktop shows the overlay at once (the view would
  // the frame after), so that finger is not lost.
  if (e.type == T::TOUCH_DOWN && !_visible && view && view->input && view->input->last_device == "touch") set_visible(true);
  if (!_visible || !is_inside_tree()) return;
  if (e.is_touch()) {
    // A NaN here would reach the stick or add itself to `_look`, where it would stay until the
    // next read.
    if (!is_finite(e.position.x) || !is_finite(e.position.y)) return;
    // Touch positions and motion come as fractions of the screen, mouse ones in window pixels,
    // hence the two conversions in this method.
    const Vec2 p = _to_overlay_screen01(e.position);
    if (e.type == T::TOUCH_DOWN)
      touch_begin(e.finger, p);
    else if (e.type == T::TOUCH_UP)
      touch_end(e.finger);
    else if (is_finite(e.motion.x) && is_finite(e.motion.y))
      touch_drag(e.finger, p, e.motion * _screen);
    return;
  }
  if (left) {
    if (!is_finite(e.position.x) || !is_finite(e.position.y)) return;
    _mouse_claimed = claims(e);
    if (_mouse_claimed) touch_begin(mouse, e.position - _origin);
  } else if (e.type == T::MOUSE_MOTION && !e.from_touch && _touches.count(mouse)) {
    if (!is_finite(e.position.x) || !is_finite(e.position.y) || !is_finite(e.motion.x) || !is_finite(e.motion.y))
      return;
    touch_drag(mouse, e.position - _origin, e.motion);
  }
}

// The order of the tests sets the priority: editor, then open menus, then the targeting tap, then
// buttons and slots, then stick, then look.
void TouchControls::touch_begin(int64_t finger, Vec2 p) {
  if (editing) {
    _edit_press(finger, p);
    return;
  }
  if (G::ui_open || !_inside(p)) return;
  if (view && view->targeting) {
    // No finger is recorded for a targeting tap, so its drag and lift are ignored.
    tap_pos = p;
    return;
  }
  Finger f{"", p, p};
  const std::string key = _button_at(p);
  const bool mouse = finger == MOUSE_FINGER;
  if (!key.empty()) {
    f.role = "btn:" + key;
    _touches[finger] = f;
    _press(key);
    return;
  }
  // One finger owns the stick at a time; a second one landing there turns the view instead.
  if (!mouse && _on_stick_side(p) && !_stick_active) {
    f.role = "stick";
    _touches[finger] = f;
    _stick_active = true;
    _stick_update(p);
    return;
  }
  // A mouse press that hits no button is still recorded, with an empty role, and its drags do
  // nothing.
  f.role = mouse ? "" : "look";
  _touches[finger] = f;
}

void TouchControls::touch_end(int64_t finger) {
  auto it = _touches.find(finger);
  if (it == _touches.end()) return;
  const std::string role = it->second.role;
  // The role is copied first because erasing destroys it, and the finger goes before `_release`
  // runs so that the search for another finger on fire does not find this one.
  _touches.erase(it);
  if (editing) return;
  if (role == "stick") {
    _stick_active = false;
    _move = Vec2(0.0f);
    _sprint_lock = false;
    _sprint = false;
  } else if (role.starts_with("btn:")) {
    _release(role.substr(4));
  }
}

void TouchControls::touch_drag(int64_t finger, Vec2 p, Vec2 rel) {
  auto it = _touches.find(finger);
  if (it == _touches.end()) return;
  it->second.pos = p;
  const std::string& role = it->second.role;
  if (editing) {
    _edit_drag(finger, p);
    return;
  }
  if (role == "stick") {
    _stick_update(p);
    return;
  }
  // Button fingers turn the view as well, so a thumb can hold FIRE and aim with the same touch.
  if (finger == MOUSE_FINGER || !(role == "look" || role.starts_with("btn:"))) return;
  const Vec2 r = rel / u;
  const float speed = len(r);
  // Faster drags turn further per unit. An event of 10 units gives 1.35, and the gain tops out at
  // 1.9 from about 26 units. Dividing by `u` first makes the feel independent of overlay size.
  const float accel = 1.0f + std::min(speed * 0.035f, 0.9f);
  const float s = 0.0046f * static_cast<float>(setting_f("sens_touch", 1.0)) * accel;
  _look.x -= r.x * s;
  _look.y -= r.y * s * 0.8f;
}

void TouchControls::_stick_update(Vec2 p) {
  const float radius = _stick_radius();
  const Vec2 d = p - _stick_origin;
  const Vec2 v = d / radius;
  const float lv = len(v);
  const float m = std::min(lv, 1.0f);
  // The dead zone also guards the division by `lv` below, which is 0 when the finger is exactly on
  // the centre.
  if (m < DEAD_ZONE)
    _move = Vec2(0.0f);
  else
    _move = Vec2(v.x / lv, -v.y / lv) * m;
  // Forward is a fairly narrow cone: a full diagonal push gives about (0.71, 0.71) and fails on x,
  // which ends sprinting.
  const bool forward = _move.y > 0.55f && std::abs(_move.x) < 0.6f;
  // Once locked, sprint holds when the finger slides back inside the rim, for as long as the push
  // stays forward.
  if (setting_b("auto_sprint") && len(d) > PUSH_THROUGH * radius && forward) _sprint_lock = true;
  if (!forward) _sprint_lock = _sprint_toggle = false;
  _sprint = _sprint_lock || (_sprint_toggle && forward);
}

bool TouchControls::_fire_held_elsewhere(int64_t finger) const {
  for (const auto& [k, f] : _touches)
    if (k != finger && (f.role == "btn:fire" || f.role == "btn:fire_l")) return true;
  return false;
}

void TouchControls::_press(const std::string& key) {
  // Fire returns before the haptic call, so it gives no buzz, unlike the other buttons.
  if (is_fire(key)) {
    _fire = true;
    return;
  }
  G::haptic(HAPTIC_MS, HAPTIC_AMP);
  if (key == "ads") {
    _ads = !_ads;
  } else if (key == "jump") {
    _edges["jump"] = true;
  } else if (key == "crouch") {
    _edges["stance_tap"] = true;
  } else if (key == "prone") {
    _edges["stance_hold"] = true;
  } else if (key == "sprint") {
    _sprint_toggle = !_sprint_toggle;
    _sprint = _sprint_toggle && _move.y > 0.3f;
  } else if (key == "slot0" || key == "slot1") {
    const Actor* a = _actor();
    if (!a) return;
    const int i = key == "slot0" ? 0 : 1;
    // One "switch" edge serves both slots, so it is sent only when the slot holds a weapon that is
    // not the current one. For a dead actor either slot sends it.
    if (!a->alive || (i < static_cast<int>(a->weapons.size()) && i != a->widx)) _edges["switch"] = true;
  } else if (key == "score") {
    _scoreboard = true;
  } else if (key == "mic") {
    _talk = true;
  } else if (_edges.count(key)) {
    _edges[key] = true;  // reload, grenade, melee, interact, streaks, pause
  }
}

void TouchControls::_release(const std::string& key) {
  if (is_fire(key))
    _fire = _fire_held_elsewhere(-1);
  else if (key == "score")
    _scoreboard = false;
  else if (key == "mic")
    _talk = false;
}

// --- desktop ALT mode -------------------------------------------------------------

void TouchControls::alt_frame() {
  const InputSource* in = view ? view->input : nullptr;
  // Updated ahead of the early returns, so the mode is right on phones and while the overlay is
  // hidden.
  pc = !G::mobile && !(in && in->last_device == "touch");
  if (G::mobile || !_visible || editing) return;
  auto dev = InputSource::devices();
  if (!dev) return;
  const bool alt = dev->key_down(Key::LALT) || dev->key_down(Key::RALT);
  // ALT acts only on a captured mouse, so a cursor that something else has freed is left alone.
  if (alt && !alt_free && !G::ui_open && dev->mouse_captured()) {
    alt_free = true;
    dev->set_mouse_captured(false);
  } else if (!alt && alt_free) {
    _end_alt();
  }
}

void TouchControls::_end_alt() {
  if (!alt_free) return;
  alt_free = false;
  // Lifts the mouse finger, so a FIRE held by click stops when the cursor goes. `_mouse_claimed`
  // stays set, so the real release is still taken as ours.
  touch_end(MOUSE_FINGER);
  if (!G::ui_open)
    if (auto dev = InputSource::devices()) dev->set_mouse_captured(true);
}

// --- editor -------------------------------------------------------------------------

void TouchControls::start_edit(std::function<void()> done) {
  // Must come before `editing` is set, since `touch_end` skips the button release while editing.
  _end_alt();
  editing = true;
  _sel = "fire";
  _on_done = std::move(done);
  reset();
  _visible = true;
  _lay_toolbar();
}

void TouchControls::_lay_toolbar() {
  static const char* const ACTIONS[7][2] = {{"smaller", "SMALLER"}, {"bigger", "BIGGER"}, {"fade-", "FAINTER"},
                                            {"fade+", "BOLDER"},    {"reset", "RESET"},   {"cancel", "CANCEL"},
                                            {"done", "SAVE"}};
  // The row shrinks to fit a narrow overlay: CANCEL and SAVE are the only ways out.
  const float panel = (7.0f * TOOL_W + 6.0f * TOOL_GAP + 24.0f) * u;
  const float k = panel > _size.x ? _size.x / panel : 1.0f;
  const float bw = TOOL_W * u * k, bh = TOOL_H * u * k, gap = TOOL_GAP * u * k;
  const float row = 7.0f * bw + 6.0f * gap;
  float x = (_size.x - row) * 0.5f;
  const float y = _size.y * 0.3f;
  _tool.clear();
  for (const auto& a : ACTIONS) {
    _tool.push_back({Rect2(Vec2(x, y), Vec2(bw, bh)), a[0], a[1]});
    x += bw + gap;
  }
}

void TouchControls::_edit_press(int64_t finger, Vec2 p) {
  // Tools are tested first, so they win over controls lying underneath.
  for (const Tool& t : _tool) {
    if (t.rect.contains(p)) {
      // Recorded before the action runs, so that an action closing the editor clears this finger
      // with the rest.
      _touches[finger] = {"tool", p, p};
      const std::string action = t.action;  // the action may lay the toolbar out again
      _tool_action(action);
      return;
    }
  }
  std::string item = _button_at(p);
  if (item == "slot0" || item == "slot1")
    item = "hotbar";
  else if (item.empty() && len(p - _stick_origin) < _stick_radius())
    item = "stick";
  // Pressing empty space clears the selection.
  _sel = item;
  if (item == "stick")
    _drag_off = _stick_origin - p;
  else if (item == "hotbar")
    _drag_off = _slots[0].pos - p;
  else if (!item.empty())
    _drag_off = button(item).pos - p;
  _touches[finger] = {"edit:" + item, p, p};
}

void TouchControls::_edit_drag(int64_t finger, Vec2 p) {
  auto it = _touches.find(finger);
  if (it == _touches.end() || !it->second.role.starts_with("edit:")) return;
  const std::string item = it->second.role.substr(5);
  if (item.empty()) return;
  const float m = EDIT_MARGIN * u;
  const Vec2 to(clamp_margin(p.x + _drag_off.x, m, _size.x), clamp_margin(p.y + _drag_off.y, m, _size.y));
  if (item == "stick") {
    _stick_origin = to;
  } else if (item == "hotbar") {
    // Both slots move by the same step, which keeps the gap that `_save_layout` counts on.
    const Vec2 by = to - _slots[0].pos;
    _slots[0].pos += by;
    _slots[1].pos += by;
  } else if (const int i = btn_index(item); i >= 0) {
    _buttons[static_cast<size_t>(i)].pos = to;
  }
}

void TouchControls::_tool_action(std::string_view action) {
  G::haptic(10, 0.3f);
  if (action == "smaller" || action == "bigger") {
    const int i = btn_index(_sel);
    if (i < 0) return;
    const float base = BTN[static_cast<size_t>(i)].r * u;
    Placed& b = _buttons[static_cast<size_t>(i)];
    // The limits are relative to the default size, so repeated steps cannot drift out of range:
    // FIRE at `u` = 1 goes from 62 to 68.2 and stops at 111.6.
    b.r = std::clamp(b.r * (action == "bigger" ? 1.1f : 0.9f), R_MIN * base, R_MAX * base);
  } else if (action == "fade-" || action == "fade+") {
    const double op = setting_f("hud_opacity", 1.0) + (action == "fade+" ? 0.1 : -0.1);
    // On the 0.1 grid, so repeated steps read as whole tens.
    G::settings.set("hud_opacity", std::clamp(std::round(op * 10.0) / 10.0, 0.2, 1.0));
  } else if (action == "reset") {
    G::settings.set("hud_layout", Value::map());
    _layout();
  } else if (action == "cancel") {
    // Drags and sizes live only in the placements until SAVE, so laying out again from the
    // settings drops them.
    _layout();
    _end_edit();
  } else if (action == "done") {
    _save_layout();
    _end_edit();
  }
}

void TouchControls::_end_edit() {
  editing = false;
  _touches.clear();
  // The callback is moved out and the member cleared before the call, so `done` may start a new
  // edit without its callback being wiped.
  std::function<void()> done = std::move(_on_done);
  _on_done = nullptr;
  if (done) done();
}

std::string TouchControls::edit_header() const {
  std::string name = "nothing selected";
  if (_sel == "hotbar") {
    name = "WEAPON HOTBAR";
  } else if (_sel == "stick") {
    name = "MOVE STICK";
  } else if (const int i = btn_index(_sel); i >= 0) {
    const Btn& b = BTN[static_cast<size_t>(i)];
    name = *b.label ? b.label : std::string(b.key);
    // Buttons without a label show their key in capitals, such as STREAK0.
    if (!*b.label)
      for (char& ch : name)
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  }
  const long pct = std::lround(setting_f("hud_opacity", 1.0) * 100.0);
  return "EDIT HUD LAYOUT  -  drag a button to move it.  Selected: " + name + "   (opacity " + std::to_string(pct) +
         "%)";
}

}  // namespace quorl
